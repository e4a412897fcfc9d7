/*
 * Handles --from, --to and --satellite. TakeTimeRangeOption collects their raw strings while the
 * arguments are scanned. TimeRangeUsageError checks and converts them into options.satellite and
 * options.range once all arguments are known. After reading, ApplyTimeRange narrows the session's
 * records to the range and satellite. It also picks the record the value boxes show and the
 * satellite line, and prints the counts kept and left out on standard error.
 */
#include "app/cli_time_range.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "model/beacon_decoder.h"
#include "model/record_browser.h"
#include "model/record_satellite.h"
#include "model/utc_time_argument.h"

namespace okris {
namespace {

constexpr std::string_view kForms =
    "a UTC date (2019-06-01) or date and time (2019-06-01T12:00:00Z)";

// The satellite line of the window after reading only these records: the last OKRIS-A/B one.
std::string SatelliteIdentification(const RecordStore& store,
                                    const std::vector<std::int64_t>& records) {
    // The records are walked from the last one backwards, so the callsign returned is the last
    // OKRIS one. Records with other callsigns are skipped.
    for (auto n = records.rbegin(); n != records.rend(); ++n) {
        const std::string callsign = CallsignOf(store.Cells(*n));
        if (IsOkrisCallsign(callsign)) return callsign + std::string(SatelliteSuffix(callsign));
    }
    return {};
}

std::string SatelliteText(std::optional<RecordSatellite> satellite) {
    return satellite ? " of " + std::string(RecordSatelliteName(*satellite)) : "";
}

std::string RangeText(const TimeRange& range) {
    if (range.from && range.to)
        return "from " + UtcIsoText(*range.from) + " to before " + UtcIsoText(*range.to);
    if (range.from) return "from " + UtcIsoText(*range.from) + " on";
    return "before " + UtcIsoText(*range.to);
}

}  // namespace

std::optional<std::string> TakeTimeRangeOption(int argc, char** argv, int& k,
                                               TimeRangeOptions& options) {
    const std::string_view arg = argv[k];
    std::optional<std::string>* target = nullptr;
    std::string_view name;
    // Both the "--from DATE" and "--from=DATE" forms match. The "=" check keeps an argument such
    // as "--fromage" from being taken as --from.
    for (std::string_view option : {"--from", "--to", "--satellite"}) {
        if (arg == option || (arg.starts_with(option) && arg.substr(option.size(), 1) == "=")) {
            target = option == "--from" ? &options.from
                     : option == "--to" ? &options.to
                                        : &options.satellite_argument;
            name = option;
        }
    }
    if (!target) return std::nullopt;
    // A second value would silently narrow or widen what the first one asked for.
    if (*target) return std::string(name) + " given twice";
    // An argument longer than the option name is the "=" form, and its value starts after the "=".
    // "--to=" gives an empty value, which the parse of the range then rejects. The empty return
    // means the option was taken without error.
    if (arg.size() > name.size()) {
        *target = std::string(arg.substr(name.size() + 1));
    } else {
        if (k + 1 >= argc)
            return std::string(name) + (name == "--satellite" ? " needs A or B" : " needs a DATE");
        *target = argv[++k];
    }
    return "";
}

std::optional<std::string> TimeRangeUsageError(TimeRangeOptions& options, bool have_inputs) {
    // The letter is checked in either case before the inputs are, so a bad letter is reported even
    // when there is no input.
    if (options.satellite_argument) {
        const std::string& value = *options.satellite_argument;
        if (value == "A" || value == "a")
            options.satellite = RecordSatellite::OkrisA;
        else if (value == "B" || value == "b")
            options.satellite = RecordSatellite::OkrisB;
        else
            return "--satellite '" + value + "' is neither A (OKRIS-A) nor B (OKRIS-B)";
        if (!have_inputs) return "--satellite limits the table and report of FILE or --kiss input";
    }
    if (!options.from && !options.to) return std::nullopt;
    if (!have_inputs) return "--from and --to limit the table and report of FILE or --kiss input";
    // Only --from and --to are parsed together here, so an order problem between them can be
    // detected.
    const TimeRangeArguments read = ParseTimeRangeArguments(options.from, options.to);
    switch (read.error) {
        case TimeRangeError::kNone:
            options.range = read.range;
            return std::nullopt;
        case TimeRangeError::kBadFrom:
            return "--from '" + *options.from + "' is not " + std::string(kForms);
        case TimeRangeError::kBadTo:
            return "--to '" + *options.to + "' is not " + std::string(kForms);
        // The range is empty when --to is not after --from. Because --to itself is excluded,
        // "--from 2019-06-01 --to 2019-06-01" is empty too.
        case TimeRangeError::kEmpty:
            break;
    }
    return "--to " + *options.to + " is not after --from " + *options.from +
           ": the range holds no time (--to itself is left out)";
}

std::optional<RangedExports> ApplyTimeRange(Session& session, const TimeRange& range,
                                            std::optional<RecordSatellite> satellite) {
    // With neither a bounded range nor a satellite there is nothing to narrow, and the caller
    // keeps the unranged exports.
    if (!range.Bounded() && !satellite) return std::nullopt;
    RangedExports exports;
    exports.in_range = SelectRecordsInRange(session.store, range);
    std::vector<std::int64_t>& records = exports.in_range.records;
    if (satellite) {
        // Records of other satellites are counted before they are erased, for the message below.
        const auto other = [&](std::int64_t n) {
            return RecordSatelliteOf(session.store.Cells(n)) != *satellite;
        };
        exports.other_satellites =
            static_cast<std::int64_t>(std::count_if(records.begin(), records.end(), other));
        std::erase_if(records, other);
    }
    // Past the last record the value boxes show an empty record, as after reading no beacon.
    const std::int64_t shown = records.empty() ? session.store.RecordCount() + 1 : records.front();
    ShowRecord(session, shown);
    session.display.satellite_identification = SatelliteIdentification(session.store, records);
    // okris-cli reads into one fresh store, so log frame k is record k + 1.
    exports.report_log_frame = static_cast<std::size_t>(shown - 1);

    std::string left_out;
    // The left-out text names the outside and untimed counts only for a bounded range, and the
    // other-callsign count only when a satellite is chosen. A comma joins the two parts when both
    // apply.
    if (range.Bounded())
        left_out = std::to_string(exports.in_range.outside) + " outside the range, " +
                   std::to_string(exports.in_range.without_time) +
                   " without a full reception date and time" + (satellite ? ", " : "");
    if (satellite) left_out += std::to_string(exports.other_satellites) + " of other callsigns";
    const std::string taken = range.Bounded() ? " " + RangeText(range) : "";
    std::fprintf(stderr,
                 "okris-cli: records%s%s: %zu of %lld in the table and report; %s left out\n",
                 SatelliteText(satellite).c_str(), taken.c_str(), records.size(),
                 static_cast<long long>(session.store.RecordCount()), left_out.c_str());
    if (records.empty())
        std::fprintf(stderr,
                     "okris-cli: no record%s lies in the range: the table has its header alone "
                     "and the report an empty record\n",
                     SatelliteText(satellite).c_str());
    return exports;
}

}  // namespace okris
