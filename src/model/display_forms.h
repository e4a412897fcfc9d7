// The two forms in which values are shown and exported.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "model/channel_catalogue.h"

namespace okris {

// Two decimals ("0.00"): the value's 15-significant-digit decimal text rounded half away from
// zero, so 54.985 (really 54.98499...) shows 54.99 as users expect; never "-0.00".
std::string FormatFixed(double value, char separator);

// Shortest text with at most 15 significant digits, exponent for extreme magnitudes (%.15g).
std::string FormatGeneral(double value, char separator);

// Appends without allocating a temporary; the exports call this in their inner loop.
void AppendGeneral(std::string& out, double value, char separator);
// The general form at `out`, which has room for kMaxGeneralChars; returns the text's end.
inline constexpr std::size_t kMaxGeneralChars = 23;  // "-1.23456789012345e-308"
char* WriteGeneral(char* out, double value, char separator);
void AppendFixed(std::string& out, double value, char separator);

inline std::string FormatValue(ChannelIndex i, double value, char separator) {
    return DisplayFormOf(i) == DisplayForm::Fixed ? FormatFixed(value, separator)
                                                  : FormatGeneral(value, separator);
}

}  // namespace okris
