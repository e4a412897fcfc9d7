// HDLC framing of AX.25 frames as both 9600 baud G3RUH and 1200 baud AFSK radios send them:
// flags, the frame and its CRC-16/X.25 check least significant bit first, bit stuffing. The line
// coding (NRZI, scrambler) belongs to the modulators.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace okris::modulation {

// The AX.25 frame check sequence (CRC-16/X.25), sent low byte first after the frame.
std::uint16_t FrameCheck(std::span<const std::uint8_t> frame);

// The bits of one HDLC frame in sending order: `flags_before` flags, the frame and its check
// sequence least significant bit first with a 0 stuffed after every five 1s, `flags_after` flags.
std::vector<std::uint8_t> HdlcBits(std::span<const std::uint8_t> frame, int flags_before,
                                   int flags_after);

}  // namespace okris::modulation
