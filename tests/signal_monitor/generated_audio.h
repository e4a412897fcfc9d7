// Test audio as a sound card would deliver it: S16 samples, clipped at full scale.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

namespace okris::test {

// Rounds to the nearest integer, with halves going away from zero, then clamps to the 16-bit
// range. So 60000 becomes 32767 and -60000 becomes -32768.
inline std::int16_t ToSample(double value) {
    return static_cast<std::int16_t>(std::clamp(std::lround(value), -32768L, 32767L));
}

// `amplitude` in sample units; above 32767 the sine is clipped flat.
inline std::vector<std::int16_t> Tone(int sample_rate, double hz, double amplitude, double seconds,
                                      std::int64_t first_sample = 0) {
    // The sample count is rounded: 0.6 s at 48000 gives 28800 samples.
    const auto count = static_cast<std::size_t>(std::lround(seconds * sample_rate));
    std::vector<std::int16_t> samples(count);
    for (std::size_t i = 0; i < count; ++i) {
        // Time is counted from first_sample, so a tone continued by a later call keeps its phase.
        const double t =
            static_cast<double>(first_sample + static_cast<std::int64_t>(i)) / sample_rate;
        samples[i] = ToSample(amplitude * std::sin(2.0 * std::numbers::pi * hz * t));
    }
    return samples;
}

inline std::vector<std::int16_t> Noise(int sample_rate, double rms, double seconds,
                                       unsigned seed = 7) {
    // The fixed seed, 7 by default, gives the same samples on every run. rms is the standard
    // deviation, and large values are clipped by ToSample.
    std::mt19937 random(seed);
    std::normal_distribution<double> gauss(0.0, rms);
    std::vector<std::int16_t> samples(static_cast<std::size_t>(std::lround(seconds * sample_rate)));
    for (auto& sample : samples) sample = ToSample(gauss(random));
    return samples;
}

// Appends more to the end of to, so pieces of audio play one after another.
inline void Append(std::vector<std::int16_t>& to, const std::vector<std::int16_t>& more) {
    to.insert(to.end(), more.begin(), more.end());
}

}  // namespace okris::test
