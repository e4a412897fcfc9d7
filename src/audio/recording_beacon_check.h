// The demodulator's repair check for OKRIS recordings: a frame that only a repair made whole is
// believed when it has a beacon's length and the source callsign of OKRIS-A or OKRIS-B.
#pragma once

#include <cstdint>
#include <span>

namespace okris::audio {

bool IsKnownBeacon(std::span<const std::uint8_t> ax25_frame);

// An AX.25 frame (no KISS type byte) of a beacon's length.
bool HasBeaconLength(std::span<const std::uint8_t> ax25_frame);

}  // namespace okris::audio
