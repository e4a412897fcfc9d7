// The time axis: which label form and step each span gets, and the ticks and labels it draws.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "trend/time_axis_ticks.h"

namespace okris {
namespace {

using namespace std::chrono;

// Builds a UTC second from civil fields with the hour, minute and second defaulting to zero, so
// At(2019, 6, 1, 12, 0, 20) is twenty seconds past noon on 1 June 2019; being constexpr, it can
// fill the case tables below.
constexpr sys_seconds At(int y, unsigned mo, unsigned d, int h = 0, int mi = 0, int s = 0) {
    return sys_days{year{y} / month{mo} / day{d}} + hours{h} + minutes{mi} + seconds{s};
}

// One span and the plan expected for it. As the cases show, a plan pairs a label form with a step
// that is either a fixed duration with zero months, or a zero duration with a count of months.
struct SpanCase {
    const char* name;
    sys_seconds from;
    sys_seconds to;
    TimeTickPlan plan;
};

class TimeTickPlanTest : public testing::TestWithParam<SpanCase> {};

// PlanTimeTicks sees only the span's length, not where it starts, so two spans of equal length
// always get the same plan.
TEST_P(TimeTickPlanTest, PicksTheFormAndStep) {
    const auto& c = GetParam();
    EXPECT_EQ(PlanTimeTicks(c.to - c.from), c.plan);
}

// Whatever the span, the ticks are few, more than one, and a year is written on the axis.
TEST_P(TimeTickPlanTest, TicksAreFewAndOneCarriesTheYear) {
    const auto& c = GetParam();
    // Feeds the planned step back into TimeTicks, so this test checks that the plan and the tick
    // maker agree for each span in the table.
    const auto ticks = TimeTicks(c.from, c.to, PlanTimeTicks(c.to - c.from));
    EXPECT_GE(ticks.size(), 2u);
    EXPECT_LE(ticks.size(), 9u);
    // Stops the test here, because the EXPECT lines above go on after a failure and front() on an
    // empty vector would be undefined.
    ASSERT_FALSE(ticks.empty());
    // floor<days> rounds toward the past, so a first tick before 1970 still gets its own year
    // rather than the next one.
    const std::string year =
        std::to_string(static_cast<int>(year_month_day{floor<days>(ticks.front().time)}.year())) +
        "-";
    // rfind with a start position of 0 can only match at the very beginning, which makes this a
    // prefix test such as "2019-".
    EXPECT_EQ(ticks.front().label.rfind(year, 0), 0u) << ticks.front().label;
}

// Short aliases that keep each case on a few lines.
constexpr TickLabelForm kTimeOfDay = TickLabelForm::kTimeOfDay;
constexpr TickLabelForm kDayAndTime = TickLabelForm::kDayAndTime;
constexpr TickLabelForm kDate = TickLabelForm::kDate;
constexpr TickLabelForm kMonth = TickLabelForm::kMonth;

// Worked counts under the two-to-nine bound: ADay runs 06:00 to 06:00 in 3 h steps, giving nine
// ticks, exactly the most allowed. AMonth has five Mondays. TwoYearArchive has eight quarter
// starts. TwentyYears in 60-month steps gives 2000, 2005, 2010, 2015 and 2020. PassOfTwelveMinutes
// spans 12 min 4 s and still gets the 2-minute step. The lambda names each generated test after
// the case, so the names must be unique identifiers.
INSTANTIATE_TEST_SUITE_P(
    Spans, TimeTickPlanTest,
    testing::Values(
        SpanCase{"Seconds",
                 At(2019, 6, 1, 12),
                 At(2019, 6, 1, 12, 0, 20),
                 {kTimeOfDay, {seconds{5}, 0}}},
        SpanCase{"Minutes",
                 At(2019, 6, 1, 12, 3),
                 At(2019, 6, 1, 12, 13),
                 {kTimeOfDay, {minutes{2}, 0}}},
        SpanCase{"PassOfTwelveMinutes",
                 At(2019, 6, 1, 18, 42, 32),
                 At(2019, 6, 1, 18, 54, 36),
                 {kTimeOfDay, {minutes{2}, 0}}},
        SpanCase{"ADay", At(2019, 6, 1, 6), At(2019, 6, 2, 6), {kTimeOfDay, {hours{3}, 0}}},
        SpanCase{"DayAndAHalf", At(2019, 6, 1), At(2019, 6, 2, 12), {kDayAndTime, {hours{6}, 0}}},
        SpanCase{"FiveDays", At(2019, 6, 1), At(2019, 6, 6), {kDate, {days{1}, 0}}},
        SpanCase{"AMonth", At(2019, 6, 1), At(2019, 7, 1), {kDate, {weeks{1}, 0}}},
        SpanCase{"TwoYearArchive",
                 At(2018, 9, 26, 4, 33, 28),
                 At(2020, 9, 19, 12, 39, 44),
                 {kMonth, {seconds{0}, 3}}},
        SpanCase{"TwentyYears", At(2000, 1, 1), At(2020, 1, 1), {kMonth, {seconds{0}, 60}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Unlike SpanCase, the plan is given directly, and labels lists every expected label in order.
struct TicksCase {
    const char* name;
    sys_seconds from;
    sys_seconds to;
    TimeTickPlan plan;
    std::vector<std::string> labels;
};

class TimeTicksTest : public testing::TestWithParam<TicksCase> {};

TEST_P(TimeTicksTest, LabelsRoundTimes) {
    const auto& c = GetParam();
    std::vector<std::string> labels;
    for (const TimeTick& tick : TimeTicks(c.from, c.to, c.plan)) {
        // Both ends are inclusive: MonthStartingExactlyAtFrom has a tick at from, and
        // WeeksStartOnMonday has one at to.
        EXPECT_GE(tick.time, c.from);
        EXPECT_LE(tick.time, c.to);
        labels.push_back(tick.label);
    }
    // Comparing whole vectors also checks the tick count and order.
    EXPECT_EQ(labels, c.labels);
}

// The first tick carries the full date. Later ticks drop it until midnight, which brings the date
// back. Seconds appear only for steps under a minute. kDayAndTime writes the year only once. Weeks
// align to Mondays, so 1 June 2019, a Saturday, gives 3 June first. Quarters align to January, not
// to from. A month starting one second before from is skipped. An empty step, or to before from,
// gives no ticks.
INSTANTIATE_TEST_SUITE_P(
    Axes, TimeTicksTest,
    testing::Values(
        TicksCase{"DateAtTheFirstTickAndAtMidnight",
                  At(2019, 6, 1, 22, 10),
                  At(2019, 6, 2, 2),
                  {kTimeOfDay, {hours{1}, 0}},
                  {"2019-06-01 23:00", "2019-06-02 00:00", "01:00", "02:00"}},
        TicksCase{"SecondsWhenTheStepIsUnderAMinute",
                  At(2019, 6, 1, 12, 0, 3),
                  At(2019, 6, 1, 12, 0, 20),
                  {kTimeOfDay, {seconds{5}, 0}},
                  {"2019-06-01 12:00:05", "12:00:10", "12:00:15", "12:00:20"}},
        TicksCase{"DayAndTimeWritesTheYearOnce",
                  At(2019, 6, 1, 10),
                  At(2019, 6, 2, 20),
                  {kDayAndTime, {hours{6}, 0}},
                  {"2019-06-01 12:00", "06-01 18:00", "06-02 00:00", "06-02 06:00", "06-02 12:00",
                   "06-02 18:00"}},
        TicksCase{"WeeksStartOnMonday",
                  At(2019, 6, 1),
                  At(2019, 7, 1),
                  {kDate, {weeks{1}, 0}},
                  {"2019-06-03", "2019-06-10", "2019-06-17", "2019-06-24", "2019-07-01"}},
        TicksCase{"QuartersFromJanuary",
                  At(2018, 9, 26, 4, 33, 28),
                  At(2020, 9, 19, 12, 39, 44),
                  {kMonth, {seconds{0}, 3}},
                  {"2018-10", "2019-01", "2019-04", "2019-07", "2019-10", "2020-01", "2020-04",
                   "2020-07"}},
        TicksCase{"MonthStartingExactlyAtFrom",
                  At(2019, 1, 1),
                  At(2021, 6, 1),
                  {kMonth, {seconds{0}, 12}},
                  {"2019-01", "2020-01", "2021-01"}},
        TicksCase{"MonthJustAfterFromIsNotTheOneBefore",
                  At(2019, 1, 1, 0, 0, 1),
                  At(2019, 4, 1),
                  {kMonth, {seconds{0}, 1}},
                  {"2019-02", "2019-03", "2019-04"}},
        TicksCase{"Before1970",
                  At(1969, 12, 31, 22, 30),
                  At(1970, 1, 1, 1),
                  {kTimeOfDay, {hours{1}, 0}},
                  {"1969-12-31 23:00", "1970-01-01 00:00", "01:00"}},
        TicksCase{"NoStepNoTicks", At(2019, 6, 1), At(2019, 6, 2), {kDate, {}}, {}},
        TicksCase{"ToBeforeFrom", At(2019, 6, 2), At(2019, 6, 1), {kDate, {days{1}, 0}}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace okris
