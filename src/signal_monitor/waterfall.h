// The waterfall's picture as numbers: rows of power in dB, oldest first, one row per time slice,
// bins evenly spaced from 0 Hz. A ring of rows: the oldest goes when a new one comes to a full
// waterfall, so memory stays at max_rows x bins.
#pragma once

#include <span>
#include <vector>

namespace okris {

// What a bin without any power reads, and what a row too short for Bins() is padded with.
inline constexpr float kPowerFloorDb = -160.0F;

class Waterfall {
  public:
    // Bin i holds the power around i * bin_hz.
    Waterfall(int bins, double bin_hz, double row_seconds, int max_rows);

    int Bins() const { return bins_; }
    double BinHz() const { return bin_hz_; }
    double TopHz() const { return (bins_ - 1) * bin_hz_; }  // the last bin's frequency
    double RowSeconds() const { return row_seconds_; }
    int MaxRows() const { return max_rows_; }
    int Rows() const { return rows_; }
    // 0 is the oldest row kept, Rows() - 1 the newest.
    std::span<const float> Row(int index) const;

    // `row` holds Bins() values.
    void Append(std::span<const float> row);
    void Clear();

  private:
    int bins_;
    double bin_hz_;
    double row_seconds_;
    int max_rows_;
    int rows_ = 0;
    int oldest_ = 0;
    std::vector<float> values_;
};

}  // namespace okris
