/*
 * Converts Windows-1252 text to UTF-8 one byte at a time. Bytes 0x80 to 0x9F go through the table,
 * and every other byte is its own code point.
 */
#include "model/windows1252_utf8.h"

namespace okris {
void AppendUtf8(std::string& out, char32_t code) {
    // Example: code 0x20AC takes three bytes, E2 82 AC, and 0xE9 takes two, C3 A9.
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (code >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (code >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

std::string Utf8FromWindows1252(std::string_view text) {
    std::string out;
    // The reservation covers all-ASCII input; higher bytes make the output longer.
    out.reserve(text.size());
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        AppendUtf8(
            out, b >= 0x80 && b < 0xA0 ? char32_t{kWindows1252HighCodes[b - 0x80u]} : char32_t{b});
    }
    return out;
}

}  // namespace okris
