// Audio to waterfall rows: Hann-windowed FFT frames overlapping by half, their power averaged
// over each tenth of a second. The FFT size grows with the sample rate so that a bin is 23 to 48 Hz
// wide at every rate (~256 bins up to 12 kHz, enough to tell the AFSK tones 1000 Hz apart); only
// the bins up to 12 kHz (or the Nyquist frequency) are kept, which keeps 192 kHz as cheap per
// row as 48 kHz apart from the larger FFT.
//
// Power reads in dB relative to full scale: a full-scale sine at a bin's frequency reads 0 dB.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "signal_monitor/waterfall.h"

namespace okris {

inline constexpr int kRowsPerSecond = 10;
inline constexpr double kWaterfallTopHz = 12000.0;

// The FFT size for `sample_rate`: the smallest power of two whose bins are at most 48 Hz wide.
int PowerFftSize(int sample_rate);

class PowerRows {
  public:
    PowerRows(int sample_rate, int seconds_kept);
    ~PowerRows();
    PowerRows(const PowerRows&) = delete;
    PowerRows& operator=(const PowerRows&) = delete;

    void Add(std::span<const std::int16_t> samples);
    const Waterfall& Rows() const { return waterfall_; }
    // Counts on across Clear(), so that a view comparing it sees every change.
    std::int64_t RowsAdded() const { return rows_added_; }
    // Forgets the audio and the rows.
    void Clear();

  private:
    struct Fft;
    void AddFrame();
    void FinishRow();

    int sample_rate_;
    std::size_t fft_size_;
    std::unique_ptr<Fft> fft_;
    std::vector<float> window_;
    std::vector<float> frame_;  // the last samples, scaled to [-1, 1)
    std::size_t frame_filled_ = 0;
    std::vector<double> row_power_;
    int row_frames_ = 0;
    std::vector<float> row_db_;
    std::int64_t samples_ = 0;
    std::int64_t rows_since_clear_ = 0;
    std::int64_t row_end_ = 0;  // the sample count that closes the current row
    std::int64_t rows_added_ = 0;
    Waterfall waterfall_;
};

}  // namespace okris
