#include "model/byte_fields.h"

namespace okris {

double BytesToNumber(std::span<const std::uint8_t> cells, int first, int last, bool is_unsigned) {
    // cells[0] is cell 1
    auto cell = [&](int k) -> double { return cells[static_cast<std::size_t>(k - 1)]; };
    double result = cell(first);
    double weight = 1;
    for (int k = first + 1; k <= last; ++k) {
        weight *= 256;
        const double c = cell(k);
        if (k < last || is_unsigned || c <= 127)
            result += c * weight;
        else
            result += (c - 256) * weight;
    }
    return result;
}

namespace {
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

std::uint32_t ParseHexText(std::string_view text) {
    if (text.size() >= 2 && ((text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) ||
                             (text[0] == '&' && (text[1] == 'h' || text[1] == 'H'))))
        text.remove_prefix(2);
    std::uint32_t value = 0;
    for (char c : text) {
        const int d = HexDigit(c);
        if (d < 0) break;
        value = value * 16 + static_cast<std::uint32_t>(d);
    }
    return value;
}

std::string PadRight(std::string_view text, std::size_t width) {
    std::string out(text);
    if (out.size() < width) out.append(width - out.size(), ' ');
    return out;
}

}  // namespace okris
