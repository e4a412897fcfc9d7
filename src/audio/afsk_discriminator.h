// Bell 202 tones to their strengths: correlates the samples with both tones (1200 Hz mark,
// 2200 Hz space) over a sliding window of a bit. The chain weighs one against the other: a radio
// without matching de-emphasis delivers one tone several dB weaker than the other.
#pragma once

#include <complex>
#include <cstddef>
#include <vector>

namespace okris::audio {

struct ToneMagnitudes {
    float mark = 0;
    float space = 0;
};

class AfskDiscriminator {
  public:
    static constexpr double kMarkHz = 1200;
    static constexpr double kSpaceHz = 2200;
    static constexpr int kBaud = 1200;

    explicit AfskDiscriminator(double sample_rate);

    ToneMagnitudes Push(float sample);

  private:
    struct Tone {
        std::complex<double> step;
        std::complex<double> oscillator{1, 0};
        std::vector<std::complex<float>> window;
        std::complex<double> sum;
        float Push(float sample, std::size_t slot);
    };

    Tone mark_;
    Tone space_;
    std::size_t slot_ = 0;
    unsigned since_renormalise_ = 0;
};

}  // namespace okris::audio
