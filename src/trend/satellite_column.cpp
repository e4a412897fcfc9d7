/*
 * Caches each record's satellite by row. Only rows beyond those already held are read, and the
 * cache starts over when the store's generation changes or fewer rows are asked for.
 */
#include "trend/satellite_column.h"

#include <algorithm>

namespace okris {

void SatelliteColumn::Update(const RecordStore& store, std::int64_t row_count) {
    if (store.Generation() != generation_ || row_count < size()) {
        satellites_.clear();
        generation_ = store.Generation();
    }
    const auto wanted = static_cast<std::size_t>(row_count);
    // Capacity grows by at least half each time, so a stream of small live appends reallocates
    // rarely.
    if (wanted > satellites_.capacity())
        satellites_.reserve(std::max(wanted, satellites_.capacity() + satellites_.capacity() / 2));
    for (std::int64_t row = size() + 1; row <= row_count; ++row)
        satellites_.push_back(RecordSatelliteOf(store.Cells(row)));
}

}  // namespace okris
