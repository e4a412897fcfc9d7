// The beacons the window benchmarks read: values that vary slowly, as over a pass.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "model/beacon_builder.h"
#include "readers/kiss_framing.h"

namespace okris::bench {

// KISS bytes of `count` beacons numbered from `first` (each with its own on-board time); with
// `time_frames`, a reception-time frame before every tenth beacon, as a capture file has them.
inline std::vector<std::uint8_t> VaryingBeacons(int first, int count, bool time_frames) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(static_cast<std::size_t>(count) * 300);
    BeaconContent content;
    for (int k = first; k < first + count; ++k) {
        if (time_frames && k % 10 == 0) {
            const std::string stamp =
                "\x09"
                "2018-09-26 20:" +
                std::to_string(10 + k / 10 % 50) + ":00";
            AppendKissFrame(bytes, std::vector<std::uint8_t>(stamp.begin(), stamp.end()));
        }
        content.pwr_time1 = ToBcd(18, 9, 26, 20, k / 60 % 60, k % 60);
        content.acb_time2 = ToBcd(18, 9, 26, 20, k / 60 % 60, k % 60);
        for (ChannelIndex i = 0; i < kChannelCount; ++i)
            content.raw[static_cast<std::size_t>(i)] =
                200 + i + static_cast<std::int64_t>(50 * std::sin(k * 0.01 + i));
        AppendKissFrame(bytes, BuildBeaconFrame(content));
    }
    return bytes;
}

}  // namespace okris::bench
