// One chart series' points in x order, with what a view asks of any span of them at any zoom:
// the extremes from a min/max pyramid and the mean from compensated prefix sums, both without
// scanning the span, so a million points answer as fast as a hundred.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "trend/m4_aggregation.h"
#include "trend/min_max_pyramid.h"

namespace okris {

struct SpanStatistics {
    std::int64_t count = 0;  // points of the series in the span; the rest is 0 without any
    double min = 0;
    double max = 0;
    double mean = 0;
    friend bool operator==(const SpanStatistics&, const SpanStatistics&) = default;
};

class SeriesPoints {
  public:
    // x must not be smaller than the last point's; a NaN y is no point and is left out.
    void Append(double x, double y, std::int64_t row);

    std::size_t size() const { return xs_.size(); }
    std::span<const double> Xs() const { return xs_; }
    const MinMaxPyramid& Ys() const { return ys_; }
    std::span<const std::int64_t> Rows() const { return rows_; }

    // The indices [first, second) of the points with x0 <= x <= x1.
    std::pair<std::size_t, std::size_t> IndicesIn(double x0, double x1) const;
    // Over the points with x0 <= x <= x1, in O(log n).
    SpanStatistics Statistics(double x0, double x1) const;
    // The point nearest to x: of two equally near the earlier; nothing without points.
    std::optional<std::size_t> Nearest(double x) const;

  private:
    // The sum of the first k values as an unevaluated pair hi + lo (double-double), so a
    // difference of two sums over a million values keeps the precision of a direct sum.
    struct Sum {
        double hi = 0;
        double lo = 0;
    };
    double SumOver(std::size_t begin, std::size_t end) const;

    std::vector<double> xs_;
    MinMaxPyramid ys_;
    std::vector<std::int64_t> rows_;
    std::vector<Sum> sums_{Sum{}};  // sums_[k]: the first k values
};

}  // namespace okris
