// Where a time series pauses: the chart lifts its pen there, so passes show as separate strokes
// instead of a line drawn across hours without a beacon.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace okris {

// Times in seconds, ascending, as they are in view. The indices k after which a gap lies: the
// pause from times[k] to times[k + 1] is more than ten times the median pause in view (above 4096
// pauses, the median of 4096 picked at random by a fixed sequence: same view, same gaps).
std::vector<std::size_t> GapsAfter(std::span<const double> times);

}  // namespace okris
