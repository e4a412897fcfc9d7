// The satellite of each of a store's records, read from its callsign once: a chart switching to
// the time axis or taking a second channel reads a byte per record instead of its cells again.
#pragma once

#include <cstdint>
#include <vector>

#include "model/record_satellite.h"
#include "model/record_store.h"

namespace okris {

class SatelliteColumn {
  public:
    // Holds the satellites of records 1 to row_count afterwards; as ReceptionTimeColumn, only
    // records after those held are read while the store's generation stays the same.
    void Update(const RecordStore& store, std::int64_t row_count);

    std::int64_t size() const { return static_cast<std::int64_t>(satellites_.size()); }
    // The row must be held.
    RecordSatellite At(std::int64_t row) const {
        return satellites_[static_cast<std::size_t>(row - 1)];
    }

  private:
    std::uint64_t generation_ = 0;
    std::vector<RecordSatellite> satellites_;
};

}  // namespace okris
