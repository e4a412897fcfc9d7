#include "trend/time_gaps.h"

#include <algorithm>

namespace okris {
namespace {

constexpr double kGapFactor = 10;
// Reception times are whole seconds: beacons received within one second give pauses of zero,
// and a median of zero would make every following second a gap.
constexpr double kSmallestPause = 1;

double MedianPause(std::span<const double> times) {
    std::vector<double> pauses;
    pauses.reserve(times.size() - 1);
    for (std::size_t k = 1; k < times.size(); ++k) pauses.push_back(times[k] - times[k - 1]);
    const auto middle = pauses.begin() + static_cast<std::ptrdiff_t>(pauses.size() / 2);
    std::nth_element(pauses.begin(), middle, pauses.end());
    if (pauses.size() % 2 == 1) return *middle;
    return (*middle + *std::max_element(pauses.begin(), middle)) / 2;
}

}  // namespace

std::vector<std::size_t> GapsAfter(std::span<const double> times) {
    std::vector<std::size_t> gaps;
    if (times.size() < 3) return gaps;  // one pause is its own median
    const double limit = kGapFactor * std::max(MedianPause(times), kSmallestPause);
    for (std::size_t k = 1; k < times.size(); ++k)
        if (times[k] - times[k - 1] > limit) gaps.push_back(k - 1);
    return gaps;
}

}  // namespace okris
