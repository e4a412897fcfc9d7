// How often a view that follows a stream of news is redrawn: a lone change shows at once, a burst
// at most once per interval. The live view and the forwarding indicator both follow it.
#pragma once

#include <chrono>

namespace okris {

class RefreshThrottle {
  public:
    using TimePoint = std::chrono::steady_clock::time_point;

    explicit RefreshThrottle(std::chrono::milliseconds interval) : interval_(interval) {}

    // News came at `now`: how long to wait before the refresh (0: at once).
    std::chrono::milliseconds DelayAt(TimePoint now) const;
    // The view was refreshed at `now`.
    void Refreshed(TimePoint now) { last_ = now; }

  private:
    std::chrono::milliseconds interval_;
    TimePoint last_{};
};

}  // namespace okris
