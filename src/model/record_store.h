// All records decoded in this run, numbered from 1. Grows with the data: no fixed slot limit.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/chunked_vector.h"
#include "model/telemetry_record.h"

namespace okris {

class RecordStore {
  public:
    // RecordCount; 0 while it has no value yet.
    std::int64_t RecordCount() const { return count_.value_or(0); }
    // False from start-up until the first decode (or an import resets the store).
    bool HasRecordCount() const { return count_.has_value(); }
    // The count as the window writes it: empty while there is no value yet.
    std::string RecordCountText() const;

    // Raises RecordCount and returns the new, fresh record.
    TelemetryRecord& Append();
    // Record n (1-based), or nullptr outside 1..RecordCount.
    const TelemetryRecord* Find(std::int64_t n) const;
    const TelemetryRecord& operator[](std::int64_t n) const { return *Find(n); }
    // RecordCount becomes 0 and every record is dropped; nothing of them survives.
    void Clear();

  private:
    ChunkedVector<TelemetryRecord> records_;
    std::optional<std::int64_t> count_;
};

}  // namespace okris
