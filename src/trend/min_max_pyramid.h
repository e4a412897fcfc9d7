// A series' values with their minimum and maximum over blocks of 2, 4, 8, ... points, so the
// extremes of any index range cost O(log n) lookups: the chart redraws a million-point series per
// pixel column without scanning it. Appending a point updates one block per level, so live
// records never rebuild it.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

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
    void Append(double value);

    std::size_t size() const { return values_.size(); }
    std::span<const double> values() const { return values_; }

    // Over [begin, end), which must hold at least one point of this series.
    ExtremeIndices Over(std::size_t begin, std::size_t end) const;

  private:
    ExtremeIndices Merged(ExtremeIndices earlier, ExtremeIndices later) const;

    std::vector<double> values_;
    // levels_[k - 1][j] covers points [j * 2^k, (j + 1) * 2^k), or up to the last point for the
    // newest block of a level.
    std::vector<std::vector<ExtremeIndices>> levels_;
};

}  // namespace okris
