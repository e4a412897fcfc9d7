// The frames of a capture a test wrote, reception-time frames left out.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/capture_test_support.h"
#include "model/beacon_decoder.h"
#include "readers/kiss_reader.h"

namespace okris::test_support {

using Bytes = std::vector<std::uint8_t>;

// The whole file is split into KISS frames. A frame's first byte tells timestamp frames apart from
// data frames, and capture order is kept.
inline std::vector<Bytes> DataFramesOf(const std::string& capture_path) {
    const std::string bytes = ReadFile(capture_path);
    std::vector<Bytes> frames;
    for (Bytes& frame : SplitKissFrames(
             std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size())))
        if (frame[0] != kTimestampFrameType) frames.push_back(std::move(frame));
    return frames;
}

// Length alone decides. The size is cast to signed to compare with kMinBeaconFrameLength.
inline bool IsBeacon(const Bytes& frame) {
    return static_cast<std::int64_t>(frame.size()) >= kMinBeaconFrameLength;
}

inline std::vector<Bytes> BeaconsOf(const std::string& capture_path) {
    std::vector<Bytes> beacons;
    for (Bytes& frame : DataFramesOf(capture_path))
        if (IsBeacon(frame)) beacons.push_back(std::move(frame));
    return beacons;
}

}  // namespace okris::test_support
