// One live audio source for LiveRun: standard input or a UDP socket bound to a local address,
// each read as it becomes readable (QSocketNotifier, level-triggered: what is left is read at the
// loop's next turn). What it decodes goes to the callback as KISS bytes, as a KissConnection's
// would.
#pragma once

#include <QSocketNotifier>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "audio/live_audio_source.h"
#include "transport/audio_feed.h"

namespace okris {

// Bytes read per turn of the event loop: a flood cannot keep signals and timers waiting, and the
// buffer is the only one (the kernel's socket buffer drops what does not fit behind it).
inline constexpr std::size_t kLiveAudioReadBytes = 64 << 10;
// The UDP socket's receive buffer asked for (the system may cap it): a quarter of a second of
// 48 kHz audio even with the kernel's overhead per datagram.
inline constexpr int kLiveAudioSocketBufferBytes = 1 << 20;
// Datagrams taken per turn of the event loop before the loop gets its turn again.
inline constexpr int kLiveAudioDatagramsPerTurn = 64;

class LiveAudioInput : public AudioFeed {
  public:
    LiveAudioInput(audio::LiveAudioSource source, audio::Modem modem, int sample_rate,
                   Callbacks callbacks, SteadyClock clock = {}, QObject* parent = nullptr);
    ~LiveAudioInput() override;

    // Binds the socket or starts reading standard input; the reason when it cannot.
    std::string Start() override;
    void Stop() override;
    std::string SourceText() const override { return source_.Text(); }
    std::string Where() const override;

    const audio::LiveAudioSource& Source() const { return source_; }

  private:
    std::string BindUdp();
    void ReadStdin();
    void ReadDatagrams();
    void End();

    audio::LiveAudioSource source_;
    int fd_ = -1;  // standard input or the UDP socket
    bool own_fd_ = false;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::vector<std::uint8_t> buffer_;
};

}  // namespace okris
