/*
 * Turns audio into waterfall rows. Add copies samples into the frame until a frame or a row
 * boundary is reached. AddFrame windows the frame, runs the liquid-dsp FFT, adds each kept bin's
 * power to the row sums and slides the frame by half. FinishRow averages those sums into dB and
 * appends the row to the waterfall. Row boundaries are sample counts derived from the row index.
 */
#include "signal_monitor/power_rows.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

#include <liquid/liquid.h>

namespace okris {

namespace {

constexpr double kWidestBinHz = 48.0;
constexpr double kFullScale = 32768.0;
constexpr double kSmallestPower = 1e-16;  // kPowerFloorDb

// Bins from 0 Hz through the top frequency: at 48 kHz with 1024 points a bin is 46.875 Hz, so
// 12000 Hz gives floor(256) + 1 = 257 bins.
int KeptBins(int sample_rate, int fft_size) {
    const double top = std::min(kWaterfallTopHz, sample_rate / 2.0);
    const double bin_hz = static_cast<double>(sample_rate) / fft_size;
    return static_cast<int>(std::floor(top / bin_hz)) + 1;
}

// Computing each end from the row index avoids any drift from rounding: at 11025 Hz, rows end at
// samples 1102, 2205 and 3307.
std::int64_t RowEnd(std::int64_t row, int sample_rate) {
    return (row + 1) * sample_rate / kRowsPerSecond;
}

}  // namespace

// At 48000 Hz the loop stops at 1024, since 48000/512 = 93.75 Hz is too wide but 48000/1024 =
// 46.875 Hz is not.
int PowerFftSize(int sample_rate) {
    int size = 16;
    while (sample_rate / static_cast<double>(size) > kWidestBinHz) size *= 2;
    return size;
}

// Owns the input and output buffers the plan was built on, so copying is deleted.
struct PowerRows::Fft {
    std::vector<std::complex<float>> in;
    std::vector<std::complex<float>> out;
    fftplan plan = nullptr;

    explicit Fft(std::size_t size) : in(size), out(size) {
        plan = fft_create_plan(static_cast<unsigned>(size), in.data(), out.data(),
                               LIQUID_FFT_FORWARD, 0);
    }
    ~Fft() {
        if (plan) fft_destroy_plan(plan);
    }
    Fft(const Fft&) = delete;
    Fft& operator=(const Fft&) = delete;
};

PowerRows::PowerRows(int sample_rate, int seconds_kept)
    : sample_rate_(sample_rate),
      fft_size_(static_cast<std::size_t>(PowerFftSize(sample_rate))),
      fft_(std::make_unique<Fft>(fft_size_)),
      window_(fft_size_),
      frame_(fft_size_),
      row_end_(RowEnd(0, sample_rate)),
      waterfall_(KeptBins(sample_rate, PowerFftSize(sample_rate)),
                 static_cast<double>(sample_rate) / PowerFftSize(sample_rate), 1.0 / kRowsPerSecond,
                 std::max(1, seconds_kept) * kRowsPerSecond) {
    const auto size = static_cast<double>(fft_size_);
    for (std::size_t i = 0; i < fft_size_; ++i) {
        window_[i] = static_cast<float>(
            0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) / size));
    }
    // The row buffers are as wide as the waterfall, and only those low bins of each FFT are used.
    row_power_.assign(static_cast<std::size_t>(waterfall_.Bins()), 0.0);
    row_db_.assign(row_power_.size(), kPowerFloorDb);
}

PowerRows::~PowerRows() = default;

void PowerRows::Add(std::span<const std::int16_t> samples) {
    while (!samples.empty()) {
        // Up to whichever comes first: a full frame or the end of the row.
        const auto to_frame = fft_size_ - frame_filled_;
        const auto to_row = static_cast<std::size_t>(row_end_ - samples_);
        const auto take = std::min({to_frame, to_row, samples.size()});
        for (std::size_t i = 0; i < take; ++i) {
            frame_[frame_filled_ + i] = static_cast<float>(samples[i] / kFullScale);
        }
        frame_filled_ += take;
        samples_ += static_cast<std::int64_t>(take);
        samples = samples.subspan(take);
        // Frame and row boundaries are independent; a frame that completes on a row's last sample
        // still counts toward that row.
        if (frame_filled_ == fft_size_) AddFrame();
        if (samples_ == row_end_) FinishRow();
    }
}

void PowerRows::AddFrame() {
    // The window goes on the FFT's input copy, leaving frame_ raw so its second half can be
    // reused.
    for (std::size_t i = 0; i < fft_size_; ++i) fft_->in[i] = frame_[i] * window_[i];
    fft_execute(fft_->plan);
    // A sine of amplitude A at a bin's centre gives |X| = A * N / 4 under a Hann window.
    const double scale = 16.0 / (static_cast<double>(fft_size_) * static_cast<double>(fft_size_));
    for (std::size_t bin = 0; bin < row_power_.size(); ++bin) {
        row_power_[bin] += std::norm(fft_->out[bin]) * scale;
    }
    ++row_frames_;
    // The frame's second half moves to the front, so each further frame needs only fft_size_/2 new
    // samples.
    const std::size_t hop = fft_size_ / 2;
    std::copy(frame_.begin() + static_cast<std::ptrdiff_t>(hop), frame_.end(), frame_.begin());
    frame_filled_ -= hop;
}

void PowerRows::FinishRow() {
    // A row with no completed frame reads as the floor throughout. The power floor keeps log10
    // away from zero.
    const double frames = std::max(row_frames_, 1);
    for (std::size_t bin = 0; bin < row_power_.size(); ++bin) {
        const double power = std::max(row_power_[bin] / frames, kSmallestPower);
        row_db_[bin] =
            row_frames_ > 0 ? static_cast<float>(10.0 * std::log10(power)) : kPowerFloorDb;
        row_power_[bin] = 0;
    }
    row_frames_ = 0;
    waterfall_.Append(row_db_);
    ++rows_added_;
    ++rows_since_clear_;
    // Using rows_since_clear_ rather than rows_added_ makes rows restart at sample 0 after Clear.
    row_end_ = RowEnd(rows_since_clear_, sample_rate_);
}

// rows_added_ is left alone, so views still see the cleared state as a change.
void PowerRows::Clear() {
    frame_filled_ = 0;
    std::fill(row_power_.begin(), row_power_.end(), 0.0);
    row_frames_ = 0;
    samples_ = 0;
    rows_since_clear_ = 0;
    row_end_ = RowEnd(0, sample_rate_);
    waterfall_.Clear();
}

}  // namespace okris
