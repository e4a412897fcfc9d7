/*
 * Cuts incoming bytes into whole little-endian 16-bit samples and decodes each block at once.
 * PushStream carries an odd byte over to the next call, while PushDatagram and EndOfStream drop it
 * and count it. Decode converts the samples to floats and shows the raw ones to the tap. It then
 * runs the demodulator and hands each completed frame to the KISS callback, wrapped as a port 0
 * data frame. The sample, frame and KISS buffers are members that are reused from block to block.
 */
#include "audio/live_audio_decoder.h"

#include <cstdio>

#include "audio/recording_beacon_check.h"
#include "readers/kiss_framing.h"

namespace okris::audio {

// IsKnownBeacon is the check the demodulator asks before it believes a repaired frame.
LiveAudioDecoder::LiveAudioDecoder(Modem modem, int sample_rate, KissBytes kiss)
    : sample_rate_(sample_rate),
      demodulator_(modem, sample_rate, IsKnownBeacon),
      kiss_(std::move(kiss)) {}

void LiveAudioDecoder::PushStream(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) return;
    if (odd_byte_) {
        // The held byte is the low half: a held 0x34 followed by 0x12 gives the sample 0x1234.
        const std::uint8_t pair[2] = {*odd_byte_, bytes[0]};
        odd_byte_.reset();
        Decode(pair);
        bytes = bytes.subspan(1);
    }
    // Holding back the odd last byte keeps every span passed to Decode at an even length.
    if (bytes.size() % 2 != 0) {
        odd_byte_ = bytes.back();
        bytes = bytes.first(bytes.size() - 1);
    }
    Decode(bytes);
}

void LiveAudioDecoder::PushDatagram(std::span<const std::uint8_t> bytes) {
    ++datagrams_;
    if (bytes.size() % 2 != 0) {
        ++odd_bytes_dropped_;
        bytes = bytes.first(bytes.size() - 1);
    }
    Decode(bytes);
}

void LiveAudioDecoder::EndOfStream() {
    // Only a stream's held byte is counted here; clearing it keeps a later PushStream from joining
    // it to new data.
    if (odd_byte_) ++odd_bytes_dropped_;
    odd_byte_.reset();
}

void LiveAudioDecoder::Decode(std::span<const std::uint8_t> even_bytes) {
    if (even_bytes.empty()) return;
    const std::size_t count = even_bytes.size() / 2;
    samples_.resize(count);
    scaled_.resize(count);
    for (std::size_t k = 0; k < count; ++k) {
        // Going through uint16 gives the two's complement value: the bytes 0xFF 0xFF give -1.
        const auto value = static_cast<std::int16_t>(
            static_cast<std::uint16_t>(even_bytes[2 * k] | (even_bytes[2 * k + 1] << 8)));
        samples_[k] = value;
        // Dividing by 32768 maps -32768 to -1.0 and 32767 to just under 1.0.
        scaled_[k] = static_cast<float>(value) / 32768.0f;
    }
    // The tap sees every block, whether or not it holds a frame.
    if (tap_) tap_(samples_);
    // Cleared first, so each block forwards only the frames it completed.
    frames_.clear();
    demodulator_.Push(scaled_, frames_);
    for (const ReceivedFrame& frame : frames_) {
        std::vector<std::uint8_t> typed;
        typed.reserve(frame.bytes.size() + 1);
        typed.push_back(0);  // KISS data frame, port 0
        typed.insert(typed.end(), frame.bytes.begin(), frame.bytes.end());
        // kiss_bytes_ is reused for each frame, so the callback must not keep the span after it
        // returns.
        kiss_bytes_.clear();
        AppendKissFrame(kiss_bytes_, typed);
        kiss_(kiss_bytes_);
    }
}

LiveAudioCounts LiveAudioDecoder::Counts() const {
    return {demodulator_.Counts(), datagrams_, odd_bytes_dropped_};
}

std::string LiveAudioSummaryText(const std::string& source_text, const LiveAudioCounts& counts,
                                 int sample_rate) {
    const DemodulatorCounts& n = counts.demodulator;
    char seconds[32];
    // A zero or negative rate reports 0.0 s instead of dividing by it.
    std::snprintf(seconds, sizeof seconds, "%.1f",
                  sample_rate > 0 ? static_cast<double>(n.samples) / sample_rate : 0.0);
    std::string text = "live audio " + source_text + ": " + seconds + " s of audio, " +
                       std::to_string(n.frames_9600 + n.frames_1200) + " frames (" +
                       std::to_string(n.frames_9600) + " at 9600 baud, " +
                       std::to_string(n.frames_1200) + " at 1200), " +
                       std::to_string(n.crc_failures) + " CRC failures, " +
                       std::to_string(n.repaired) + " repaired";
    // These two counts appear only when they are not zero.
    if (counts.datagrams > 0) text += ", " + std::to_string(counts.datagrams) + " datagrams";
    if (counts.odd_bytes_dropped > 0)
        text += ", " + std::to_string(counts.odd_bytes_dropped) + " odd bytes dropped";
    return text;
}

}  // namespace okris::audio
