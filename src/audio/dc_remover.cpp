/*
 * Sets the high-pass mean's weight from the corner frequency and sample rate.
 */
#include "audio/dc_remover.h"

#include <cmath>
#include <numbers>

namespace okris::audio {

DcRemover::DcRemover(int sample_rate, double corner_hz)
    : weight_(1.0 - std::exp(-2.0 * std::numbers::pi * corner_hz / sample_rate)) {}

}  // namespace okris::audio
