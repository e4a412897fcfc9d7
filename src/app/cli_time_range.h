// okris-cli's --from/--to: the options, and what the range makes of the table and the report.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "model/session.h"
#include "model/time_range.h"

namespace okris {

struct TimeRangeOptions {
    std::optional<std::string> from, to;  // as given
    TimeRange range;                      // read by TimeRangeUsageError
};

// When argv[k] is --from or --to (also --from=DATE), takes it (and its value: k moves past it) and
// gives "" or the usage error; nothing when it is another option.
std::optional<std::string> TakeTimeRangeOption(int argc, char** argv, int& k,
                                               TimeRangeOptions& options);
// Reads the range once every option is taken; the usage error, or nothing.
std::optional<std::string> TimeRangeUsageError(TimeRangeOptions& options, bool have_inputs);

// What the exports take from a range.
struct RangedExports {
    RecordsInRange in_range;
    std::size_t report_log_frame = 0;  // the log block of the first record in the range
};

// After the load: selects the records in the range, shows the first of them (as the window shows
// record 1 after a load) with the satellite of the last OKRIS-A/B record in it, as if only those
// records had been read, and says on standard error what was taken and left out. Nothing for an
// unbounded range: then every record is exported as before.
std::optional<RangedExports> ApplyTimeRange(Session& session, const TimeRange& range);

}  // namespace okris
