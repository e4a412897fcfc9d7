// A series' values with their minimum and maximum over blocks of 64, 128, 256, ... points, so
// the extremes of any index range cost O(log n) lookups and at most two scans of fewer than 64
// values: the chart redraws a million-point series per pixel column without scanning it.
// Appending a point updates one block per level, so live records never rebuild it. Blocks start
// at 64 points to keep the pyramid at a sixty-fourth of the values' memory: a chart taking a
// second channel of a million points then touches little more than the values themselves.
// Beside the extremes it keeps block sums (BlockSums), so a range's sum, and with its length its
// count and mean, cost O(1) as well.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "trend/block_sums.h"

namespace okris {

struct ExtremeIndices {
    std::size_t min = 0;  // the earliest of equal minima
    std::size_t max = 0;  // the earliest of equal maxima
    friend bool operator==(const ExtremeIndices&, const ExtremeIndices&) = default;
};

class MinMaxPyramid {
  public:
    MinMaxPyramid() = default;
    explicit MinMaxPyramid(std::span<const double> values);

    // Values are numbers: a NaN would compare as neither smaller nor larger than anything.
    void Append(double value) { Append(std::span(&value, 1)); }
    // The same as appending each value, in O(values + log n): a million points are read once.
    void Append(std::span<const double> values);
    // Room for `count` values in all: appending up to them moves none.
    void Reserve(std::size_t count) {
        values_.reserve(count);
        sums_.Reserve(count);
    }

    std::size_t size() const { return values_.size(); }
    std::span<const double> values() const { return values_; }

    // Over [begin, end), which must hold at least one point of this series.
    ExtremeIndices Over(std::size_t begin, std::size_t end) const;
    // The sum of the values [begin, end), compensated; 0 for an empty range.
    double Sum(std::size_t begin, std::size_t end) const { return sums_.Over(values_, begin, end); }

  private:
    static constexpr std::size_t kLowestLevel = 6;  // blocks of 2^6 points

    ExtremeIndices Merged(ExtremeIndices earlier, ExtremeIndices later) const;
    ExtremeIndices Scanned(ExtremeIndices found, std::size_t begin, std::size_t end) const;

    std::vector<double> values_;
    // levels_[k - kLowestLevel][j] covers points [j * 2^k, (j + 1) * 2^k), or up to the last
    // point for the newest block of a level; level k exists once 2^k points do.
    std::vector<std::vector<ExtremeIndices>> levels_;
    BlockSums sums_;
};

}  // namespace okris
