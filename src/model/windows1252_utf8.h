// The core keeps captions and units as Windows-1252 bytes; the status line and what servers read
// are UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace okris {

// `text` (Windows-1252) as UTF-8. The five bytes the code page leaves undefined become their C1
// controls, as the window shows them.
std::string Utf8FromWindows1252(std::string_view text);
// One code point (below 0x110000) onto `out` as UTF-8.
void AppendUtf8(std::string& out, char32_t code);

}  // namespace okris
