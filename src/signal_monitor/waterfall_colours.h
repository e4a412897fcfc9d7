// Which dB values a waterfall's colours span: from just under its noise floor (a low percentile of
// everything shown) to its loudest value, at least 40 dB, so that the modem's tones stand out at
// any receiver volume while the level meter tells the volume itself.
#pragma once

#include "signal_monitor/waterfall.h"

namespace okris {

struct DbRange {
    double low = 0;
    double high = 0;
    friend bool operator==(const DbRange&, const DbRange&) = default;
};

inline constexpr double kLeastColourSpanDb = 40.0;

// An empty waterfall gives the span above kPowerFloorDb.
DbRange WaterfallColourRange(const Waterfall& waterfall);

}  // namespace okris
