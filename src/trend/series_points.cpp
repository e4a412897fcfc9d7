#include "trend/series_points.h"

#include <algorithm>
#include <cmath>

namespace okris {
namespace {

// Spans of up to this many points are summed directly: cheap, and the exact sum for a few points
// among a million whose prefix sums are large.
constexpr std::size_t kDirectSum = 4096;

struct TwoSum {
    double sum;
    double error;  // a + b == sum + error exactly (Knuth)
};

TwoSum Add(double a, double b) {
    const double sum = a + b;
    const double b_part = sum - a;
    return {sum, (a - (sum - b_part)) + (b - b_part)};
}

}  // namespace

void SeriesPoints::Append(double x, double y, std::int64_t row) {
    if (std::isnan(y)) return;
    xs_.push_back(x);
    ys_.Append(y);
    rows_.push_back(row);
    const Sum last = sums_.back();
    const TwoSum added = Add(last.hi, y);
    const TwoSum normal = Add(added.sum, last.lo + added.error);
    sums_.push_back({normal.sum, normal.error});
}

std::pair<std::size_t, std::size_t> SeriesPoints::IndicesIn(double x0, double x1) const {
    const auto begin = std::lower_bound(xs_.begin(), xs_.end(), x0);
    const auto end = std::upper_bound(begin, xs_.end(), x1);
    return {static_cast<std::size_t>(begin - xs_.begin()),
            static_cast<std::size_t>(end - xs_.begin())};
}

double SeriesPoints::SumOver(std::size_t begin, std::size_t end) const {
    if (end - begin <= kDirectSum) {
        double sum = 0, compensation = 0;
        for (std::size_t k = begin; k < end; ++k) {
            const TwoSum added = Add(sum, ys_.values()[k]);
            sum = added.sum;
            compensation += added.error;
        }
        return sum + compensation;
    }
    const Sum& a = sums_[begin];
    const Sum& b = sums_[end];
    const TwoSum difference = Add(b.hi, -a.hi);
    return difference.sum + (difference.error + (b.lo - a.lo));
}

SpanStatistics SeriesPoints::Statistics(double x0, double x1) const {
    const auto [begin, end] = IndicesIn(x0, x1);
    if (begin >= end) return {};
    const ExtremeIndices extremes = ys_.Over(begin, end);
    const auto count = static_cast<std::int64_t>(end - begin);
    return {count, ys_.values()[extremes.min], ys_.values()[extremes.max],
            SumOver(begin, end) / static_cast<double>(count)};
}

std::optional<std::size_t> SeriesPoints::Nearest(double x) const {
    if (xs_.empty()) return std::nullopt;
    const auto after = std::lower_bound(xs_.begin(), xs_.end(), x);
    if (after == xs_.begin()) return 0;
    // The first of the points sharing the x before.
    const auto before = std::lower_bound(xs_.begin(), after, *std::prev(after));
    if (after == xs_.end() || x - *before <= *after - x)
        return static_cast<std::size_t>(before - xs_.begin());
    return static_cast<std::size_t>(after - xs_.begin());
}

}  // namespace okris
