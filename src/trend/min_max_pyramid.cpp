#include "trend/min_max_pyramid.h"

#include <algorithm>

namespace okris {

MinMaxPyramid::MinMaxPyramid(std::span<const double> values) {
    Append(values);
}

ExtremeIndices MinMaxPyramid::Merged(ExtremeIndices earlier, ExtremeIndices later) const {
    // Strict comparisons keep the earlier of equal values.
    return {values_[later.min] < values_[earlier.min] ? later.min : earlier.min,
            values_[later.max] > values_[earlier.max] ? later.max : earlier.max};
}

ExtremeIndices MinMaxPyramid::Scanned(ExtremeIndices found, std::size_t begin,
                                      std::size_t end) const {
    for (std::size_t k = begin; k < end; ++k) {
        if (values_[k] < values_[found.min]) found.min = k;
        if (values_[k] > values_[found.max]) found.max = k;
    }
    return found;
}

void MinMaxPyramid::Append(std::span<const double> values) {
    const std::size_t old = values_.size();
    sums_.Append(values, old);
    values_.insert(values_.end(), values.begin(), values.end());
    const std::size_t n = values_.size();
    if (n == old) return;
    for (std::size_t k = kLowestLevel; k < 8 * sizeof(std::size_t) && (std::size_t{1} << k) <= n;
         ++k) {
        const std::size_t level_index = k - kLowestLevel;
        // Blocks from the one holding the first new point on; all of a level that is new.
        const bool fresh = levels_.size() <= level_index;
        if (fresh) levels_.emplace_back();
        auto& level = levels_[level_index];
        const std::size_t first = fresh ? 0 : old >> k;
        const std::size_t last = (n - 1) >> k;
        const std::size_t kept = level.size();
        level.resize(last + 1);
        for (std::size_t j = first; j <= last; ++j) {
            const std::size_t begin = j << k;
            if (k == kLowestLevel) {
                // A block that held points already only takes the new ones.
                if (j < kept && !fresh)
                    level[j] = Scanned(level[j], old, std::min(n, begin + (std::size_t{1} << k)));
                else
                    level[j] = Scanned({begin, begin}, begin + 1,
                                       std::min(n, begin + (std::size_t{1} << k)));
                continue;
            }
            // Halves one level down; the upper one may not exist yet.
            const auto& lower = levels_[level_index - 1];
            const bool has_upper = 2 * j + 1 <= (n - 1) >> (k - 1);
            level[j] = has_upper ? Merged(lower[2 * j], lower[2 * j + 1]) : lower[2 * j];
        }
    }
}

ExtremeIndices MinMaxPyramid::Over(std::size_t begin, std::size_t end) const {
    ExtremeIndices result{begin, begin};
    std::size_t at = begin + 1;
    // Walk forward in the largest aligned blocks that fit, as a segment tree would; single
    // points below the lowest level.
    while (at < end) {
        std::size_t k = 0;
        while (k + 1 < kLowestLevel + levels_.size() &&
               (at & ((std::size_t{1} << (k + 1)) - 1)) == 0 &&
               at + (std::size_t{1} << (k + 1)) <= end)
            ++k;
        if (k < kLowestLevel) {
            const std::size_t stop =
                std::min(end, (at | ((std::size_t{1} << kLowestLevel) - 1)) + 1);
            result = Scanned(result, at, stop);
            at = stop;
            continue;
        }
        result = Merged(result, levels_[k - kLowestLevel][at >> k]);
        at += std::size_t{1} << k;
    }
    return result;
}

}  // namespace okris
