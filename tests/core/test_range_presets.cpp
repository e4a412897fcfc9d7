// The Range dialog's quick choices: counted back from the newest reception time in the store.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "capture_test_support.h"
#include "model/utc_time_argument.h"
#include "trend/range_presets.h"

namespace okris {
namespace {

using std::chrono::sys_seconds;

// Parses an expected bound written as a full reception time; expected bounds in the cases below
// must be full times, because the parsed result is taken without a check.
sys_seconds Utc(std::string_view text) {
    return ParseReceptionTime(text).value();
}

// One store and one preset, paired with the range that preset should yield. The bounds are written
// as text and parsed only when the test runs.
struct PresetCase {
    std::string name;
    std::vector<std::string> times;  // reception time of records 1, 2, ...
    RangePreset preset;
    // Expected bounds, e.g. kLeapYear's newest time 2020-03-31 10:00:00 with LastDay gives from
    // 2020-03-30 10:00:01 and to 2020-03-31 10:00:01, one second after the newest.
    std::optional<std::string> from, to;  // nullopt: open
};

// gtest calls this to print a parameter in failure output, so a failing case shows its name rather
// than a raw dump of the struct.
void PrintTo(const PresetCase& c, std::ostream* os) {
    *os << c.name;
}

class PresetRanges : public ::testing::TestWithParam<PresetCase> {};

TEST_P(PresetRanges, EndWithTheNewestReceptionTime) {
    const PresetCase& c = GetParam();
    RecordStore store;
    // Records are appended in the listed order, so the newest time can sit anywhere in the store,
    // not only at the end.
    for (const std::string& time : c.times) AppendRecord(store, time);
    const TimeRange range = PresetRange(store, c.preset);
    // Turning the expected text into an optional lets an open bound (nullopt) compare directly
    // with the range's empty side.
    EXPECT_EQ(range.from, c.from ? std::optional(Utc(*c.from)) : std::nullopt);
    EXPECT_EQ(range.to, c.to ? std::optional(Utc(*c.to)) : std::nullopt);
}

// The newest is not the last record, and texts that are no full time do not count.
const std::vector<std::string> kLeapYear = {"2020-03-31 10:00:00", "2020-01-01 00:00:00", "",
                                            "2020-03-31 10:00", "2020-03-30 08:00:00"};
// The first record is the newest, so one month back from 15 July lands on 15 June.
const std::vector<std::string> kMidYear = {"2019-07-15 00:00:00", "2019-06-30 23:59:59"};

// The name lambda turns each case's name into the test name, so the names must be unique and
// usable as gtest identifiers.
INSTANTIATE_TEST_SUITE_P(
    Stores, PresetRanges,
    ::testing::Values(PresetCase{"Day", kLeapYear, RangePreset::LastDay, "2020-03-30 10:00:01",
                                 "2020-03-31 10:00:01"},
                      PresetCase{"Week", kLeapYear, RangePreset::LastWeek, "2020-03-24 10:00:01",
                                 "2020-03-31 10:00:01"},
                      // No 31 February: the month's last day, of a leap year.
                      PresetCase{"MonthToTheLastDayOfFebruary", kLeapYear, RangePreset::LastMonth,
                                 "2020-02-29 10:00:01", "2020-03-31 10:00:01"},
                      PresetCase{"MonthSameDate", kMidYear, RangePreset::LastMonth,
                                 "2019-06-15 00:00:01", "2019-07-15 00:00:01"},
                      PresetCase{"MonthOverTheYearEnd",
                                 {"2021-01-15 12:00:00"},
                                 RangePreset::LastMonth,
                                 "2020-12-15 12:00:01",
                                 "2021-01-15 12:00:01"},
                      // The end is one second after the newest: here the next month's midnight.
                      PresetCase{"MonthEndingAtMidnight",
                                 {"2021-01-31 23:59:59"},
                                 RangePreset::LastMonth,
                                 "2021-01-01 00:00:00",
                                 "2021-02-01 00:00:00"},
                      PresetCase{"AllIsUnbounded", kLeapYear, RangePreset::All, std::nullopt,
                                 std::nullopt},
                      PresetCase{"NoRecords", {}, RangePreset::LastDay, std::nullopt, std::nullopt},
                      PresetCase{"NoFullTime",
                                 {"", "2020-03-31", "31.03.2020 10:00:00"},
                                 RangePreset::LastWeek,
                                 std::nullopt,
                                 std::nullopt}),
    [](const ::testing::TestParamInfo<PresetCase>& info) { return info.param.name; });

// Checks the LastDay span at its edges, one second apart on either side of from = 2020-03-30
// 10:00:01.
TEST(PresetRanges, HoldTheNewestRecordAndNothingOlderThanTheSpan) {
    RecordStore store;
    for (const char* time : {"2020-03-30 10:00:00", "2020-03-30 10:00:01", "2020-03-31 10:00:00"})
        AppendRecord(store, time);
    const TimeRange day = PresetRange(store, RangePreset::LastDay);
    EXPECT_EQ(PlaceInRange(day, "2020-03-31 10:00:00"), RangePlace::kInside);
    // A record exactly at from is inside, so the lower bound counts as part of the range.
    EXPECT_EQ(PlaceInRange(day, "2020-03-30 10:00:01"), RangePlace::kInside);
    // One second older than from is outside, even though it is exactly 24 hours before the newest
    // record.
    EXPECT_EQ(PlaceInRange(day, "2020-03-30 10:00:00"), RangePlace::kOutside);
}

}  // namespace
}  // namespace okris
