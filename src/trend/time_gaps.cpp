#include "trend/time_gaps.h"

#include <algorithm>
#include <cstdint>

namespace okris {
namespace {

constexpr double kGapFactor = 10;
// Reception times are whole seconds: beacons received within one second give pauses of zero,
// and a median of zero would make every following second a gap.
constexpr double kSmallestPause = 1;

// Pauses up to this many give their exact median. A million points in view give the median of
// this many pauses picked at random (a fixed sequence, so a view always draws the same gaps): the
// sample median lies within about 1.6 % of the pauses' ranks of the true median, which ten times
// the median cannot tell from it, and costs microseconds where sorting a million pauses would
// cost milliseconds on every redraw.
constexpr std::size_t kMedianSample = 4096;

// splitmix64: well-mixed indices that no regular rhythm of the beacons can fall in step with, as
// every k-th pause could.
std::uint64_t NextRandom(std::uint64_t& state) {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15u);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return z ^ (z >> 31);
}

double Median(std::vector<double>& values) {
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    if (values.size() % 2 == 1) return *middle;
    return (*middle + *std::max_element(values.begin(), middle)) / 2;
}

double MedianPause(std::span<const double> times) {
    const std::size_t count = times.size() - 1;
    std::vector<double> pauses;
    if (count <= kMedianSample) {
        pauses.reserve(count);
        for (std::size_t k = 1; k < times.size(); ++k) pauses.push_back(times[k] - times[k - 1]);
    } else {
        pauses.reserve(kMedianSample);
        std::uint64_t state = 0;
        for (std::size_t n = 0; n < kMedianSample; ++n) {
            const std::size_t k = 1 + static_cast<std::size_t>(NextRandom(state) % count);
            pauses.push_back(times[k] - times[k - 1]);
        }
    }
    return Median(pauses);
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
