/*
 * Draws a jittered backoff delay for this attempt count, then returns the server's Retry-After
 * instead when that is longer.
 */
#include "forward/retry_delay.h"

namespace okris {

std::chrono::milliseconds RetryDelay::After(int attempts,
                                            std::optional<std::chrono::seconds> retry_after) {
    const std::chrono::milliseconds delay = kForwardBackoff.Drawn(attempts, random_);
    if (retry_after && *retry_after > delay) return *retry_after;
    return delay;
}

}  // namespace okris
