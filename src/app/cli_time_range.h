// okris-cli's --from/--to and --satellite: the options, and what the range and the satellite make
// of the table and the report.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "model/record_satellite.h"
#include "model/session.h"
#include "model/time_range.h"

namespace okris {

struct TimeRangeOptions {
    std::optional<std::string> from, to;            // as given
    TimeRange range;                                // read by TimeRangeUsageError
    std::optional<std::string> satellite_argument;  // as given
    std::optional<RecordSatellite> satellite;       // read by TimeRangeUsageError
};

// When argv[k] is --from, --to or --satellite (also --from=DATE), takes it (and its value: k moves
// past it) and gives "" or the usage error; nothing when it is another option.
std::optional<std::string> TakeTimeRangeOption(int argc, char** argv, int& k,
                                               TimeRangeOptions& options);
// Reads the range and the satellite (A or B, in either case) once every option is taken; the usage
// error, or nothing.
std::optional<std::string> TimeRangeUsageError(TimeRangeOptions& options, bool have_inputs);

// What the exports take from a range and a satellite.
struct RangedExports {
    RecordsInRange in_range;            // `records` also of the satellite alone
    std::int64_t other_satellites = 0;  // records in the range left out for their callsign
    std::size_t report_log_frame = 0;   // the log block of the first record taken
};

// After the load: selects the records in the range and of the satellite, shows the first of them
// (as the window shows record 1 after a load) with the satellite of the last OKRIS-A/B record in
// it, as if only those records had been read, and says on standard error what was taken and left
// out. Nothing for an unbounded range without a satellite: then every record is exported as
// before. Like the range, the satellite never limits what is received, recorded or forwarded.
std::optional<RangedExports> ApplyTimeRange(Session& session, const TimeRange& range,
                                            std::optional<RecordSatellite> satellite = {});

}  // namespace okris
