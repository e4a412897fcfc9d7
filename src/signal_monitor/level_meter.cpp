/*
 * Measures RMS, peak and clipping over a sliding ~0.5 s by splitting audio into pieces of a
 * twentieth of a second. Add fills the current piece and moves each full one into a ring of the
 * last ten. Reading sums the ring and the partial piece, then hands the figures to AdviseLevel. At
 * 48 kHz a piece is 2400 samples.
 */
#include "signal_monitor/level_meter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace okris {

namespace {

constexpr int kPiecesPerSecond = 20;
constexpr std::size_t kPiecesKept = 10;  // with the piece being filled: 0.5 to 0.55 s
constexpr double kFullScale = 32768.0;

// Dividing by 32768 puts full scale at 0 dBFS: a magnitude of 3277 reads 20·log10(0.1) = -20 dBFS.
// Zero and anything quieter than -120 read as the floor.
double Dbfs(double magnitude) {
    if (magnitude <= 0) return kFloorDbfs;
    return std::max(kFloorDbfs, 20.0 * std::log10(magnitude / kFullScale));
}

}  // namespace

// For example, 48000 gives 2400 samples a piece and 8000 gives 400. The max keeps a piece at least
// one sample long for tiny rates.
LevelMeter::LevelMeter(int sample_rate)
    : piece_length_(std::max(1, sample_rate / kPiecesPerSecond)), done_(kPiecesKept) {}

void LevelMeter::Add(std::span<const std::int16_t> samples) {
    while (!samples.empty()) {
        // Room is never zero here, since a piece that reaches piece_length_ is moved out before
        // the loop goes round again.
        const auto room = static_cast<std::size_t>(piece_length_ - current_.samples);
        const auto take = std::min(room, samples.size());
        double sum = 0;
        int peak = current_.peak;
        std::int64_t clipped = 0;
        for (const std::int16_t sample : samples.first(take)) {
            const int magnitude = std::abs(static_cast<int>(sample));
            sum += static_cast<double>(sample) * sample;
            peak = std::max(peak, magnitude);
            clipped += magnitude >= kNearFullScale ? 1 : 0;
        }
        current_.sum_of_squares += sum;
        current_.peak = peak;
        current_.clipped += clipped;
        current_.samples += static_cast<std::int64_t>(take);
        samples = samples.subspan(take);
        // A full piece overwrites the oldest slot, and done_count_ stops at the ring size of ten.
        if (current_.samples == piece_length_) {
            done_[next_done_] = current_;
            next_done_ = (next_done_ + 1) % done_.size();
            done_count_ = std::min(done_count_ + 1, done_.size());
            current_ = Piece{};
        }
    }
}

LevelReading LevelMeter::Reading() const {
    Piece total = current_;
    // Slot order does not matter because sums and maxima commute, and the first done_count_ slots
    // are exactly the ones filled since construction or Clear.
    for (std::size_t i = 0; i < done_count_; ++i) {
        const Piece& piece = done_[i];
        total.sum_of_squares += piece.sum_of_squares;
        total.samples += piece.samples;
        total.clipped += piece.clipped;
        total.peak = std::max(total.peak, piece.peak);
    }
    // With no samples since Clear, the reading is the floor with kNone, which LevelText shows as
    // "no audio".
    if (total.samples == 0) return {kFloorDbfs, kFloorDbfs, 0, LevelAdvice::kNone};
    const auto count = static_cast<double>(total.samples);
    LevelReading reading;
    reading.rms_dbfs = Dbfs(std::sqrt(total.sum_of_squares / count));
    reading.peak_dbfs = Dbfs(total.peak);
    reading.clipped_fraction = static_cast<double>(total.clipped) / count;
    reading.advice = AdviseLevel(reading.rms_dbfs, reading.clipped_fraction);
    return reading;
}

// Old ring entries are not zeroed; a done_count_ of zero keeps them out of Reading until they are
// overwritten.
void LevelMeter::Clear() {
    next_done_ = 0;
    done_count_ = 0;
    current_ = Piece{};
}

}  // namespace okris
