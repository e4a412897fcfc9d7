/*
 * Keeps up to max_rows_ rows of bins_ values in one flat vector used as a ring. Row(0) is the
 * oldest row. Append fills the next free slot and, once the ring is full, overwrites the oldest
 * row and advances oldest_.
 */
#include "signal_monitor/waterfall.h"

#include <algorithm>
#include <cstddef>

namespace okris {

Waterfall::Waterfall(int bins, double bin_hz, double row_seconds, int max_rows)
    : bins_(std::max(bins, 1)),
      bin_hz_(bin_hz),
      row_seconds_(row_seconds),
      max_rows_(std::max(max_rows, 1)),
      values_(static_cast<std::size_t>(bins_) * static_cast<std::size_t>(max_rows_)) {}

std::span<const float> Waterfall::Row(int index) const {
    const int slot = (oldest_ + index) % max_rows_;
    return std::span<const float>(values_).subspan(
        static_cast<std::size_t>(slot) * static_cast<std::size_t>(bins_),
        static_cast<std::size_t>(bins_));
}

void Waterfall::Append(std::span<const float> row) {
    const int slot = (oldest_ + rows_) % max_rows_;
    const auto first = values_.begin() + static_cast<std::ptrdiff_t>(slot) * bins_;
    const auto count = std::min(row.size(), static_cast<std::size_t>(bins_));
    std::copy_n(row.begin(), count, first);
    // A short row is padded with the floor and a long one is cut at bins_, so each slot stays
    // exactly bins_ wide.
    std::fill(first + static_cast<std::ptrdiff_t>(count), first + bins_, kPowerFloorDb);
    if (rows_ < max_rows_) {
        ++rows_;
    } else {
        oldest_ = (oldest_ + 1) % max_rows_;
    }
}

// Old values stay in memory but are out of reach until they are overwritten, because the ring is
// empty again.
void Waterfall::Clear() {
    rows_ = 0;
    oldest_ = 0;
}

}  // namespace okris
