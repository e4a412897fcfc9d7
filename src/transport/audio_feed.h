// What every live audio input shares, whatever brings its samples (a UDP socket, standard input,
// a sound card): S16LE mono decoded by the Qt-free LiveAudioDecoder into KISS bytes, as a KISS
// connection's would arrive, kept as FLAC when asked, handed to a tap (the window's level meter)
// and watched for silence and a lost device.
#pragma once

#include <QObject>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "audio/flac_recorder.h"
#include "audio/live_audio_decoder.h"
#include "live/listen_watch.h"
#include "live/live_status.h"
#include "model/steady_clock.h"

namespace okris {

class AudioFeed : public QObject {
  public:
    struct Callbacks {
        std::function<void(std::span<const std::uint8_t>)> kiss;
        std::function<void()> ended;  // nothing more will come (standard input at its end)
        std::function<void(std::span<const std::int16_t>)> samples;  // as received
        std::function<void()> changed;                               // a device lost or open again
    };

    AudioFeed(audio::Modem modem, Callbacks callbacks, SteadyClock clock, QObject* parent);
    ~AudioFeed() override;

    // Starts receiving; the reason when it cannot (a lost sound card is no reason: it is looked
    // for again).
    virtual std::string Start() = 0;
    virtual void Stop() = 0;
    // As the user named the source: "-", "udp:127.0.0.1:7355", a sound card's name.
    virtual std::string SourceText() const = 0;
    // For a line of text: "from standard input", "on udp:127.0.0.1:7355", "from <card>".
    virtual std::string Where() const = 0;

    // Keeps the audio as FLAC at `path`: created now when the sample rate is known, else when it
    // is. The reason when the file cannot be made now.
    std::string RecordTo(const std::string& path);
    const std::string& RecordingPath() const { return recorder_.Path(); }
    const std::string& RecordingError() const { return recorder_.Error(); }
    bool FinishRecording() { return recorder_.Finish(); }

    audio::LiveAudioCounts Counts() const;
    // 0 while no sound card was opened yet.
    int SampleRate() const { return decoder_ ? decoder_->SampleRate() : 0; }
    bool Ended() const { return ended_; }
    AudioInputStatus Status() const;

  protected:
    // The sample rate is known and fixed from now on: the decoder is made and a FLAC asked for
    // is created (the reason when it cannot be).
    std::string BeginDecoding(int sample_rate);
    void PushStream(std::span<const std::uint8_t> bytes);
    void PushDatagram(std::span<const std::uint8_t> bytes);
    void MarkEnded();
    void Changed();
    std::chrono::steady_clock::time_point Now() const { return clock_(); }
    ListenWatch& Watch() { return watch_; }

  private:
    audio::Modem modem_;
    Callbacks callbacks_;
    SteadyClock clock_;
    ListenWatch watch_;
    std::optional<audio::LiveAudioDecoder> decoder_;
    audio::FlacRecorder recorder_;
    std::string pending_recording_;  // asked for before the rate was known
    bool ended_ = false;
};

}  // namespace okris
