// A page of a SatNOGS DB download that failed for a passing reason (no answer, 5xx) is asked for
// again after one, two, four... request intervals: the pace is the server's unit.
#pragma once

#include <chrono>

#include "retry/backoff.h"

namespace okris {

constexpr Backoff SatnogsDownloadBackoff(std::chrono::milliseconds request_interval) {
    // 2^20 intervals: far beyond the few retries a download makes.
    return Backoff{request_interval, 2, request_interval * (1 << 20)};
}

}  // namespace okris
