#include "forward/retry_delay.h"

#include <algorithm>

namespace okris {

std::chrono::milliseconds RetryDelay::After(int attempts,
                                            std::optional<std::chrono::seconds> retry_after) {
    // Doubling by steps stops at the cap, so no count of attempts overflows.
    std::chrono::milliseconds full = kFirstRetryDelay;
    for (int n = 1; n < attempts && full < kLongestRetryDelay; ++n) full *= 2;
    full = std::min(full, kLongestRetryDelay);
    std::uniform_int_distribution<std::chrono::milliseconds::rep> draw(full.count() / 2,
                                                                       full.count());
    const std::chrono::milliseconds delay{draw(random_)};
    if (retry_after && *retry_after > delay) return *retry_after;
    return delay;
}

}  // namespace okris
