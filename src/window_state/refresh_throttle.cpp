#include "window_state/refresh_throttle.h"

#include <utility>

namespace okris {

RefreshThrottle::RefreshThrottle(std::chrono::milliseconds interval, SteadyClock clock)
    : interval_(interval), clock_(std::move(clock)) {}

std::chrono::milliseconds RefreshThrottle::ChangeDelay() const {
    const auto now = Now();
    if (!last_shown_) return std::chrono::milliseconds(0);
    const auto due = *last_shown_ + interval_;
    if (now >= due) return std::chrono::milliseconds(0);
    return std::chrono::ceil<std::chrono::milliseconds>(due - now);
}

void RefreshThrottle::Shown() {
    last_shown_ = Now();
}

std::chrono::steady_clock::time_point RefreshThrottle::Now() const {
    return clock_ ? clock_() : std::chrono::steady_clock::now();
}

}  // namespace okris
