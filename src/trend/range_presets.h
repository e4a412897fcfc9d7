// The Range dialog's quick choices, counted back from the newest record's reception time rather
// than from today: archives are old.
#pragma once

#include <chrono>
#include <optional>

#include "model/record_store.h"
#include "model/time_range.h"

namespace okris {

enum class RangePreset { LastDay, LastWeek, LastMonth, All };

// The newest full reception time among the store's records (not necessarily the last record's:
// files are read in any order); none without one.
std::optional<std::chrono::sys_seconds> NewestReceptionTime(const RecordStore& store);

// The span that ends with the newest full reception time (included: `to` is one second after it)
// and reaches back from `to` a day (86,400 s), a week (7 days) or a calendar month: the same date
// and time one month earlier, on the month's last day when it has no such date (31 March -> 28 or
// 29 February), so a month is 28 to 31 days as the calendar has it. All, and a store without any
// full reception time, give the unbounded range.
TimeRange PresetRange(const RecordStore& store, RangePreset preset);

}  // namespace okris
