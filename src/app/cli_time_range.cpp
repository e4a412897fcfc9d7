#include "app/cli_time_range.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "model/beacon_decoder.h"
#include "model/record_browser.h"
#include "model/utc_time_argument.h"

namespace okris {
namespace {

constexpr std::string_view kForms =
    "a UTC date (2019-06-01) or date and time (2019-06-01T12:00:00Z)";

std::string CallsignOf(BeaconCells cells) {
    FrameCells frame{};
    const auto beacon = cells.All();
    std::copy(beacon.begin(), beacon.end(), frame.begin() + kBeaconFirstCell);
    return DecodeCallsign(frame);
}

// The satellite line of the window after reading only these records: the last OKRIS-A/B one.
std::string SatelliteIdentification(const RecordStore& store,
                                    const std::vector<std::int64_t>& records) {
    for (auto n = records.rbegin(); n != records.rend(); ++n) {
        const std::string callsign = CallsignOf(store.Cells(*n));
        if (IsOkrisCallsign(callsign)) return callsign + std::string(SatelliteSuffix(callsign));
    }
    return {};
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
    for (std::string_view option : {"--from", "--to"}) {
        if (arg == option || (arg.starts_with(option) && arg.substr(option.size(), 1) == "=")) {
            target = option == "--from" ? &options.from : &options.to;
            name = option;
        }
    }
    if (!target) return std::nullopt;
    // A second value would silently narrow or widen what the first one asked for.
    if (*target) return std::string(name) + " given twice";
    if (arg.size() > name.size()) {
        *target = std::string(arg.substr(name.size() + 1));
    } else {
        if (k + 1 >= argc) return std::string(name) + " needs a DATE";
        *target = argv[++k];
    }
    return "";
}

std::optional<std::string> TimeRangeUsageError(TimeRangeOptions& options, bool have_inputs) {
    if (!options.from && !options.to) return std::nullopt;
    if (!have_inputs) return "--from and --to limit the table and report of FILE or --kiss input";
    const TimeRangeArguments read = ParseTimeRangeArguments(options.from, options.to);
    switch (read.error) {
        case TimeRangeError::kNone:
            options.range = read.range;
            return std::nullopt;
        case TimeRangeError::kBadFrom:
            return "--from '" + *options.from + "' is not " + std::string(kForms);
        case TimeRangeError::kBadTo:
            return "--to '" + *options.to + "' is not " + std::string(kForms);
        case TimeRangeError::kEmpty:
            break;
    }
    return "--to " + *options.to + " is not after --from " + *options.from +
           ": the range holds no time (--to itself is left out)";
}

std::optional<RangedExports> ApplyTimeRange(Session& session, const TimeRange& range) {
    if (!range.Bounded()) return std::nullopt;
    RangedExports exports;
    exports.in_range = SelectRecordsInRange(session.store, range);
    const std::vector<std::int64_t>& records = exports.in_range.records;
    // Past the last record the value boxes show an empty record, as after reading no beacon.
    const std::int64_t shown = records.empty() ? session.store.RecordCount() + 1 : records.front();
    ShowRecord(session, shown);
    session.display.satellite_identification = SatelliteIdentification(session.store, records);
    // okris-cli reads into one fresh store, so log frame k is record k + 1.
    exports.report_log_frame = static_cast<std::size_t>(shown - 1);

    std::fprintf(stderr,
                 "okris-cli: records %s: %zu of %lld in the table and report; %lld outside the "
                 "range, %lld without a full reception date and time left out\n",
                 RangeText(range).c_str(), records.size(),
                 static_cast<long long>(session.store.RecordCount()),
                 static_cast<long long>(exports.in_range.outside),
                 static_cast<long long>(exports.in_range.without_time));
    if (records.empty())
        std::fputs(
            "okris-cli: no record lies in the range: the table has its header alone and the "
            "report an empty record\n",
            stderr);
    return exports;
}

}  // namespace okris
