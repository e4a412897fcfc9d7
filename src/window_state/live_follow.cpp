/*
 * Keeps the record count the view last followed to, and reports the old count whenever a different
 * one arrives.
 */
#include "window_state/live_follow.h"

#include <utility>

namespace okris {

std::optional<std::int64_t> LiveFollow::Arrived(std::int64_t record_count) {
    if (record_count == shown_) return std::nullopt;
    return std::exchange(shown_, record_count);
}

}  // namespace okris
