/*
 * Builds FIR taps by sampling a raised-cosine pulse out to reach_bits on each side of the centre.
 * The taps are normalised to unit sum and run by liquid-dsp behind a pointer, so the class can be
 * moved but not copied. Push filters one sample at a time.
 */
#include "audio/pulse_filter.h"

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include <liquid/liquid.h>

namespace okris::audio {
namespace {

// x is in bit periods. Where 2·rolloff·|x| is 1 the denominator is zero, so the limit π/4·sinc is
// returned instead: rolloff 1 at x = 0.5 gives π/4·2/π = 0.5.
double RaisedCosine(double x, double rolloff) {
    const double pi = std::numbers::pi;
    const double sinc = x == 0 ? 1.0 : std::sin(pi * x) / (pi * x);
    const double edge = 2 * rolloff * x;
    if (std::abs(std::abs(edge) - 1) < 1e-9) return pi / 4 * sinc;
    return sinc * std::cos(pi * rolloff * x) / (1 - edge * edge);
}

}  // namespace

struct PulseFilter::Filter {
    firfilt_rrrf fir = nullptr;
    ~Filter() {
        if (fir) firfilt_rrrf_destroy(fir);
    }
};

PulseFilter::PulseFilter(double samples_per_bit, double rolloff, double reach_bits)
    : filter_(std::make_unique<Filter>()) {
    // The taps are symmetric around n = 0. The chain's reach of 3 bits at 48000 Hz (5 samples per
    // bit) gives half = 15, which means 31 taps and a delay of 15 samples.
    const auto half = static_cast<int>(std::ceil(reach_bits * samples_per_bit));
    std::vector<float> taps;
    double sum = 0;
    for (int n = -half; n <= half; ++n) {
        const double x = n / samples_per_bit;
        taps.push_back(static_cast<float>(RaisedCosine(x, rolloff)));
        sum += taps.back();
    }
    // Unit sum means unit gain at DC, whatever the rolloff or rate.
    for (float& tap : taps) tap = static_cast<float>(tap / sum);
    filter_->fir = firfilt_rrrf_create(taps.data(), static_cast<unsigned>(taps.size()));
}

PulseFilter::~PulseFilter() = default;
PulseFilter::PulseFilter(PulseFilter&&) noexcept = default;
PulseFilter& PulseFilter::operator=(PulseFilter&&) noexcept = default;

float PulseFilter::Push(float sample) {
    float out = 0;
    firfilt_rrrf_execute_one(filter_->fir, sample, &out);
    return out;
}

}  // namespace okris::audio
