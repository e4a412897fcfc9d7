// The reception times of a store's records, parsed once: a chart switching axis or range, or
// taking a second channel, reads them again at the cost of an array instead of a million texts.
#pragma once

#include <cstdint>
#include <vector>

#include "model/record_store.h"

namespace okris {

class ReceptionTimeColumn {
  public:
    // Holds the times of records 1 to row_count of `store` afterwards. Only records after those
    // held are parsed while the store's generation stays the same (records are never changed,
    // only appended); a cleared store is parsed again.
    void Update(const RecordStore& store, std::int64_t row_count);

    std::int64_t size() const { return static_cast<std::int64_t>(seconds_.size()); }
    // Record `row`'s reception time in UTC seconds since 1970, NaN without a full date and time
    // (ParseReceptionTime). The row must be held.
    double At(std::int64_t row) const { return seconds_[static_cast<std::size_t>(row - 1)]; }

  private:
    std::uint64_t generation_ = 0;
    std::vector<double> seconds_;
};

}  // namespace okris
