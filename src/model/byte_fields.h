// Number fields read from frame cells, and the small text routines shared by readers and exports.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace okris {

inline constexpr std::size_t kFrameCells = 513;  // FrameBuffer cells 0..512
using FrameCells = std::array<std::uint8_t, kFrameCells>;

// Big-endian two's-complement 16 bits at cells offset, offset+1 (of FrameCells or any view that
// indexes bytes by cell number).
template <typename Cells>
constexpr std::int16_t ReadInt16BE(const Cells& cells, int offset) {
    const auto i = static_cast<std::size_t>(offset);
    return static_cast<std::int16_t>(
        static_cast<std::uint16_t>((std::uint32_t{cells[i]} << 8) | cells[i + 1]));
}

// Big-endian unsigned 32 bits: the whole range 0..4294967295.
template <typename Cells>
constexpr std::uint32_t ReadUInt32BE(const Cells& cells, int offset) {
    const auto i = static_cast<std::size_t>(offset);
    return (std::uint32_t{cells[i]} << 24) | (std::uint32_t{cells[i + 1]} << 16) |
           (std::uint32_t{cells[i + 2]} << 8) | std::uint32_t{cells[i + 3]};
}

// Two upper-case hex digits.
constexpr std::array<char, 2> HexByte2(std::uint8_t b) {
    constexpr char kDigits[] = "0123456789ABCDEF";
    return {kDigits[b >> 4], kDigits[b & 0x0F]};
}
inline void AppendHexByte2(std::string& out, std::uint8_t b) {
    const auto h = HexByte2(b);
    out.append(h.data(), 2);
}

// Value of a short hex text: optional "0x"/"&H" prefix, digits up to the first non-digit, none
// gives 0. The value wraps at 32 bits; callers pass one or two digits.
std::uint32_t ParseHexText(std::string_view text);

}  // namespace okris
