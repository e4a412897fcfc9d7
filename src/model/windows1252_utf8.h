// The core keeps captions and units as Windows-1252 bytes; the status line and what servers read
// are UTF-8.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace okris {

// Code points of bytes 0x80..0x9F; from 0xA0 on, Windows-1252 is Latin-1 and its bytes are their
// code points. The five bytes the code page leaves undefined map to their C1 controls.
inline constexpr std::array<char16_t, 32> kWindows1252HighCodes = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// `text` (Windows-1252) as UTF-8. The five bytes the code page leaves undefined become their C1
// controls, as the window shows them.
std::string Utf8FromWindows1252(std::string_view text);
// One code point (below 0x110000) onto `out` as UTF-8.
void AppendUtf8(std::string& out, char32_t code);

}  // namespace okris
