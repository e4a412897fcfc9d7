#include "export/table_number.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>

#include "model/display_forms.h"

namespace okris {
namespace {

// Below these magnitudes the exact decimal text has at most 15 significant digits, so rounding
// to 15 digits changes nothing: whole numbers below 10^15, and n/256 below 10^7 (7 digits before
// the point, at most 8 after it).
constexpr double kWholeLimit = 1e15;
constexpr double kDyadicLimit = 1e7;

char* WriteUnsigned(char* out, std::uint64_t v) {
    return std::to_chars(out, out + 20, v).ptr;
}

}  // namespace

char* WriteTableNumber(char* out, double value, char separator) {
    const double magnitude = std::fabs(value);  // NaN fails every comparison below
    if (value == 0 && std::signbit(value)) return WriteGeneral(out, value, separator);  // "-0"
    if (magnitude < kWholeLimit && value == std::trunc(value)) {
        if (value < 0) *out++ = '-';
        return WriteUnsigned(out, static_cast<std::uint64_t>(magnitude));
    }
    const double in_256ths = magnitude * 256.0;  // exact: a power of two
    if (magnitude < kDyadicLimit && in_256ths == std::trunc(in_256ths)) {
        const auto n = static_cast<std::uint64_t>(in_256ths);
        if (value < 0) *out++ = '-';
        out = WriteUnsigned(out, n >> 8);
        *out++ = separator;
        // (n mod 256) / 256 = (n mod 256) * 390625 / 10^8: eight digits, trailing zeros dropped.
        std::uint64_t fraction = (n & 255) * 390625;
        char digits[8];
        for (int k = 7; k >= 0; --k, fraction /= 10)
            digits[k] = static_cast<char>('0' + fraction % 10);
        int used = 8;
        while (digits[used - 1] == '0') --used;
        std::memcpy(out, digits, static_cast<std::size_t>(used));
        return out + used;
    }
    return WriteGeneral(out, value, separator);
}

TableNumberTexts::TableNumberTexts(std::size_t columns, char separator)
    : slots_(columns << kSlotBits), separator_(separator) {
    // Every slot starts as the text of +0, so a lookup needs no "empty" test.
    Slot zero{};
    zero.length = static_cast<std::uint8_t>(WriteTableNumber(zero.text.data(), 0.0, separator) -
                                            zero.text.data());
    zero.bits = std::bit_cast<std::uint64_t>(0.0);
    std::fill(slots_.begin(), slots_.end(), zero);
}

char* TableNumberTexts::Write(char* out, std::size_t column, double value) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    const std::size_t hash =
        static_cast<std::size_t>((bits * 0x9E3779B97F4A7C15u) >> (64 - kSlotBits));
    Slot& slot = slots_[(column << kSlotBits) | hash];
    if (slot.bits != bits) {
        slot.bits = bits;
        slot.length = static_cast<std::uint8_t>(
            WriteTableNumber(slot.text.data(), value, separator_) - slot.text.data());
    }
    // The whole slot is copied: a fixed size is one move, and the row has room for it.
    std::memcpy(out, slot.text.data(), kMaxTableNumberChars);
    return out + slot.length;
}

}  // namespace okris
