// Whole texts and files compared with a readable failure: the first differing line and column
// and that line from both sides, instead of two texts of several kilobytes.
//
//     EXPECT_PRED_FORMAT2(SameText, ReadFile(path), golden);
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>

namespace okris::test_support {

// Where two texts first differ: 1-based line and column (in bytes), 0-based byte offset.
struct TextPosition {
    std::size_t line = 1, column = 1, offset = 0;
};

inline TextPosition FirstDifference(std::string_view a, std::string_view b) {
    const auto [in_a, in_b] = std::ranges::mismatch(a, b);
    TextPosition at;
    at.offset = static_cast<std::size_t>(in_a - a.begin());
    const std::string_view before = a.substr(0, at.offset);
    at.line = 1 + static_cast<std::size_t>(std::ranges::count(before, '\n'));
    const std::size_t line_start =
        before.rfind('\n') == std::string_view::npos ? 0 : before.rfind('\n') + 1;
    at.column = at.offset - line_start + 1;
    return at;
}

// Up to 120 bytes of the line around `at` (C-escaped), or <end of text> past the end.
inline std::string LineExcerpt(std::string_view text, const TextPosition& at) {
    if (at.offset >= text.size()) return "<end of text>";
    const std::size_t line_start = at.offset - (at.column - 1);
    const std::size_t line_end = std::min(text.find('\n', line_start), text.size());
    const std::size_t from = std::max(line_start, at.offset >= 60 ? at.offset - 60 : 0);
    const std::size_t to = std::min(line_end, from + 120);
    std::string out = from > line_start ? "..." : "";
    out += '"';
    for (const char c : text.substr(from, to - from)) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '\r') {
            out += "\\r";
        } else if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20 || u >= 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", u);
            out += hex;
        } else {
            out += c;
        }
    }
    out += '"';
    if (to < line_end) out += "...";
    return out;
}

inline testing::AssertionResult SameText(const char* actual_expr, const char* expected_expr,
                                         std::string_view actual, std::string_view expected) {
    if (actual == expected) return testing::AssertionSuccess();
    const TextPosition at = FirstDifference(actual, expected);
    return testing::AssertionFailure()
           << actual_expr << " differs from " << expected_expr << " at line " << at.line
           << ", column " << at.column << " (byte " << at.offset << "; sizes " << actual.size()
           << " and " << expected.size() << ")\n"
           << "  actual:   " << LineExcerpt(actual, at) << "\n"
           << "  expected: " << LineExcerpt(expected, at);
}

}  // namespace okris::test_support
