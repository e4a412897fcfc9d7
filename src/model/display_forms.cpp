/*
 * Turns doubles into the two display texts, with the decimal point swapped for the caller's
 * separator. The general form comes straight from std::to_chars with 15 significant digits. The
 * fixed form is built from the same 15 digits in scientific notation, then rounded by hand to
 * hundredths. The Append functions write into a caller's string and the Format functions wrap them
 * to return a new one; AppendFixed hands infinities and NaN to the general form.
 */
#include "model/display_forms.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace okris {
namespace {

void ReplaceDot(char* first, char* last, char separator) {
    for (char* p = first; p != last; ++p)
        if (*p == '.') *p = separator;
}

}  // namespace

char* WriteGeneral(char* out, double value, char separator) {
    auto [end, ec] =
        std::to_chars(out, out + kMaxGeneralChars, value, std::chars_format::general, 15);
    // On a failed conversion `out` itself is returned, so callers append nothing.
    if (ec != std::errc{}) return out;
    ReplaceDot(out, end, separator);
    return end;
}

void AppendGeneral(std::string& out, double value, char separator) {
    char buf[kMaxGeneralChars];
    out.append(buf, WriteGeneral(buf, value, separator));
}

std::string FormatGeneral(double value, char separator) {
    std::string out;
    AppendGeneral(out, value, separator);
    return out;
}

void AppendFixed(std::string& out, double value, char separator) {
    if (!std::isfinite(value)) {
        AppendGeneral(out, value, separator);
        return;
    }
    // The 15 significant digits d0..d14 with d0 at place 10^exponent.
    char buf[40];
    // Precision 14 in scientific form gives one digit before the point and 14 after, for 15
    // significant digits, e.g. "5.49850000000000e+01".
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 14);
    // On a failed conversion nothing is appended.
    if (ec != std::errc{}) return;
    const char* p = buf;
    const bool negative = *p == '-';
    if (negative) ++p;
    char digits[15];
    int n = 0;
    // Collects the mantissa digits, skipping the point, and stops at the 'e'.
    for (; p != end && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9' && n < 15) digits[n++] = *p;
    // to_chars writes no terminating NUL: the exponent must be read within [p + 1, end).
    int exponent = 0;
    if (p != end) {
        const char* e = p + 1;
        // from_chars for int accepts a leading '-' but not '+', so the '+' is stepped over.
        if (e != end && *e == '+') ++e;
        std::from_chars(e, end, exponent);
    }

    // Digits down to the hundredths place form |value| x 100; the next digit decides rounding.
    const int last_kept = exponent + 2;  // index of the hundredths digit
    std::string hundredths;
    for (int j = 0; j <= last_kept; ++j) hundredths.push_back(j < n ? digits[j] : '0');
    const int decider = last_kept + 1;
    const bool round_up = decider >= 0 && decider < n && digits[decider] >= '5';
    // The text is empty when the exponent is below -2, i.e. |value| < 0.01. round_up is already
    // settled by then: 0.005 has decider 0 and digit '5', so "0" becomes "1", which prints as
    // "0.01".
    if (hundredths.empty()) hundredths = "0";
    if (round_up) {
        int k = static_cast<int>(hundredths.size()) - 1;
        while (k >= 0 && hundredths[static_cast<std::size_t>(k)] == '9')
            hundredths[static_cast<std::size_t>(k--)] = '0';
        // A carry out of every digit adds a leading 1: 9.995 gives "999", which becomes "1000",
        // shown as 10.00.
        if (k < 0)
            hundredths = std::string(1, '1').append(hundredths);
        else
            ++hundredths[static_cast<std::size_t>(k)];
    }
    // Padding to three digits guarantees at least one whole digit before the two decimals.
    if (hundredths.size() < 3)
        hundredths = std::string(3 - hundredths.size(), '0').append(hundredths);
    std::size_t lead = 0;  // leading zeros of the whole part (keep one)
    while (lead + 3 < hundredths.size() && hundredths[lead] == '0') ++lead;
    // Values that round to zero, -0.0 among them, get no minus sign.
    const bool is_zero = hundredths.find_first_not_of('0') == std::string::npos;
    if (negative && !is_zero) out.push_back('-');
    out.append(hundredths, lead, hundredths.size() - 2 - lead);
    out.push_back(separator);
    out.append(hundredths, hundredths.size() - 2, 2);
}

std::string FormatFixed(double value, char separator) {
    std::string out;
    AppendFixed(out, value, separator);
    return out;
}

}  // namespace okris
