/*
 * Turns each sample into the strengths of the mark and space tones. Each tone's complex oscillator
 * mixes the sample down, and a ring of the last products, one bit long, keeps a running sum whose
 * magnitude is that tone's strength. Both rings share one slot index, advanced once per sample,
 * and both oscillators are pulled back to unit length every 4096 samples.
 */
#include "audio/afsk_discriminator.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace okris::audio {
namespace {

std::complex<double> Rotation(double hz, double sample_rate) {
    return std::polar(1.0, -2.0 * std::numbers::pi * hz / sample_rate);
}

}  // namespace

AfskDiscriminator::AfskDiscriminator(double sample_rate) {
    // The ring holds one bit of samples, at least 2; for example, 12000 samples per second gives
    // 12000 / 1200 = 10.
    const auto length = static_cast<std::size_t>(std::max(2L, std::lround(sample_rate / kBaud)));
    mark_.step = Rotation(kMarkHz, sample_rate);
    space_.step = Rotation(kSpaceHz, sample_rate);
    mark_.window.assign(length, {});
    space_.window.assign(length, {});
}

float AfskDiscriminator::Tone::Push(float sample, std::size_t slot) {
    oscillator *= step;
    const auto product = std::complex<float>(static_cast<float>(sample * oscillator.real()),
                                             static_cast<float>(sample * oscillator.imag()));
    // Adding the new product and subtracting the one it overwrites keeps the sum over the whole
    // window without re-adding it.
    sum += std::complex<double>(product) - std::complex<double>(window[slot]);
    window[slot] = product;
    return static_cast<float>(std::abs(sum));
}

ToneMagnitudes AfskDiscriminator::Push(float sample) {
    ToneMagnitudes tones{mark_.Push(sample, slot_), space_.Push(sample, slot_)};
    if (++slot_ == mark_.window.size()) slot_ = 0;
    if (++since_renormalise_ == 4096) {  // the oscillators' rounding would otherwise pile up
        since_renormalise_ = 0;
        mark_.oscillator /= std::abs(mark_.oscillator);
        space_.oscillator /= std::abs(space_.oscillator);
    }
    return tones;
}

}  // namespace okris::audio
