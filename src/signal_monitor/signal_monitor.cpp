/*
 * Feeds every block to both the level meter and the power rows and counts the samples. The rate is
 * clamped in the first initializer; it must come first because both members are built from the
 * clamped sample_rate_.
 */
#include "signal_monitor/signal_monitor.h"

#include <algorithm>

#include "audio/demodulator.h"

namespace okris {

SignalMonitor::SignalMonitor(int sample_rate, int seconds_kept)
    : sample_rate_(std::clamp(sample_rate, audio::kMinSampleRate, audio::kMaxSampleRate)),
      level_(sample_rate_),
      power_rows_(sample_rate_, seconds_kept) {}

void SignalMonitor::Add(std::span<const std::int16_t> samples) {
    level_.Add(samples);
    power_rows_.Add(samples);
    samples_added_ += static_cast<std::int64_t>(samples.size());
}

void SignalMonitor::Clear() {
    level_.Clear();
    power_rows_.Clear();
    samples_added_ = 0;
}

}  // namespace okris
