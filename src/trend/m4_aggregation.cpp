#include "trend/m4_aggregation.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace okris {
namespace {

// Calls extremes(begin, end) and sum(begin, end) for each run of points sharing a column, in
// order.
template <typename Extremes, typename Sum>
std::vector<M4Column> Columns(std::span<const double> xs, const PixelColumns& view,
                              Extremes extremes, Sum sum) {
    std::vector<M4Column> columns;
    if (view.Empty()) return columns;
    const auto begin = std::lower_bound(xs.begin(), xs.end(), view.x0);
    const auto end = std::lower_bound(begin, xs.end(), view.x1);
    for (auto at = begin; at != end;) {
        const int column = view.ColumnOf(*at);
        // ColumnOf never decreases with x, so a column's points are one run: its end is found by
        // doubling steps from its start, then halving, in O(log of the points in the column).
        const auto in_column = [&](double x) { return view.ColumnOf(x) <= column; };
        std::ptrdiff_t step = 1;
        while (step < end - at && in_column(at[step])) step *= 2;
        const auto next =
            std::partition_point(at + step / 2, at + std::min(step, end - at), in_column);
        const auto first = static_cast<std::size_t>(std::distance(xs.begin(), at));
        const auto stop = static_cast<std::size_t>(std::distance(xs.begin(), next));
        const ExtremeIndices found = extremes(first, stop);
        const double mean = sum(first, stop) / static_cast<double>(stop - first);
        columns.push_back({column, first, stop - 1, found.min, found.max, mean});
        at = next;
    }
    return columns;
}

}  // namespace

int PixelColumns::ColumnOf(double x) const {
    const double column = std::floor((x - x0) / (x1 - x0) * width);
    return std::clamp(static_cast<int>(column), 0, width - 1);
}

std::vector<M4Column> AggregateM4(std::span<const double> xs, std::span<const double> ys,
                                  const PixelColumns& view) {
    const auto extremes = [&](std::size_t begin, std::size_t end) {
        ExtremeIndices found{begin, begin};
        for (std::size_t k = begin + 1; k < end; ++k) {
            if (ys[k] < ys[found.min]) found.min = k;
            if (ys[k] > ys[found.max]) found.max = k;
        }
        return found;
    };
    const auto sum = [&](std::size_t begin, std::size_t end) {
        // The same compensated sum as the pyramid's for runs it sums directly.
        double total = 0, compensation = 0;
        for (std::size_t k = begin; k < end; ++k) {
            const double next = total + ys[k];
            const double part = next - total;
            compensation += (total - (next - part)) + (ys[k] - part);
            total = next;
        }
        return total + compensation;
    };
    return Columns(xs, view, extremes, sum);
}

std::vector<M4Column> AggregateM4(std::span<const double> xs, const MinMaxPyramid& ys,
                                  const PixelColumns& view) {
    return Columns(
        xs, view, [&](std::size_t begin, std::size_t end) { return ys.Over(begin, end); },
        [&](std::size_t begin, std::size_t end) { return ys.Sum(begin, end); });
}

}  // namespace okris
