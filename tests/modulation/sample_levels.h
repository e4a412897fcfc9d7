// Level faults of a receiver's audio path, applied after the noise.
#pragma once

#include <span>

namespace okris::modulation {

// Adds a constant `offset` in full scale (0.05: 5 % DC).
void AddDcOffset(std::span<float> samples, double offset);

// Turns the signal upside down, as a receiver with inverted discriminator output does.
void InvertPolarity(std::span<float> samples);

// Scales the samples down so none exceeds `peak` in magnitude, and returns the factor used (1
// when they already fit). Scaling keeps Eb/N0: signal and noise shrink together.
double FitToPeak(std::span<float> samples, double peak);

}  // namespace okris::modulation
