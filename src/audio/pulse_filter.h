// A filter for raised-cosine pulses (a radio's transmit filter for G3RUH): a raised cosine itself,
// near the matched filter. What it spreads onto the neighbouring bits IsiCanceller takes back.
#pragma once

#include <memory>

namespace okris::audio {

class PulseFilter {
  public:
    PulseFilter(double samples_per_bit, double rolloff, double reach_bits);
    ~PulseFilter();
    PulseFilter(PulseFilter&&) noexcept;
    PulseFilter& operator=(PulseFilter&&) noexcept;

    float Push(float sample);

  private:
    struct Filter;
    std::unique_ptr<Filter> filter_;
};

}  // namespace okris::audio
