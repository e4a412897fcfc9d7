// The Range dialog's quick choices, counted back from the newest record's reception time rather
// than from today: archives are old.
#pragma once

#include "model/record_store.h"
#include "model/time_range.h"

namespace okris {

enum class RangePreset { LastDay, LastWeek, LastMonth, All };

// All, and a store without any full reception time, give the unbounded range.
TimeRange PresetRange(const RecordStore& store, RangePreset preset);

}  // namespace okris
