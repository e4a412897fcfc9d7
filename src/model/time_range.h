// A span of UTC seconds that okris-cli's --from/--to and the chart's range limit records to: from
// inclusive, to exclusive, either end open.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace okris {

class RecordStore;

struct TimeRange {
    std::optional<std::chrono::sys_seconds> from;  // inclusive
    std::optional<std::chrono::sys_seconds> to;    // exclusive

    bool Bounded() const { return from.has_value() || to.has_value(); }
    bool Contains(std::chrono::sys_seconds time) const {
        return (!from || time >= *from) && (!to || time < *to);
    }
    friend bool operator==(const TimeRange&, const TimeRange&) = default;
};

enum class TimeRangeError { kNone, kBadFrom, kBadTo, kEmpty };

struct TimeRangeArguments {
    TimeRange range;
    TimeRangeError error = TimeRangeError::kNone;
};

// Either text may be absent (that end stays open); each is read as ParseUtcTimeArgument reads it.
// A range with nothing in it (to at or before from) is refused: it can only be a typing slip.
TimeRangeArguments ParseTimeRangeArguments(std::optional<std::string_view> from,
                                           std::optional<std::string_view> to);

enum class RangePlace { kInside, kOutside, kNoFullTime };

// Where a record with this reception time text falls. An unbounded range takes every record, with
// or without a time; a bounded one cannot place a record lacking a full date and time.
RangePlace PlaceInRange(const TimeRange& range, std::string_view reception_time);

// The records of a store a range takes, and how many it leaves out for which reason.
struct RecordsInRange {
    std::vector<std::int64_t> records;  // record numbers, ascending
    std::int64_t outside = 0;           // a full reception time outside the range
    std::int64_t without_time = 0;      // no full reception date and time to place
};
RecordsInRange SelectRecordsInRange(const RecordStore& store, const TimeRange& range);

}  // namespace okris
