/*
 * Computes CRC-16/X.25 one byte per table lookup: reflected polynomial 0x8408, register starting
 * at 0xFFFF, result inverted. Also checks that the first two AX.25 addresses look like callsigns.
 */
#include "audio/frame_check.h"

#include <array>

namespace okris::audio {
namespace {

// Each entry is the register after shifting one byte through eight rounds of the reflected
// polynomial, so FrameCheck needs one lookup per byte.
constexpr std::array<std::uint16_t, 256> MakeTable() {
    std::array<std::uint16_t, 256> table{};
    for (unsigned byte = 0; byte < 256; ++byte) {
        unsigned crc = byte;
        for (int k = 0; k < 8; ++k) crc = (crc & 1U) ? (crc >> 1) ^ 0x8408U : crc >> 1;
        table[byte] = static_cast<std::uint16_t>(crc);
    }
    return table;
}

constexpr std::array<std::uint16_t, 256> kTable = MakeTable();

bool CallsignByte(std::uint8_t byte) {
    // Callsign characters are stored shifted left one bit, so a set low bit is never part of one.
    if (byte & 1U) return false;
    const auto c = static_cast<char>(byte >> 1);
    return c == ' ' || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

}  // namespace

std::uint16_t FrameCheck(std::span<const std::uint8_t> bytes) {
    unsigned crc = 0xFFFF;
    for (const std::uint8_t byte : bytes) crc = (crc >> 8) ^ kTable[(crc ^ byte) & 0xFFU];
    return static_cast<std::uint16_t>(crc ^ 0xFFFFU);
}

bool FrameCheckHolds(std::span<const std::uint8_t> with_check) {
    if (with_check.size() < 2) return false;
    const std::size_t size = with_check.size() - 2;
    const std::uint16_t check = FrameCheck(with_check.first(size));
    // The check sequence is stored low byte first.
    return with_check[size] == (check & 0xFFU) && with_check[size + 1] == (check >> 8);
}

bool AddressesPlausible(std::span<const std::uint8_t> frame) {
    // Two addresses of seven bytes each: six callsign bytes, then an SSID byte at index 6 or 13.
    if (frame.size() < 14) return false;
    for (std::size_t k = 0; k < 14; ++k) {
        if (k == 6 || k == 13) continue;  // SSID bytes
        if (!CallsignByte(frame[k])) return false;
    }
    // The destination's SSID byte never ends the address field.
    return (frame[6] & 1U) == 0;
}

}  // namespace okris::audio
