#include "audio/clock_recovery.h"

#include <algorithm>
#include <cmath>

namespace okris::audio {

ClockRecovery::ClockRecovery(double samples_per_bit, ClockSettings settings)
    : step_(1.0 / samples_per_bit), settings_(settings) {}

std::optional<float> ClockRecovery::Push(float sample) {
    // Bits are read as the phase wraps: integrating, the boundaries sit at the wrap; reading at
    // the midpoint, halfway from it.
    const double boundary = settings_.reading == BitReading::kIntegrate ? 0.0 : 0.5;
    if ((sample >= 0) != (previous_ >= 0)) {
        const double along = static_cast<double>(previous_) / (previous_ - sample);
        double error = phase_ + along * step_ - boundary;
        error -= std::floor(error + 0.5);  // from the nearest boundary
        phase_ -= settings_.loop_gain * error;
    }
    const double next = phase_ + step_;
    std::optional<float> bit;
    if (settings_.reading == BitReading::kIntegrate) {
        // A sample stands for the half sample either side of it.
        const double end = next + 0.5 * step_;
        if (end >= 1.0) {
            const double before = std::clamp((1.0 - (next - 0.5 * step_)) / step_, 0.0, 1.0);
            bit = static_cast<float>(sum_ + before * sample);
            sum_ = (1.0 - before) * sample;
            phase_ = next - 1.0;
        } else {
            sum_ += sample;
            phase_ = next;
        }
    } else if (next >= 1.0) {
        const double before = std::clamp((1.0 - phase_) / step_, 0.0, 1.0);
        bit = static_cast<float>(previous_ + before * (sample - previous_));
        phase_ = next - 1.0;
    } else {
        phase_ = next;
    }
    previous_ = sample;
    return bit;
}

}  // namespace okris::audio
