// How long a beacon waits after its n-th failed attempt: 1 s doubling up to 10 min, each delay
// drawn between half and all of that (jitter), so a restarted server is not hit by every station
// and every row at the same instant.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <random>

#include "retry/backoff.h"

namespace okris {

inline constexpr std::chrono::milliseconds kFirstRetryDelay{1000};
inline constexpr std::chrono::milliseconds kLongestRetryDelay{600000};
inline constexpr Backoff kForwardBackoff{kFirstRetryDelay, 2, kLongestRetryDelay, 0.5};

class RetryDelay {
  public:
    explicit RetryDelay(std::uint64_t seed = std::random_device{}()) : random_(seed) {}
    // The delay after `attempts` failed attempts (1 for the first failure). A Retry-After from
    // the server, when given and longer, wins.
    std::chrono::milliseconds After(int attempts,
                                    std::optional<std::chrono::seconds> retry_after = {});

  private:
    std::mt19937_64 random_;
};

}  // namespace okris
