#include "export/table_number.h"

#include <charconv>
#include <cmath>
#include <cstdint>

#include "model/display_forms.h"

namespace okris {
namespace {

// Below these magnitudes the exact decimal text has at most 15 significant digits, so rounding
// to 15 digits changes nothing: whole numbers below 10^15, and n/256 below 10^7 (7 digits before
// the point, at most 8 after it).
constexpr double kWholeLimit = 1e15;
constexpr double kDyadicLimit = 1e7;

void AppendUnsigned(std::string& out, std::uint64_t v) {
    char buf[24];
    out.append(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}

}  // namespace

void AppendTableNumber(std::string& out, double value, char separator) {
    const double magnitude = std::fabs(value);  // NaN fails every comparison below
    if (value == 0 && std::signbit(value)) {
        AppendGeneral(out, value, separator);  // "-0"
        return;
    }
    if (magnitude < kWholeLimit && value == std::trunc(value)) {
        if (value < 0) out.push_back('-');
        AppendUnsigned(out, static_cast<std::uint64_t>(magnitude));
        return;
    }
    const double in_256ths = magnitude * 256.0;  // exact: a power of two
    if (magnitude < kDyadicLimit && in_256ths == std::trunc(in_256ths)) {
        const auto n = static_cast<std::uint64_t>(in_256ths);
        if (value < 0) out.push_back('-');
        AppendUnsigned(out, n >> 8);
        out.push_back(separator);
        // (n mod 256) / 256 = (n mod 256) * 390625 / 10^8: eight digits, trailing zeros dropped.
        std::uint64_t fraction = (n & 255) * 390625;
        char digits[8];
        for (int k = 7; k >= 0; --k, fraction /= 10)
            digits[k] = static_cast<char>('0' + fraction % 10);
        int used = 8;
        while (digits[used - 1] == '0') --used;
        out.append(digits, static_cast<std::size_t>(used));
        return;
    }
    AppendGeneral(out, value, separator);
}

}  // namespace okris
