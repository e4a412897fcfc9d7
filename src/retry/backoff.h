// How long to wait before trying again after failures in a row: `first` after the first,
// `factor` times longer after each further one, never longer than `longest`. With `jitter`, each
// delay is drawn between (1 - jitter) and all of that, so that clients failing together do not
// all come back at the same instant.
#pragma once

#include <algorithm>
#include <chrono>
#include <random>

namespace okris {

struct Backoff {
    std::chrono::milliseconds first{1000};
    int factor = 2;
    std::chrono::milliseconds longest{1000};
    double jitter = 0;  // 0.5: between half and all of the delay

    // The delay after `failures` failed attempts (1 for the first; none counts as the first),
    // before any jitter.
    constexpr std::chrono::milliseconds Full(int failures) const {
        // Growing by steps stops at the cap, so no count of failures overflows.
        std::chrono::milliseconds full = first;
        for (int n = 1; n < failures && full < longest; ++n) full *= factor;
        return std::min(full, longest);
    }

    // Full(failures), drawn within the jitter.
    std::chrono::milliseconds Drawn(int failures, std::mt19937_64& random) const {
        const std::chrono::milliseconds full = Full(failures);
        if (jitter <= 0) return full;
        using Rep = std::chrono::milliseconds::rep;
        const auto lowest = static_cast<Rep>(static_cast<double>(full.count()) * (1 - jitter));
        return std::chrono::milliseconds{
            std::uniform_int_distribution<Rep>(lowest, full.count())(random)};
    }
};

}  // namespace okris
