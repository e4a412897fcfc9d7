// Bell 202 tones to a level: correlates the samples with both tones (1200 Hz mark, 2200 Hz space)
// over a sliding window of about a bit and gives mark minus space energy, positive for mark. With
// `normalise`, each tone's magnitude is divided by its own slowly decaying peak, so a radio's
// de-emphasis (one tone several dB weaker) does not push every decision one way.
#pragma once

#include <complex>
#include <cstddef>
#include <vector>

namespace okris::audio {

struct AfskSettings {
    double window_bits = 1.0;
    bool normalise = false;
};

class AfskDiscriminator {
  public:
    static constexpr double kMarkHz = 1200;
    static constexpr double kSpaceHz = 2200;
    static constexpr int kBaud = 1200;

    AfskDiscriminator(int sample_rate, AfskSettings settings);

    float Push(float sample);

  private:
    struct Tone {
        std::complex<double> step;
        std::complex<double> oscillator{1, 0};
        std::vector<std::complex<float>> window;
        std::complex<double> sum;
        float peak = 1e-6F;
        float Push(float sample, std::size_t slot);
    };

    AfskSettings settings_;
    Tone mark_;
    Tone space_;
    std::size_t slot_ = 0;
    unsigned since_renormalise_ = 0;
    float peak_decay_;
};

}  // namespace okris::audio
