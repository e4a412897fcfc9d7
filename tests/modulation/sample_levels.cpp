/*
 * Level changes applied in place to a float span: a constant DC shift, a sign flip, and one
 * uniform gain that brings the peak within a limit.
 */
#include "sample_levels.h"

#include <algorithm>
#include <cmath>

namespace okris::modulation {

void AddDcOffset(std::span<float> samples, double offset) {
    for (float& s : samples) s = static_cast<float>(s + offset);
}

void InvertPolarity(std::span<float> samples) {
    for (float& s : samples) s = -s;
}

double FitToPeak(std::span<float> samples, double peak) {
    float largest = 0;
    for (const float s : samples) largest = std::max(largest, std::abs(s));
    if (largest <= peak) return 1.0;
    const double gain = peak / largest;
    for (float& s : samples) s = static_cast<float>(s * gain);
    return gain;
}

}  // namespace okris::modulation
