/*
 * Turns a quick-range choice into a time span that ends one second after the newest parsed
 * reception time in the store. Every preset except All scans all records' capture times through
 * NewestReceptionTime. The month preset steps back on whole calendar days and keeps the time of
 * day.
 */
#include "trend/range_presets.h"

#include "model/utc_time_argument.h"

namespace okris {
namespace {

using std::chrono::sys_seconds;

// Splits the time into its day and its time of day, steps the date back one calendar month, then
// adds the time of day back, so 31 March 14:05 becomes the last day of February at 14:05.
sys_seconds OneMonthBefore(sys_seconds time) {
    const auto day = std::chrono::floor<std::chrono::days>(time);
    const std::chrono::year_month_day date{day};
    std::chrono::year_month_day earlier = date - std::chrono::months{1};
    if (!earlier.ok())  // 31 March: no 31 February
        earlier = std::chrono::year_month_day{
            std::chrono::year_month_day_last{earlier.year(), earlier.month() / std::chrono::last}};
    return sys_seconds{std::chrono::sys_days{earlier}} + (time - day);
}

}  // namespace

std::optional<sys_seconds> NewestReceptionTime(const RecordStore& store) {
    std::optional<sys_seconds> newest;
    const std::int64_t count = store.RecordCount();
    // Records are numbered 1 to RecordCount. Capture times that do not parse are skipped, and the
    // strict comparison keeps the first of equal times.
    for (std::int64_t n = 1; n <= count; ++n) {
        const std::optional<sys_seconds> time = ParseReceptionTime(store.CaptureTime(n));
        if (time && (!newest || *time > *newest)) newest = time;
    }
    return newest;
}

TimeRange PresetRange(const RecordStore& store, RangePreset preset) {
    if (preset == RangePreset::All) return {};
    const std::optional<sys_seconds> newest = NewestReceptionTime(store);
    if (!newest) return {};
    // One second past the newest time, so the newest record falls inside the span: with newest
    // 12:00:00, LastDay starts at 12:00:01 the day before.
    const sys_seconds to = *newest + std::chrono::seconds{1};
    switch (preset) {
        case RangePreset::LastDay:
            return {to - std::chrono::days{1}, to};
        case RangePreset::LastWeek:
            return {to - std::chrono::weeks{1}, to};
        case RangePreset::LastMonth:
            return {OneMonthBefore(to), to};
        // Returned before the store is scanned; listed only so the switch names every enumerator.
        case RangePreset::All:
            break;
    }
    return {};
}

}  // namespace okris
