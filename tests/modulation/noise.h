// White Gaussian noise at a chosen Eb/N0, reproducible from a seed.
//
// Definitions, over the whole recording:
// - Eb: the energy of the clean audio (the sum of its squared samples divided by the sample rate)
//   divided by the information bits it carries (Modulator::InformationBits: 8 per frame byte;
//   flags, checks and stuffed bits are overhead that Eb pays for).
// - N0: the one-sided noise power density over the whole audio band, 0 to sample_rate / 2, so
//   the noise variance per sample is N0 * sample_rate / 2.
// Hence variance = sum(signal^2) / (2 * information_bits * 10^(ebn0_db / 10)); the sample rate
// cancels out, and silence between frames adds noise but no energy.
#pragma once

#include <cstdint>
#include <span>

namespace okris::modulation {

// The noise's standard deviation per sample for `signal` carrying `information_bits`.
double NoiseSigma(std::span<const float> signal, std::int64_t information_bits, double ebn0_db);

// Adds Gaussian samples of standard deviation `sigma` drawn from std::mt19937_64 seeded with
// `seed` (Box-Muller on the engine's own bits, so the same seed gives the same noise with any
// standard library).
void AddWhiteNoise(std::span<float> samples, double sigma, std::uint64_t seed);

}  // namespace okris::modulation
