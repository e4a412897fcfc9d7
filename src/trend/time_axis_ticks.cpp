/*
 * Chooses a tick step and label form for a time span, then lists the tick times with their text.
 * PlanTimeTicks tries fixed steps from one second to two weeks, then month steps, and takes the
 * first that keeps the tick count within the limit. TimeTicks places ticks at round multiples of
 * that step, counted from the epoch, from a Monday, or in months since year 0. Each tick is
 * labelled with zero-padded UTC calendar fields.
 */
#include "trend/time_axis_ticks.h"

#include <array>
#include <cstddef>

namespace okris {
namespace {

using namespace std::chrono;

constexpr seconds kDay = days{1};
constexpr seconds kWeek = weeks{1};
// A month's length as the calendar averages it, for counting ticks only.
constexpr seconds kAverageMonth = duration_cast<seconds>(months{1});

constexpr std::array<seconds, 21> kSecondSteps{
    seconds{1}, seconds{2}, seconds{5},  seconds{10}, seconds{15}, seconds{30}, minutes{1},
    minutes{2}, minutes{5}, minutes{10}, minutes{15}, minutes{30}, hours{1},    hours{2},
    hours{3},   hours{6},   hours{12},   days{1},     days{2},     weeks{1},    weeks{2}};
constexpr std::array<int, 7> kMonthSteps{1, 2, 3, 6, 12, 24, 60};

// 1970-01-05 was a Monday: weeks count from there.
constexpr sys_seconds kMonday = sys_days{year{1970} / January / day{5}};

// Rounds the quotient toward negative infinity where / truncates toward zero: FloorDivide(-7, 2)
// is -4, not -3. Callers negate both ways to get a ceiling instead.
long long FloorDivide(long long a, long long b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

// Zero-padded decimal digits, as the labels write every field.
std::string Digits(long long value, int width) {
    std::string text = std::to_string(value);
    if (text.size() < static_cast<std::size_t>(width))
        text.insert(0, static_cast<std::size_t>(width) - text.size(), '0');
    return text;
}

// The plan's form picks the fields, and with_date asks for the full date ahead of the time. Only
// time-of-day labels with steps under a minute add seconds, as in 12:00:15.
std::string Label(sys_seconds time, const TimeTickPlan& plan, bool with_date) {
    const sys_days day = floor<days>(time);
    const year_month_day date{day};
    const hh_mm_ss clock{time - day};
    const std::string month_day = Digits(static_cast<unsigned>(date.month()), 2) + "-" +
                                  Digits(static_cast<unsigned>(date.day()), 2);
    const std::string year_month = Digits(static_cast<int>(date.year()), 4) + "-" +
                                   Digits(static_cast<unsigned>(date.month()), 2);
    const std::string full_date = year_month + "-" + Digits(static_cast<unsigned>(date.day()), 2);
    std::string hour_minute =
        Digits(clock.hours().count(), 2) + ":" + Digits(clock.minutes().count(), 2);
    switch (plan.form) {
        case TickLabelForm::kMonth:
            return year_month;
        case TickLabelForm::kDate:
            return full_date;
        case TickLabelForm::kDayAndTime:
            return (with_date ? full_date : month_day) + " " + hour_minute;
        case TickLabelForm::kTimeOfDay:
            break;
    }
    if (plan.step.seconds < minutes{1}) hour_minute += ":" + Digits(clock.seconds().count(), 2);
    return with_date ? full_date + " " + hour_minute : hour_minute;
}

std::vector<sys_seconds> SecondTicks(sys_seconds from, sys_seconds to, seconds step) {
    // Steps up to a day divide a day, so multiples from the epoch fall on round clock times.
    const sys_seconds origin = step >= kWeek ? kMonday : sys_seconds{};
    const long long n = step.count();
    // The ceiling of (from - origin) / step, times step, gives the first multiple at or after
    // from: with a 15 s step and from at 10:00:07, the first tick is 10:00:15.
    sys_seconds at = origin + seconds{-FloorDivide(-(from - origin).count(), n) * n};
    std::vector<sys_seconds> ticks;
    for (; at <= to; at += step) ticks.push_back(at);
    return ticks;
}

std::vector<sys_seconds> MonthTicks(sys_seconds from, sys_seconds to, int step) {
    const year_month_day first{floor<days>(from)};
    // Months since year 0 January; the first round one at or after `from`.
    long long count =
        static_cast<int>(first.year()) * 12LL + static_cast<unsigned>(first.month()) - 1;
    // A from later than midnight on the first of its month moves on to the next month, so no tick
    // lands before from.
    if (sys_seconds{sys_days{first.year() / first.month() / day{1}}} < from) ++count;
    // Rounded up to a multiple of step. Year times 12 is always a multiple of 3, so with step 3
    // and from in May (count remainder 4), the ticks start in July.
    count = -FloorDivide(-count, step) * step;
    std::vector<sys_seconds> ticks;
    for (;; count += step) {
        // Converts the month count back to a year and month; floor division keeps the month in 1
        // to 12 even for years before 0.
        const year_month_day start{
            year{static_cast<int>(FloorDivide(count, 12))},
            month{static_cast<unsigned>(count - FloorDivide(count, 12) * 12 + 1)}, day{1}};
        const sys_seconds at = sys_days{start};
        if (at > to) break;
        ticks.push_back(at);
    }
    return ticks;
}

}  // namespace

TimeTickPlan PlanTimeTicks(seconds span, int most_ticks) {
    // A limit of 0 or less counts as 1.
    const long long most = most_ticks > 0 ? most_ticks : 1;
    for (const seconds step : kSecondSteps) {
        // Skips steps that would give more than most intervals: for a one-hour span with most 10,
        // steps up to 5 minutes are skipped and 10 minutes is taken.
        if (span.count() > step.count() * most) continue;
        if (step >= kDay) return {TickLabelForm::kDate, {step, 0}};
        // Spans up to a day label times only; longer spans also carry the day.
        return {span <= kDay ? TickLabelForm::kTimeOfDay : TickLabelForm::kDayAndTime, {step, 0}};
    }
    // The average month length is used only to count ticks; the ticks themselves fall on month
    // starts.
    for (const int step : kMonthSteps)
        if (span.count() <= kAverageMonth.count() * step * most)
            return {TickLabelForm::kMonth, {seconds{0}, step}};
    // Centuries: let the months count on.
    const long long months_each = span.count() / (kAverageMonth.count() * most) + 1;
    // Beyond 60-month steps, the needed months are rounded up to whole decades of 120 months:
    // needing 150 months per tick gives 240.
    return {TickLabelForm::kMonth, {seconds{0}, static_cast<int>((months_each + 119) / 120 * 120)}};
}

std::vector<TimeTick> TimeTicks(sys_seconds from, sys_seconds to, const TimeTickPlan& plan) {
    std::vector<TimeTick> ticks;
    // An inverted span, or a plan without a positive step, gives no ticks.
    if (to < from || (plan.step.months <= 0 && plan.step.seconds <= seconds{0})) return ticks;
    const std::vector<sys_seconds> times = plan.step.months > 0
                                               ? MonthTicks(from, to, plan.step.months)
                                               : SecondTicks(from, to, plan.step.seconds);
    sys_days previous_day{};
    // For time-of-day labels, the date is shown again wherever a tick starts a new day, so
    // six-hour ticks from 18:00 show the date on the following 00:00.
    for (std::size_t k = 0; k < times.size(); ++k) {
        const sys_days day = floor<days>(times[k]);
        // Times of day need the date where the day changes; day and time only need the year once.
        ticks.push_back({times[k], Label(times[k], plan,
                                         k == 0 || (plan.form == TickLabelForm::kTimeOfDay &&
                                                    day != previous_day))});
        previous_day = day;
    }
    return ticks;
}

}  // namespace okris
