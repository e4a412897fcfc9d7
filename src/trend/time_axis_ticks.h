// Tick marks and label forms of a time axis (UTC), chosen by the span shown: time of day within a
// day, day and time over days, dates over months, months over years. A date is always on the
// axis: the first label and the first label of each new day carry it where the form lacks it.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace okris {

enum class TickLabelForm { kTimeOfDay, kDayAndTime, kDate, kMonth };

// A step of whole seconds, or of calendar months when `months` is set (months differ in length).
struct TickStep {
    std::chrono::seconds seconds{0};
    int months = 0;
    friend bool operator==(const TickStep&, const TickStep&) = default;
};

struct TimeTickPlan {
    TickLabelForm form = TickLabelForm::kTimeOfDay;
    TickStep step;
    friend bool operator==(const TimeTickPlan&, const TimeTickPlan&) = default;
};

// The smallest round step giving at most `most_ticks` ticks over `span`, and its label form.
TimeTickPlan PlanTimeTicks(std::chrono::seconds span, int most_ticks = 8);

struct TimeTick {
    std::chrono::sys_seconds time;
    std::string label;
    friend bool operator==(const TimeTick&, const TimeTick&) = default;
};

// Ticks at round times (multiples of the step from midnight, Monday for weeks, January for
// months) within [from, to], labelled.
std::vector<TimeTick> TimeTicks(std::chrono::sys_seconds from, std::chrono::sys_seconds to,
                                const TimeTickPlan& plan);

}  // namespace okris
