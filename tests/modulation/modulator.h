// Audio of AX.25 frames as a radio's modem sends them (G3RUH 9600 or Bell 202 AFSK 1200), as
// float samples in full scale [-1, 1], for a software modem to decode. Frames, bits and silence
// append on one timeline kept in fractional samples, so any sample rate and clock offset keep
// the bit rate exact over a whole recording.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "modulator_settings.h"

namespace okris::modulation {

class Modulator {
  public:
    explicit Modulator(const ModulatorSettings& settings);

    // One AX.25 frame (without a KISS type byte) with its flags and check.
    void AppendFrame(std::span<const std::uint8_t> frame);
    // HDLC-level bits (0 or 1), before NRZI and scrambling.
    void AppendBits(std::span<const std::uint8_t> bits);
    void AppendSilence(double seconds);

    // The audio so far, with the tails of the last pulses.
    std::vector<float> Samples() const;
    // Where the next bit starts, in samples from the first.
    double Position() const { return position_; }
    double SamplesPerBit() const { return samples_per_bit_; }
    int Baud() const { return baud_; }
    // Flags before each frame: the preamble in whole flags.
    int FlagsBefore() const;
    // 8 per byte of the frames appended (no flags, checks or stuffed bits): what Eb counts per.
    std::int64_t InformationBits() const { return information_bits_; }

  private:
    void AppendBit(std::uint8_t bit);
    void AppendG3ruhLevel(float level);
    void AppendTone(bool space);
    std::vector<float>& SamplesUpTo(std::size_t end);

    ModulatorSettings settings_;
    int baud_;
    double clock_rate_;  // samples per second of signal, clock offset included
    double samples_per_bit_;
    double position_ = 0;
    std::uint8_t nrzi_level_ = 0;
    std::uint32_t scrambler_ = 0;  // the last 17 bits sent (G3RUH)
    double phase_ = 0;             // of the AFSK oscillator, radians
    std::vector<float> pulse_;     // raised cosine, kPulseSteps per bit over +-kPulseBits bits
    std::int64_t information_bits_ = 0;
    std::vector<float> samples_;
};

}  // namespace okris::modulation
