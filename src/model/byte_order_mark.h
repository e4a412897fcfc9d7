// The UTF-8 byte-order mark that editors and spreadsheets saving "UTF-8" put before the text.
#pragma once

#include <string_view>

namespace okris {

inline constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// The text without a leading byte-order mark; kept, it would become part of the first line.
constexpr std::string_view WithoutByteOrderMark(std::string_view text) {
    if (text.starts_with(kUtf8ByteOrderMark)) text.remove_prefix(kUtf8ByteOrderMark.size());
    return text;
}

}  // namespace okris
