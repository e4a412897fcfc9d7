// A linear-phase low-pass (liquid-dsp FIR, Kaiser window): keeps the noise above the signal's band
// out of the clock's zero crossings and the bit integrator.
#pragma once

#include <memory>

namespace okris::audio {

class LowPassFilter {
  public:
    // `cutoff_hz` at -6 dB; `length_periods` long in periods of the cutoff.
    LowPassFilter(int sample_rate, double cutoff_hz, double length_periods);
    ~LowPassFilter();
    LowPassFilter(LowPassFilter&&) noexcept;
    LowPassFilter& operator=(LowPassFilter&&) noexcept;

    float Push(float sample);
    // For decimation: takes a sample without computing an output; Output() computes one.
    void Feed(float sample);
    float Output() const;

  private:
    struct Filter;
    std::unique_ptr<Filter> filter_;
};

}  // namespace okris::audio
