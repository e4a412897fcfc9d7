#include "audio/recording_beacon_check.h"

#include <algorithm>

#include "model/beacon_decoder.h"

namespace okris::audio {

bool HasBeaconLength(std::span<const std::uint8_t> ax25_frame) {
    // The beacon length counts the KISS type byte a capture puts before the frame.
    return static_cast<std::int64_t>(ax25_frame.size()) + 1 >= kMinBeaconFrameLength;
}

bool IsKnownBeacon(std::span<const std::uint8_t> ax25_frame) {
    if (!HasBeaconLength(ax25_frame)) return false;
    // The cells as the reader fills them from a capture, the type byte in cell 0.
    FrameCells cells{};
    const std::size_t copied = std::min(ax25_frame.size(), cells.size() - 1);
    std::copy_n(ax25_frame.begin(), copied, cells.begin() + 1);
    return IsOkrisCallsign(DecodeCallsign(cells));
}

}  // namespace okris::audio
