// The monotonic clock as a value: tests hand in one they move by hand.
#pragma once

#include <chrono>
#include <functional>

namespace okris {

// An empty one means std::chrono::steady_clock.
using SteadyClock = std::function<std::chrono::steady_clock::time_point()>;

}  // namespace okris
