/*
 * Sizes the noise for a target Eb/N0 from the clean audio's energy. It then adds Gaussian noise
 * drawn pairwise by Box-Muller from a seeded std::mt19937_64.
 */
#include "noise.h"

#include <cmath>
#include <numbers>
#include <random>

namespace okris::modulation {

double NoiseSigma(std::span<const float> signal, std::int64_t information_bits, double ebn0_db) {
    double energy = 0;
    for (const float s : signal) energy += static_cast<double>(s) * s;
    const double ebn0 = std::pow(10.0, ebn0_db / 10);
    // information_bits must be positive; Run calls this only when it is.
    return std::sqrt(energy / (2 * static_cast<double>(information_bits) * ebn0));
}

void AddWhiteNoise(std::span<float> samples, double sigma, std::uint64_t seed) {
    std::mt19937_64 engine(seed);
    // Uniform in (0, 1]: 53 bits, never 0, so the logarithm stays finite.
    const auto unit = [&engine] { return static_cast<double>((engine() >> 11) + 1) * 0x1.0p-53; };
    // Each pair of uniforms yields two samples; an odd-length span uses only the cosine value for
    // its last one.
    for (std::size_t n = 0; n < samples.size(); n += 2) {
        const double radius = sigma * std::sqrt(-2 * std::log(unit()));
        const double angle = 2 * std::numbers::pi * unit();
        samples[n] += static_cast<float>(radius * std::cos(angle));
        if (n + 1 < samples.size()) samples[n + 1] += static_cast<float>(radius * std::sin(angle));
    }
}

}  // namespace okris::modulation
