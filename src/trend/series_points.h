// One chart series' points in x order, with what a view asks of any span of them at any zoom:
// the extremes from a min/max pyramid and the mean from its compensated block sums, both without
// scanning the span, so a million points answer as fast as a hundred.
//
// The chart's records in x order (ChartPoints) are shared by its series: a series holds its own
// x and record lists only once a record lacks its number (NaN), so a second channel of a million
// records costs its values and little more.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "trend/min_max_pyramid.h"

namespace okris {

struct SpanStatistics {
    std::int64_t count = 0;  // points of the series in the span; the rest is 0 without any
    double min = 0;
    double max = 0;
    double mean = 0;
    friend bool operator==(const SpanStatistics&, const SpanStatistics&) = default;
};

// The records a chart draws, x ascending, and each one's x.
struct ChartPoints {
    std::vector<double> xs;
    std::vector<std::int64_t> rows;
};

class SeriesPoints {
  public:
    // Reads the shared points after those read so far, with their values (ys.size() of them):
    // a NaN value is no point of this series. `all` is the same object every call (grown).
    void Append(const ChartPoints& all, std::span<const double> ys);
    // Room for `count` points in all.
    void Reserve(std::size_t count);
    // Points of `all` read so far (with or without a value): the next Append starts after them.
    std::size_t SharedRead() const { return shared_read_; }

    std::size_t size() const { return ys_.size(); }
    std::span<const double> Xs(const ChartPoints& all) const;
    const MinMaxPyramid& Ys() const { return ys_; }
    std::span<const std::int64_t> Rows(const ChartPoints& all) const;

    // The indices [first, second) of the points with x0 <= x <= x1.
    std::pair<std::size_t, std::size_t> IndicesIn(const ChartPoints& all, double x0,
                                                  double x1) const;
    // Over the points with x0 <= x <= x1, in O(log n).
    SpanStatistics Statistics(const ChartPoints& all, double x0, double x1) const;
    // The point nearest to x: of two equally near the earlier; nothing without points.
    std::optional<std::size_t> Nearest(const ChartPoints& all, double x) const;

  private:
    std::size_t shared_read_ = 0;  // points of `all` read
    bool own_points_ = false;      // a NaN was left out: xs_ and rows_ hold the points
    std::vector<double> xs_;
    std::vector<std::int64_t> rows_;
    MinMaxPyramid ys_;
};

}  // namespace okris
