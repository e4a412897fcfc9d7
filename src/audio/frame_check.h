// The AX.25 frame check sequence (CRC-16/X.25) and the shape every AX.25 frame has.
#pragma once

#include <cstdint>
#include <span>

namespace okris::audio {

std::uint16_t FrameCheck(std::span<const std::uint8_t> bytes);

// Whether `with_check` (a frame followed by its check sequence, low byte first) is intact.
bool FrameCheckHolds(std::span<const std::uint8_t> with_check);

// Whether the two leading addresses read as callsigns (letters, digits, spaces shifted left by
// one). Random bits that pass the CRC almost never do, so noise yields no frame.
bool AddressesPlausible(std::span<const std::uint8_t> frame);

inline constexpr int kMinFrameBytes = 15;    // without the check sequence
inline constexpr int kMaxFrameBytes = 4096;  // without the check sequence

}  // namespace okris::audio
