// A view refreshed as its data changes: a lone change shows at once, a burst at most once per
// interval, so that a stream of changes cannot keep the window busy redrawing.
#pragma once

#include <chrono>
#include <optional>

#include "readers/load_progress.h"

namespace okris {

class RefreshThrottle {
  public:
    // An empty clock means std::chrono::steady_clock.
    RefreshThrottle(std::chrono::milliseconds interval, SteadyClock clock = {});

    // How long a change made now waits to be shown: zero (show it now) when the last refresh is
    // an interval or more ago or there was none yet, else until an interval after it, rounded up.
    std::chrono::milliseconds ChangeDelay() const;
    // The view was refreshed now.
    void Shown();

    std::chrono::milliseconds Interval() const { return interval_; }

  private:
    std::chrono::steady_clock::time_point Now() const;

    std::chrono::milliseconds interval_;
    SteadyClock clock_;
    std::optional<std::chrono::steady_clock::time_point> last_shown_;
};

}  // namespace okris
