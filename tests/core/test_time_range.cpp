// --from/--to: which argument pairs make which range, and which records' reception times fall in
// it.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "model/record_store.h"
#include "model/time_range.h"

namespace okris {
namespace {

using namespace std::chrono;

// The same civil-to-UTC helper, used here for the expected range bounds.
constexpr sys_seconds At(int y, unsigned mo, unsigned d, int h = 0, int mi = 0, int s = 0) {
    return sys_days{year{y} / month{mo} / day{d}} + hours{h} + minutes{mi} + seconds{s};
}

// A missing from or to stands for an option that was not given. range is compared only when error
// is kNone, so failing cases leave it empty.
struct ArgumentsCase {
    const char* name;
    std::optional<std::string> from;
    std::optional<std::string> to;
    TimeRange range;
    TimeRangeError error;
};

class TimeRangeArgumentsTest : public testing::TestWithParam<ArgumentsCase> {};

TEST_P(TimeRangeArgumentsTest, ReadsTheRangeOrNamesTheFault) {
    const auto& c = GetParam();
    // The range and the error come back together in one result.
    const TimeRangeArguments read = ParseTimeRangeArguments(c.from, c.to);
    EXPECT_EQ(read.error, c.error);
    if (c.error == TimeRangeError::kNone) {
        EXPECT_EQ(read.range, c.range);
    }
}

// A date alone reads as its midnight. A time needs a T and may end in Z. Any offset is refused, as
// is the blank-separated reception form. Empty text counts as a bad value, not as an absent one.
// When both values are bad, from is the one reported. to must come strictly after from: one second
// apart is the smallest accepted range, while the same day or a reversed pair is kEmpty.
INSTANTIATE_TEST_SUITE_P(
    Pairs, TimeRangeArgumentsTest,
    testing::Values(
        ArgumentsCase{"Neither", std::nullopt, std::nullopt, {}, TimeRangeError::kNone},
        ArgumentsCase{"FromOnly",
                      "2019-06-01",
                      std::nullopt,
                      {At(2019, 6, 1), std::nullopt},
                      TimeRangeError::kNone},
        ArgumentsCase{"ToOnly",
                      std::nullopt,
                      "2019-06-01T12:00:00Z",
                      {std::nullopt, At(2019, 6, 1, 12)},
                      TimeRangeError::kNone},
        ArgumentsCase{"Both",
                      "2019-06-01",
                      "2019-06-02T00:00:01",
                      {At(2019, 6, 1), At(2019, 6, 2, 0, 0, 1)},
                      TimeRangeError::kNone},
        ArgumentsCase{"OneSecond",
                      "2019-06-01T12:00:00",
                      "2019-06-01T12:00:01",
                      {At(2019, 6, 1, 12), At(2019, 6, 1, 12, 0, 1)},
                      TimeRangeError::kNone},
        ArgumentsCase{"FromWithOffset",
                      "2019-06-01T12:00:00+02:00",
                      std::nullopt,
                      {},
                      TimeRangeError::kBadFrom},
        ArgumentsCase{
            "ToInReceptionForm", std::nullopt, "2019-06-01 12:00:00", {}, TimeRangeError::kBadTo},
        ArgumentsCase{"EmptyFromText", "", "2019-06-01", {}, TimeRangeError::kBadFrom},
        ArgumentsCase{"BadFromNamedBeforeBadTo", "x", "y", {}, TimeRangeError::kBadFrom},
        ArgumentsCase{"SameDayIsEmpty", "2019-06-01", "2019-06-01", {}, TimeRangeError::kEmpty},
        ArgumentsCase{"Reversed", "2019-06-02", "2019-06-01", {}, TimeRangeError::kEmpty}),
    [](const auto& info) { return std::string(info.param.name); });

// reception_time is the raw text stored with a record, which may not be a time at all.
struct PlaceCase {
    const char* name;
    TimeRange range;
    std::string reception_time;
    RangePlace place;
};

class PlaceInRangeTest : public testing::TestWithParam<PlaceCase> {};

TEST_P(PlaceInRangeTest, PlacesTheRecord) {
    EXPECT_EQ(PlaceInRange(GetParam().range, GetParam().reception_time), GetParam().place);
}

// June 2019 as `--from 2019-06-01 --to 2019-07-01` gives it.
const TimeRange kJune{At(2019, 6, 1), At(2019, 7, 1)};

// The range is half-open: from is in and to is out. Only a full "YYYY-MM-DD HH:MM:SS" text is
// placed; anything else is kNoFullTime, even with one side open. An open side admits the extremes
// of year 0 and year 9999. Only a range with neither bound takes untimed records.
INSTANTIATE_TEST_SUITE_P(
    Records, PlaceInRangeTest,
    testing::Values(
        PlaceCase{"FirstSecondIsIn", kJune, "2019-06-01 00:00:00", RangePlace::kInside},
        PlaceCase{"LastSecondIsIn", kJune, "2019-06-30 23:59:59", RangePlace::kInside},
        PlaceCase{"SecondBeforeIsOut", kJune, "2019-05-31 23:59:59", RangePlace::kOutside},
        PlaceCase{"ToIsExclusive", kJune, "2019-07-01 00:00:00", RangePlace::kOutside},
        PlaceCase{"YearsLater", kJune, "2020-06-15 12:00:00", RangePlace::kOutside},
        PlaceCase{"DateOnlyIsNoFullTime", kJune, "2019-06-15", RangePlace::kNoFullTime},
        PlaceCase{"NoTimeAtAll", kJune, "", RangePlace::kNoFullTime},
        PlaceCase{"AnotherKindOfText", kJune, "CALLSIGN-PASS-00001", RangePlace::kNoFullTime},
        PlaceCase{"OpenFromTakesTheOldest", TimeRange{std::nullopt, At(2019, 6, 1)},
                  "0000-01-01 00:00:00", RangePlace::kInside},
        PlaceCase{"OpenToTakesTheNewest", TimeRange{At(2019, 6, 1), std::nullopt},
                  "9999-12-31 23:59:59", RangePlace::kInside},
        PlaceCase{"OpenFromStillNeedsATime", TimeRange{std::nullopt, At(2019, 6, 1)}, "2019-05-01",
                  RangePlace::kNoFullTime},
        // Without --from/--to nothing is left out, timed or not.
        PlaceCase{"UnboundedTakesUntimed", TimeRange{}, "", RangePlace::kInside},
        PlaceCase{"UnboundedTakesTimed", TimeRange{}, "2019-06-15 12:00:00", RangePlace::kInside}),
    [](const auto& info) { return std::string(info.param.name); });

// Store record numbers start at 1 in append order. Traced: records 1, 4 and 7 lie in June. Records
// 3 (31 May) and 6 (1 July, the exclusive end) are outside. Records 2 (empty) and 5 (date only)
// have no full time.
TEST(SelectRecordsInRangeTest, TakesRecordsInStoreOrderAndCountsTheRest) {
    RecordStore store;
    // Every record gets the same empty cells, so only its reception time decides where it falls.
    const FrameCells cells{};
    for (const char* time :
         {"2019-06-30 23:59:59", "", "2019-05-31 23:59:59", "2019-06-01 00:00:00", "2019-06-15",
          "2019-07-01 00:00:00", "2019-06-02 10:00:00"})
        store.Append(time, BeaconCells(cells));
    const RecordsInRange june = SelectRecordsInRange(store, kJune);
    EXPECT_EQ(june.records, (std::vector<std::int64_t>{1, 4, 7}));
    EXPECT_EQ(june.outside, 2);
    EXPECT_EQ(june.without_time, 2);

    // Without bounds all seven records come back and none is counted as outside or untimed.
    const RecordsInRange all = SelectRecordsInRange(store, TimeRange{});
    EXPECT_EQ(all.records, (std::vector<std::int64_t>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(all.outside + all.without_time, 0);
}

}  // namespace
}  // namespace okris
