#include "trend/min_max_pyramid.h"

namespace okris {

MinMaxPyramid::MinMaxPyramid(std::span<const double> values) {
    values_.reserve(values.size());
    for (const double value : values) Append(value);
}

ExtremeIndices MinMaxPyramid::Merged(ExtremeIndices earlier, ExtremeIndices later) const {
    // Strict comparisons keep the earlier of equal values.
    return {values_[later.min] < values_[earlier.min] ? later.min : earlier.min,
            values_[later.max] > values_[earlier.max] ? later.max : earlier.max};
}

void MinMaxPyramid::Append(double value) {
    values_.push_back(value);
    const std::size_t n = values_.size();
    const std::size_t index = n - 1;
    const ExtremeIndices point{index, index};
    for (std::size_t k = 1; k < 8 * sizeof(std::size_t) && (std::size_t{1} << k) <= n; ++k) {
        if (levels_.size() < k) {
            // The level's first block just became full: both halves exist one level down.
            const ExtremeIndices lower = k == 1 ? ExtremeIndices{0, 0} : levels_[k - 2][0];
            const ExtremeIndices upper = k == 1 ? point : levels_[k - 2][1];
            levels_.push_back({Merged(lower, upper)});
            continue;
        }
        auto& level = levels_[k - 1];
        const std::size_t block = index >> k;
        if (block == level.size()) {
            level.push_back(point);
        } else {
            level[block] = Merged(level[block], point);
        }
    }
}

ExtremeIndices MinMaxPyramid::Over(std::size_t begin, std::size_t end) const {
    ExtremeIndices result{begin, begin};
    std::size_t at = begin + 1;
    // Walk forward in the largest aligned blocks that fit, as a segment tree would.
    while (at < end) {
        std::size_t k = 0;
        while (k < levels_.size() && (at & ((std::size_t{1} << (k + 1)) - 1)) == 0 &&
               at + (std::size_t{1} << (k + 1)) <= end)
            ++k;
        const ExtremeIndices block = k == 0 ? ExtremeIndices{at, at} : levels_[k - 1][at >> k];
        result = Merged(result, block);
        at += std::size_t{1} << k;
    }
    return result;
}

}  // namespace okris
