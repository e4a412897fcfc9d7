/*
 * Keeps one series' values in a MinMaxPyramid. While no value has been NaN, the series uses the
 * shared ChartPoints' x and row lists by taking their first size() entries. The first NaN copies
 * those prefixes into the series' own lists. Range queries binary-search the x list, then ask the
 * pyramid for extremes and sums over the index range.
 */
#include "trend/series_points.h"

#include <algorithm>
#include <cmath>

namespace okris {

void SeriesPoints::Append(const ChartPoints& all, std::span<const double> ys) {
    // from is this batch's first index in all; shared_read_ advances by every value read, NaN or
    // not, while size() counts only the values kept.
    const std::size_t from = shared_read_;
    shared_read_ += ys.size();
    const bool has_nan = std::any_of(ys.begin(), ys.end(), [](double y) { return std::isnan(y); });
    // With no NaN so far, the series' i-th point is the shared i-th point, so only the values need
    // storing.
    if (!own_points_ && !has_nan) {
        ys_.Append(ys);
        return;
    }
    if (!own_points_) {
        // Every point so far was one of this series: from now on it keeps its own lists.
        own_points_ = true;
        // Until now every value was kept, so size() equals from and the copied prefixes match the
        // points held.
        xs_.assign(all.xs.begin(), all.xs.begin() + static_cast<std::ptrdiff_t>(size()));
        rows_.assign(all.rows.begin(), all.rows.begin() + static_cast<std::ptrdiff_t>(size()));
    }
    std::vector<double> values;
    values.reserve(ys.size());
    for (std::size_t k = 0; k < ys.size(); ++k) {
        if (std::isnan(ys[k])) continue;
        xs_.push_back(all.xs[from + k]);
        rows_.push_back(all.rows[from + k]);
        values.push_back(ys[k]);
    }
    ys_.Append(values);
}

void SeriesPoints::Reserve(std::size_t count) {
    ys_.Reserve(count);
    if (!own_points_) return;
    xs_.reserve(count);
    rows_.reserve(count);
}

std::span<const double> SeriesPoints::Xs(const ChartPoints& all) const {
    if (own_points_) return xs_;
    return std::span(all.xs).first(size());
}

std::span<const std::int64_t> SeriesPoints::Rows(const ChartPoints& all) const {
    if (own_points_) return rows_;
    return std::span(all.rows).first(size());
}

std::pair<std::size_t, std::size_t> SeriesPoints::IndicesIn(const ChartPoints& all, double x0,
                                                            double x1) const {
    const std::span<const double> xs = Xs(all);
    const auto begin = std::lower_bound(xs.begin(), xs.end(), x0);
    // upper_bound makes x1 inclusive: with xs 1, 2, 2, 3 and the span [2, 2], the indices are 1
    // and 3.
    const auto end = std::upper_bound(begin, xs.end(), x1);
    return {static_cast<std::size_t>(begin - xs.begin()),
            static_cast<std::size_t>(end - xs.begin())};
}

SpanStatistics SeriesPoints::Statistics(const ChartPoints& all, double x0, double x1) const {
    const auto [begin, end] = IndicesIn(all, x0, x1);
    // An empty span returns all zeros, because the pyramid's Over needs at least one point.
    if (begin >= end) return {};
    const ExtremeIndices extremes = ys_.Over(begin, end);
    const auto count = static_cast<std::int64_t>(end - begin);
    return {count, ys_.values()[extremes.min], ys_.values()[extremes.max],
            ys_.Sum(begin, end) / static_cast<double>(count)};
}

std::optional<std::size_t> SeriesPoints::Nearest(const ChartPoints& all, double x) const {
    const std::span<const double> xs = Xs(all);
    if (xs.empty()) return std::nullopt;
    const auto after = std::lower_bound(xs.begin(), xs.end(), x);
    if (after == xs.begin()) return 0;
    // The first of the points sharing the x before.
    const auto before = std::lower_bound(xs.begin(), after, *std::prev(after));
    // Ties go to the earlier point: with xs 1, 3 and x 2, both points are 1 away and index 0 is
    // returned. When x lies past the last point, after is end and before is returned.
    if (after == xs.end() || x - *before <= *after - x)
        return static_cast<std::size_t>(before - xs.begin());
    return static_cast<std::size_t>(after - xs.begin());
}

}  // namespace okris
