// The beacons the window benchmarks read: values that vary slowly, as over a pass, or, for the
// worst case, random over each field's whole range.
#pragma once

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "model/beacon_builder.h"
#include "readers/kiss_framing.h"

namespace okris::bench {

// KISS bytes of `count` beacons numbered from `first` (each with its own on-board time, its raw
// fields set by `fill(k, content.raw)`); with `time_frames`, a reception-time frame before every
// tenth beacon, as a capture file has them.
template <typename Fill>
std::vector<std::uint8_t> Beacons(int first, int count, bool time_frames, Fill fill) {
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
        fill(k, content.raw);
        AppendKissFrame(bytes, BuildBeaconFrame(content));
    }
    return bytes;
}

inline std::vector<std::uint8_t> VaryingBeacons(int first, int count, bool time_frames) {
    return Beacons(first, count, time_frames, [](int k, auto& raw) {
        for (ChannelIndex i = 0; i < kChannelCount; ++i)
            raw[static_cast<std::size_t>(i)] =
                200 + i + static_cast<std::int64_t>(50 * std::sin(k * 0.01 + i));
    });
}

// Every raw field uniform over its width's whole range (Int16 fields signed): no two neighbours
// alike, nothing for a chart's or a table's caches to reuse. The same `seed` gives the same bytes.
inline std::vector<std::uint8_t> RandomBeacons(int first, int count, bool time_frames,
                                               std::uint64_t seed) {
    std::mt19937_64 random(seed);
    return Beacons(first, count, time_frames, [&random](int, auto& raw) {
        for (ChannelIndex i = 0; i < kChannelCount; ++i) {
            const std::uint64_t bits = random();
            std::int64_t& field = raw[static_cast<std::size_t>(i)];
            switch (ChannelAt(i).field.width) {
                case FieldWidth::UInt8:
                    field = static_cast<std::int64_t>(bits & 0xFF);
                    break;
                case FieldWidth::Int16:
                    field = static_cast<std::int16_t>(bits & 0xFFFF);
                    break;
                case FieldWidth::UInt32:
                    field = static_cast<std::int64_t>(bits & 0xFFFFFFFF);
                    break;
            }
        }
    });
}

}  // namespace okris::bench
