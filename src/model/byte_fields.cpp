/*
 * Turns short hex texts into numbers for readers and exports.
 */
#include "model/byte_fields.h"

namespace okris {

namespace {
// Maps one character to its value 0 to 15, or to -1 for anything else; either letter case is
// accepted.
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
        // Parsing stops at the first non-hex character: "0x1F" gives 31 and "3Z" gives 3.
        if (d < 0) break;
        value = value * 16 + static_cast<std::uint32_t>(d);
    }
    return value;
}

}  // namespace okris
