// Baseband audio of AX.25 frames as a 9600 baud G3RUH radio sends them, for a software modem to
// decode: HDLC framing (flags, bit stuffing, CRC-16/X.25 frame check), NRZI, the scrambler
// x^17 + x^12 + 1, one level per bit held for the bit's samples, raw S16_LE mono.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace okris::direwolf_test {

// The AX.25 frame check sequence (CRC-16/X.25), sent low byte first after the frame.
std::uint16_t FrameCheck(std::span<const std::uint8_t> frame);

// The bits of one HDLC frame in sending order: `flags_before` flags, the frame and its check
// sequence least significant bit first with a 0 stuffed after every five 1s, `flags_after` flags.
std::vector<std::uint8_t> HdlcBits(std::span<const std::uint8_t> frame, int flags_before,
                                   int flags_after);

class G3ruhModulator {
  public:
    static constexpr int kBaud = 9600;

    G3ruhModulator(int sample_rate, double amplitude);

    // Appends one frame (the AX.25 frame without the KISS type byte) with its flags.
    void AppendFrame(std::span<const std::uint8_t> frame);
    void AppendSilence(double seconds);

    // Raw little-endian 16-bit samples.
    std::vector<std::uint8_t> Bytes() const;
    double Seconds() const { return static_cast<double>(samples_.size()) / sample_rate_; }

  private:
    void AppendBit(std::uint8_t bit);

    int sample_rate_;
    std::int16_t high_;
    double bit_phase_ = 0;  // samples owed to the next bit, as the rate is not a multiple of 9600
    std::uint8_t nrzi_level_ = 0;
    std::uint32_t scrambler_ = 0;  // the last 17 bits sent
    std::vector<std::int16_t> samples_;
};

}  // namespace okris::direwolf_test
