// Live raw audio to KISS bytes: S16LE mono from a stream or from datagrams runs through one
// Demodulator, and every frame it completes is handed on KISS-framed (a data frame, type 0), as a
// KISS TNC would send it, so live audio takes the same reception path as a KISS source.
//
// A datagram is whole in itself: an odd last byte is dropped and counted, never joined to the
// next datagram (which may be lost or come first). In a stream an odd byte waits for its partner.
// Lost or reordered audio only costs the frames it touched: the demodulator resynchronises on the
// next flag. Nothing here grows with the input: each block is decoded as it comes.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "audio/demodulator.h"

namespace okris::audio {

struct LiveAudioCounts {
    DemodulatorCounts demodulator;
    std::int64_t datagrams = 0;
    std::int64_t odd_bytes_dropped = 0;  // a datagram's last byte, or a stream's at its end
};

class LiveAudioDecoder {
  public:
    using KissBytes = std::function<void(std::span<const std::uint8_t>)>;
    // The samples as received, for --record-audio.
    using SampleTap = std::function<void(std::span<const std::int16_t>)>;

    // `sample_rate` must pass SampleRateProblem(modem, ...).
    LiveAudioDecoder(Modem modem, int sample_rate, KissBytes kiss);

    void SetSampleTap(SampleTap tap) { tap_ = std::move(tap); }
    // The next bytes of a stream, in any pieces.
    void PushStream(std::span<const std::uint8_t> bytes);
    // One datagram.
    void PushDatagram(std::span<const std::uint8_t> bytes);
    // The stream ended: an odd byte left over is counted.
    void EndOfStream();

    LiveAudioCounts Counts() const;
    int SampleRate() const { return sample_rate_; }

  private:
    void Decode(std::span<const std::uint8_t> even_bytes);

    int sample_rate_;
    Demodulator demodulator_;
    KissBytes kiss_;
    SampleTap tap_;
    std::optional<std::uint8_t> odd_byte_;  // a stream's first half of a sample
    std::vector<std::int16_t> samples_;
    std::vector<float> scaled_;
    std::vector<ReceivedFrame> frames_;
    std::vector<std::uint8_t> kiss_bytes_;
    std::int64_t datagrams_ = 0;
    std::int64_t odd_bytes_dropped_ = 0;
};

// The line okris-cli prints at the end: seconds of audio, frames per modem, CRC failures,
// repairs, datagrams and odd bytes dropped.
std::string LiveAudioSummaryText(const std::string& source_text, const LiveAudioCounts& counts,
                                 int sample_rate);

}  // namespace okris::audio
