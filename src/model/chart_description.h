// The chart as a plain description computed from the store; the window only renders it.
#pragma once

#include <cstdint>

namespace okris {

struct ChartDescription {
    // Raised whenever the description changes, so a view redraws only when needed.
    std::uint64_t revision = 0;
};

}  // namespace okris
