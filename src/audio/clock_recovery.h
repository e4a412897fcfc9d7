// Bit clock recovery: a phase counter in bits, nudged toward each zero crossing of the signal (the
// bit boundaries), so it follows a transmitter whose clock is a few hundred ppm off. Either
// integrates each bit between boundaries (the matched filter for level-per-bit signals) or reads
// the signal midway between them (for a signal already filtered over a bit).
#pragma once

#include <optional>

namespace okris::audio {

enum class BitReading { kIntegrate, kMidpoint };

struct ClockSettings {
    double loop_gain = 0.05;  // share of each crossing's timing error corrected at once
    BitReading reading = BitReading::kIntegrate;
};

class ClockRecovery {
  public:
    ClockRecovery(double samples_per_bit, ClockSettings settings);

    // The bit's soft value (sign: level, magnitude: certainty) when a bit ends at this sample.
    std::optional<float> Push(float sample);

    double SamplesPerBit() const { return 1.0 / step_; }

  private:
    double step_;  // bits per sample
    ClockSettings settings_;
    double phase_ = 0;  // bits since the last boundary, at the previous sample
    float previous_ = 0;
    double sum_ = 0;
};

}  // namespace okris::audio
