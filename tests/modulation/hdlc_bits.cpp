/*
 * Builds HDLC bit streams for AX.25 frames. FrameCheck computes the CRC-16/X.25 of a frame, and
 * HdlcBits appends that CRC low byte first, sends every byte least significant bit first with bit
 * stuffing, and surrounds it with unstuffed flags. The output has one 0 or 1 per vector element.
 */
#include "hdlc_bits.h"

namespace okris::modulation {
namespace {

// 0x7E, least significant bit first.
constexpr std::uint8_t kFlagBits[8] = {0, 1, 1, 1, 1, 1, 1, 0};
// Flags are appended without stuffing, so their six 1s stay together.
void AppendFlags(std::vector<std::uint8_t>& bits, int count) {
    for (int k = 0; k < count; ++k)
        bits.insert(bits.end(), std::begin(kFlagBits), std::end(kFlagBits));
}

}  // namespace

// The reflected form of CRC-16/X.25: initial value 0xFFFF, polynomial 0x8408 shifted right bit by
// bit, final complement.
std::uint16_t FrameCheck(std::span<const std::uint8_t> frame) {
    std::uint16_t crc = 0xFFFF;
    for (const std::uint8_t byte : frame) {
        crc ^= byte;
        for (int k = 0; k < 8; ++k)
            crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0x8408)
                            : static_cast<std::uint16_t>(crc >> 1);
    }
    return static_cast<std::uint16_t>(crc ^ 0xFFFF);
}

std::vector<std::uint8_t> HdlcBits(std::span<const std::uint8_t> frame, int flags_before,
                                   int flags_after) {
    std::vector<std::uint8_t> bits;
    AppendFlags(bits, flags_before);
    std::vector<std::uint8_t> body(frame.begin(), frame.end());
    const std::uint16_t check = FrameCheck(frame);
    body.push_back(static_cast<std::uint8_t>(check & 0xFF));
    body.push_back(static_cast<std::uint8_t>(check >> 8));
    // The count of 1s carries across byte boundaries and resets after each stuffed 0. 0xFF
    // followed by 0x01 is sent as 1 1 1 1 1 0 1 1 1 1 0 ...
    int ones = 0;
    for (const std::uint8_t byte : body) {
        for (int k = 0; k < 8; ++k) {
            const std::uint8_t bit = (byte >> k) & 1;
            bits.push_back(bit);
            ones = bit ? ones + 1 : 0;
            if (ones == 5) {  // six 1s in a row only ever start a flag
                bits.push_back(0);
                ones = 0;
            }
        }
    }
    AppendFlags(bits, flags_after);
    return bits;
}

}  // namespace okris::modulation
