/*
 * Designs Kaiser-window FIR taps with liquid-dsp, scales them to unit gain at DC and keeps the
 * filter object behind a pointer, so the class can be moved but not copied. Push filters one
 * sample, while Feed and Output split that step for decimation.
 */
#include "audio/low_pass_filter.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

#include <liquid/liquid.h>

namespace okris::audio {

struct LowPassFilter::Filter {
    firfilt_rrrf fir = nullptr;
    ~Filter() {
        if (fir) firfilt_rrrf_destroy(fir);
    }
};

LowPassFilter::LowPassFilter(int sample_rate, double cutoff_hz, double length_periods)
    : filter_(std::make_unique<Filter>()) {
    // Capping the cutoff at 0.45 of the sample rate keeps the design below Nyquist.
    const double normalized = std::min(0.45, cutoff_hz / sample_rate);
    // OR-ing with 1 gives an odd count with a centre tap. The G3RUH low-pass, 19200 Hz at 48000
    // with 3 periods, gives 3 / 0.4 = 7.5, which rounds to 8 and then 9 taps.
    auto taps = static_cast<unsigned>(std::lround(length_periods / normalized)) | 1U;
    taps = std::max(taps, 3U);
    std::vector<float> h(taps);
    // 60 dB of stopband attenuation, with no fractional sample offset.
    liquid_firdes_kaiser(taps, static_cast<float>(normalized), 60.0F, 0.0F, h.data());
    float sum = 0;
    for (const float tap : h) sum += tap;
    for (float& tap : h) tap /= sum;  // unit gain at DC keeps levels comparable across rates
    filter_->fir = firfilt_rrrf_create(h.data(), taps);
}

LowPassFilter::~LowPassFilter() = default;
LowPassFilter::LowPassFilter(LowPassFilter&&) noexcept = default;
LowPassFilter& LowPassFilter::operator=(LowPassFilter&&) noexcept = default;

void LowPassFilter::Feed(float sample) {
    firfilt_rrrf_push(filter_->fir, sample);
}

float LowPassFilter::Output() const {
    float out = 0;
    firfilt_rrrf_execute(filter_->fir, &out);
    return out;
}

float LowPassFilter::Push(float sample) {
    float out = 0;
    firfilt_rrrf_execute_one(filter_->fir, sample, &out);
    return out;
}

}  // namespace okris::audio
