// What the receiver's audio looks like, for a window to show: its level over the last ~0.5 s
// with advice in words, and a waterfall of the last seconds. Add() is called for every received
// block (cheap at 192 kHz); the window reads Level() and WaterfallRows() a few times a second, on
// the same thread or under the caller's lock. Memory is fixed at construction.
#pragma once

#include <cstdint>
#include <span>

#include "signal_monitor/level_meter.h"
#include "signal_monitor/level_reading.h"
#include "signal_monitor/modem_marks.h"
#include "signal_monitor/power_rows.h"
#include "signal_monitor/waterfall.h"

namespace okris {

class SignalMonitor {
  public:
    // `sample_rate` 8,000 to 192,000 (one outside is taken as the nearest); the waterfall keeps
    // `seconds_kept` seconds of rows.
    explicit SignalMonitor(int sample_rate, int seconds_kept = 30);

    void Add(std::span<const std::int16_t> samples);
    LevelReading Level() const { return level_.Reading(); }
    // Rows of power in dB, oldest first, kRowsPerSecond a second, bins from 0 Hz up to 12 kHz or
    // half the sample rate when that is lower.
    const Waterfall& WaterfallRows() const { return power_rows_.Rows(); }
    // Grows with every row, never goes back: a view redraws when it changed.
    std::int64_t RowsAdded() const { return power_rows_.RowsAdded(); }
    std::int64_t SamplesAdded() const { return samples_added_; }
    int SampleRate() const { return sample_rate_; }
    // Forgets the audio heard so far (a new source).
    void Clear();

  private:
    int sample_rate_;
    LevelMeter level_;
    PowerRows power_rows_;
    std::int64_t samples_added_ = 0;
};

}  // namespace okris
