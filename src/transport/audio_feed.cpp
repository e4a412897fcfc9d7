/*
 * Shared base of the live audio inputs. A subclass calls BeginDecoding once the sample rate is
 * known, then pushes stream or datagram bytes to the decoder. The decoder's KISS frames go to the
 * kiss callback, and its samples go through a tap to the watch, the FLAC recorder and the samples
 * callback. A recording asked for before that is held until BeginDecoding creates it.
 */
#include "transport/audio_feed.h"

#include <utility>

namespace okris {
namespace {

// An empty clock falls back to the steady clock, so clock_ can be called everywhere without a
// check.
SteadyClock OrSteadyClock(SteadyClock clock) {
    if (clock) return clock;
    return [] { return std::chrono::steady_clock::now(); };
}

}  // namespace

AudioFeed::AudioFeed(audio::Modem modem, Callbacks callbacks, SteadyClock clock, QObject* parent)
    : QObject(parent),
      modem_(modem),
      callbacks_(std::move(callbacks)),
      clock_(OrSteadyClock(std::move(clock))),
      watch_(clock_()) {}

AudioFeed::~AudioFeed() {
    // Emptied before the members are destroyed, so the decoder's handlers, which check each
    // callback first, call none from here on.
    callbacks_ = {};
}

std::string AudioFeed::BeginDecoding(int sample_rate) {
    decoder_.emplace(modem_, sample_rate, [this](std::span<const std::uint8_t> kiss) {
        if (callbacks_.kiss) callbacks_.kiss(kiss);
    });
    // Every block of samples the decoder takes passes through here, so the watch sees audio arrive
    // only after BeginDecoding.
    decoder_->SetSampleTap([this](std::span<const std::int16_t> samples) {
        watch_.AudioArrived(clock_());
        recorder_.Write(samples);
        if (callbacks_.samples) callbacks_.samples(samples);
    });
    if (pending_recording_.empty()) return {};
    // The pending path is moved out and cleared, so it is created once; a failure to create it
    // comes back as this call's reason.
    return RecordTo(std::exchange(pending_recording_, std::string()));
}

std::string AudioFeed::RecordTo(const std::string& path) {
    if (!decoder_) {
        pending_recording_ = path;
        return {};
    }
    if (recorder_.Create(path, decoder_->SampleRate())) return {};
    return recorder_.Error();
}

void AudioFeed::PushStream(std::span<const std::uint8_t> bytes) {
    if (decoder_) decoder_->PushStream(bytes);
}

void AudioFeed::PushDatagram(std::span<const std::uint8_t> bytes) {
    if (decoder_) decoder_->PushDatagram(bytes);
}

void AudioFeed::MarkEnded() {
    if (decoder_) decoder_->EndOfStream();
    // ended_ is set before the callback, so Ended() already reads true inside it.
    ended_ = true;
    if (callbacks_.ended) callbacks_.ended();
}

void AudioFeed::Changed() {
    if (callbacks_.changed) callbacks_.changed();
}

audio::LiveAudioCounts AudioFeed::Counts() const {
    return decoder_ ? decoder_->Counts() : audio::LiveAudioCounts{};
}

AudioInputStatus AudioFeed::Status() const {
    AudioInputStatus status;
    status.source = SourceText();
    status.view = watch_.At(clock_());
    status.sample_rate = SampleRate();
    status.samples = Counts().demodulator.samples;
    status.recording_path = recorder_.Path();
    status.recording_error = recorder_.Error();
    return status;
}

}  // namespace okris
