// One live audio source for LiveRun, a thin layer over the Qt-free LiveAudioDecoder: standard
// input or a UDP socket bound to a local address, each read as it becomes readable
// (QSocketNotifier, level-triggered: what is left is read at the loop's next turn). What it
// decodes goes to the callback as KISS bytes, as a KissConnection's would.
#pragma once

#include <QObject>
#include <QSocketNotifier>

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "audio/flac_recorder.h"
#include "audio/live_audio_decoder.h"
#include "audio/live_audio_source.h"

namespace okris {

// Bytes read per turn of the event loop: a flood cannot keep signals and timers waiting, and the
// buffer is the only one (the kernel's socket buffer drops what does not fit behind it).
inline constexpr std::size_t kLiveAudioReadBytes = 64 << 10;
// The UDP socket's receive buffer asked for (the system may cap it): a quarter of a second of
// 48 kHz audio even with the kernel's overhead per datagram.
inline constexpr int kLiveAudioSocketBufferBytes = 1 << 20;
// Datagrams taken per turn of the event loop before the loop gets its turn again.
inline constexpr int kLiveAudioDatagramsPerTurn = 64;

class LiveAudioInput : public QObject {
  public:
    struct Callbacks {
        std::function<void(std::span<const std::uint8_t>)> kiss;
        std::function<void()> ended;  // standard input reached its end (or could not be read)
    };

    LiveAudioInput(audio::LiveAudioSource source, audio::Modem modem, int sample_rate,
                   Callbacks callbacks, QObject* parent = nullptr);
    ~LiveAudioInput() override;

    // Binds the socket or starts reading standard input; the reason when it cannot.
    std::string Start();
    void Stop();
    // Keeps the audio as FLAC at `path` from now on; the reason when the file cannot be made.
    std::string RecordTo(const std::string& path);

    const audio::LiveAudioSource& Source() const { return source_; }
    audio::LiveAudioCounts Counts() const { return decoder_.Counts(); }
    int SampleRate() const { return decoder_.SampleRate(); }
    bool Ended() const { return ended_; }
    // The FLAC file (empty without RecordTo) and why writing it failed (empty while it works).
    const std::string& RecordingPath() const { return recorder_.Path(); }
    const std::string& RecordingError() const { return recorder_.Error(); }
    bool FinishRecording() { return recorder_.Finish(); }

  private:
    std::string BindUdp();
    void ReadStdin();
    void ReadDatagrams();
    void End();

    audio::LiveAudioSource source_;
    Callbacks callbacks_;
    audio::LiveAudioDecoder decoder_;
    audio::FlacRecorder recorder_;
    int fd_ = -1;  // standard input or the UDP socket
    bool own_fd_ = false;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::vector<std::uint8_t> buffer_;
    bool ended_ = false;
};

}  // namespace okris
