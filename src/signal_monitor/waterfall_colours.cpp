/*
 * Picks the dB span a waterfall's colours cover. Every kept row is copied into one flat list. The
 * loudest value sets the top, and a low percentile less a small margin sets the bottom. The bottom
 * is never under kPowerFloorDb, and the span is never narrower than kLeastColourSpanDb.
 */
#include "signal_monitor/waterfall_colours.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace okris {

namespace {

constexpr double kFloorPercentile = 0.2;
constexpr double kBelowFloorDb = 3.0;  // keeps most of the noise off the darkest colour

}  // namespace

DbRange WaterfallColourRange(const Waterfall& waterfall) {
    std::vector<float> values;
    values.reserve(static_cast<std::size_t>(waterfall.Rows()) *
                   static_cast<std::size_t>(waterfall.Bins()));
    for (int i = 0; i < waterfall.Rows(); ++i) {
        const auto row = waterfall.Row(i);
        values.insert(values.end(), row.begin(), row.end());
    }
    if (values.empty()) return {kPowerFloorDb, kPowerFloorDb + kLeastColourSpanDb};
    const double loudest = *std::max_element(values.begin(), values.end());
    // With 11 values the floor is the value of rank 2 (0.2 x 10). The loudest value is read before
    // nth_element reorders the list around that rank.
    const auto floor_at =
        values.begin() +
        static_cast<std::ptrdiff_t>(kFloorPercentile * static_cast<double>(values.size() - 1));
    std::nth_element(values.begin(), floor_at, values.end());
    const double low = std::max(static_cast<double>(kPowerFloorDb), *floor_at - kBelowFloorDb);
    return {low, std::max(loudest, low + kLeastColourSpanDb)};
}

}  // namespace okris
