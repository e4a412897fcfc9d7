/*
 * Waits until the last refresh plus the interval, rounded up to whole milliseconds so the wait
 * never ends early: 0.4 ms left gives 1 ms.
 */
#include "window_state/refresh_throttle.h"

namespace okris {

std::chrono::milliseconds RefreshThrottle::DelayAt(TimePoint now) const {
    const TimePoint due = last_ + interval_;
    return now >= due ? std::chrono::milliseconds(0)
                      : std::chrono::ceil<std::chrono::milliseconds>(due - now);
}

}  // namespace okris
