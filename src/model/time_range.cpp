/*
 * Reads --from and --to texts into a range, reporting the first bad end. It sorts each stored
 * record as inside, outside or without a full reception time by parsing the record's text.
 */
#include "model/time_range.h"

#include "model/record_store.h"
#include "model/utc_time_argument.h"

namespace okris {

TimeRangeArguments ParseTimeRangeArguments(std::optional<std::string_view> from,
                                           std::optional<std::string_view> to) {
    TimeRangeArguments result;
    if (from) {
        result.range.from = ParseUtcTimeArgument(*from);
        // From is checked first, so when both ends are bad the error is kBadFrom.
        if (!result.range.from) {
            result.error = TimeRangeError::kBadFrom;
            return result;
        }
    }
    if (to) {
        result.range.to = ParseUtcTimeArgument(*to);
        if (!result.range.to) {
            result.error = TimeRangeError::kBadTo;
            return result;
        }
    }
    if (result.range.from && result.range.to && *result.range.to <= *result.range.from)
        result.error = TimeRangeError::kEmpty;
    return result;
}

RangePlace PlaceInRange(const TimeRange& range, std::string_view reception_time) {
    // An unbounded range skips parsing, so records without a time are taken too.
    if (!range.Bounded()) return RangePlace::kInside;
    const auto time = ParseReceptionTime(reception_time);
    // A time without seconds or with a T separator does not parse and lands in kNoFullTime.
    if (!time) return RangePlace::kNoFullTime;
    return range.Contains(*time) ? RangePlace::kInside : RangePlace::kOutside;
}

RecordsInRange SelectRecordsInRange(const RecordStore& store, const TimeRange& range) {
    RecordsInRange selection;
    const std::int64_t count = store.RecordCount();
    // Records are visited in number order, so the selection comes out ascending, and each is
    // counted in exactly one of the three.
    for (std::int64_t n = 1; n <= count; ++n) {
        switch (PlaceInRange(range, store.CaptureTime(n))) {
            case RangePlace::kInside:
                selection.records.push_back(n);
                break;
            case RangePlace::kOutside:
                ++selection.outside;
                break;
            case RangePlace::kNoFullTime:
                ++selection.without_time;
                break;
        }
    }
    return selection;
}

}  // namespace okris
