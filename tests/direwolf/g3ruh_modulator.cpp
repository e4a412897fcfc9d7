/*
 * Turns AX.25 frames into raw audio samples. HdlcBits wraps each frame in flags, its frame check
 * and bit stuffing, and AppendBit passes every resulting bit through NRZI and the scrambler, then
 * holds its level for the bit's share of samples. The NRZI level, scrambler history and bit phase
 * carry over from bit to bit and from one frame to the next, and Bytes serializes every sample
 * appended so far.
 */
#include "g3ruh_modulator.h"

#include <cmath>

namespace okris::direwolf_test {
namespace {

// 0x7E, least significant bit first.
constexpr std::uint8_t kFlagBits[8] = {0, 1, 1, 1, 1, 1, 1, 0};
// About 107 ms of flags: time for the receiver's clock recovery and descrambler to settle.
constexpr int kFlagsBefore = 128;
// A few flags after the check sequence close the frame before the silence that follows.
constexpr int kFlagsAfter = 4;

void AppendFlags(std::vector<std::uint8_t>& bits, int count) {
    for (int k = 0; k < count; ++k)
        bits.insert(bits.end(), std::begin(kFlagBits), std::end(kFlagBits));
}

}  // namespace

std::uint16_t FrameCheck(std::span<const std::uint8_t> frame) {
    // Reflected CRC-16: 0x8408 is the bit-reversed form of x^16 + x^12 + x^5 + 1, started at
    // 0xFFFF and inverted at the end.
    std::uint16_t crc = 0xFFFF;
    for (const std::uint8_t byte : frame) {
        crc ^= byte;
        for (int k = 0; k < 8; ++k)
            crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0x8408)
                            : static_cast<std::uint16_t>(crc >> 1);
    }
    return static_cast<std::uint16_t>(crc ^ 0xFFFF);
}

std::vector<std::uint8_t> HdlcBits(std::span<const std::uint8_t> frame, int flags_before,
                                   int flags_after) {
    std::vector<std::uint8_t> bits;
    AppendFlags(bits, flags_before);
    std::vector<std::uint8_t> body(frame.begin(), frame.end());
    const std::uint16_t check = FrameCheck(frame);
    body.push_back(static_cast<std::uint8_t>(check & 0xFF));
    body.push_back(static_cast<std::uint8_t>(check >> 8));
    // The run of 1s is counted across byte boundaries and through the check sequence, but not
    // through the flags, which are appended outside this loop.
    int ones = 0;
    for (const std::uint8_t byte : body) {
        for (int k = 0; k < 8; ++k) {
            const std::uint8_t bit = (byte >> k) & 1;
            bits.push_back(bit);
            ones = bit ? ones + 1 : 0;
            if (ones == 5) {  // six 1s in a row only ever start a flag
                bits.push_back(0);
                ones = 0;
            }
        }
    }
    AppendFlags(bits, flags_after);
    return bits;
}

// Samples are ±high_; an amplitude of 0.25 gives 8192 (0.25 × 32767 = 8191.75, rounded).
G3ruhModulator::G3ruhModulator(int sample_rate, double amplitude)
    : sample_rate_(sample_rate), high_(static_cast<std::int16_t>(std::lround(amplitude * 32767))) {}

void G3ruhModulator::AppendFrame(std::span<const std::uint8_t> frame) {
    for (const std::uint8_t bit : HdlcBits(frame, kFlagsBefore, kFlagsAfter)) AppendBit(bit);
}

// For example, 0.05 s at 48000 Hz adds 2400 zero samples.
void G3ruhModulator::AppendSilence(double seconds) {
    samples_.resize(samples_.size() + static_cast<std::size_t>(std::lround(seconds * sample_rate_)),
                    0);
}

void G3ruhModulator::AppendBit(std::uint8_t bit) {
    if (bit == 0) nrzi_level_ ^= 1;  // NRZI: a 0 is a change of level, a 1 keeps it
    // The sent bit is the NRZI level XORed with the bits sent 17 and 12 bits earlier, and it is
    // shifted into the history, so the receiver can undo the scrambling from what it received.
    const std::uint8_t sent = (nrzi_level_ ^ (scrambler_ >> 16) ^ (scrambler_ >> 11)) & 1;
    scrambler_ = ((scrambler_ << 1) | sent) & 0x1FFFF;
    // At 48000 Hz each bit is exactly 5 samples; at 44100 Hz each bit adds 4.59375, so the first
    // bit gets 4 samples and the second 5 (5.1875), as the leftover carries over.
    bit_phase_ += static_cast<double>(sample_rate_) / kBaud;
    const auto count = static_cast<std::size_t>(bit_phase_);
    bit_phase_ -= static_cast<double>(count);
    samples_.insert(samples_.end(), count, sent ? high_ : static_cast<std::int16_t>(-high_));
}

std::vector<std::uint8_t> G3ruhModulator::Bytes() const {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(samples_.size() * 2);
    for (const std::int16_t sample : samples_) {
        // The cast keeps the two's complement bits, so -8192 becomes 0xE000 and is written as
        // 0x00, 0xE0.
        const auto u = static_cast<std::uint16_t>(sample);
        bytes.push_back(static_cast<std::uint8_t>(u & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(u >> 8));
    }
    return bytes;
}

}  // namespace okris::direwolf_test
