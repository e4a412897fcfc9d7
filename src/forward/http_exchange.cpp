/*
 * Reads HTTP replies: case-insensitive header lookup and the Retry-After header turned into a
 * wait. RetryAfter takes either delay-seconds or an HTTP date and caps the wait at 366 days. For
 * dates, HttpDate picks the form by whether a comma is present, Pieces splits the text, and
 * DateAndClock checks the month name, the clock and the calendar date.
 */
#include "forward/http_exchange.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>

#include "text/ascii_text.h"

namespace okris {
namespace {

// The whole text must parse. "08" gives 8, while "8a", "" and "-1" give nothing (from_chars
// accepts the minus sign, so value < 0 rejects it).
std::optional<int> Number(std::string_view text) {
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value < 0)
        return std::nullopt;
    return value;
}

// Case-insensitive and 1-based: "nov" gives 11.
std::optional<unsigned> MonthNumber(std::string_view name) {
    constexpr std::array<std::string_view, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    for (std::size_t k = 0; k < kMonths.size(); ++k)
        if (SameIgnoringAsciiCase(name, kMonths[k])) return static_cast<unsigned>(k + 1);
    return std::nullopt;
}

// Splits at blanks (and the "-" of RFC 850 dates), dropping empty pieces.
std::vector<std::string_view> Pieces(std::string_view text, std::string_view separators) {
    // For "Nov  6" with " ": "Nov" is taken, the second blank gives end 0 and is skipped, then "6"
    // is taken at npos.
    std::vector<std::string_view> pieces;
    while (!text.empty()) {
        const auto end = text.find_first_of(separators);
        if (end != 0) pieces.push_back(text.substr(0, end));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return pieces;
}

std::optional<std::chrono::sys_seconds> DateAndClock(int year, std::string_view month_name, int day,
                                                     std::string_view clock) {
    const auto month = MonthNumber(month_name);
    const auto parts = Pieces(clock, ":");
    if (!month || parts.size() != 3) return std::nullopt;
    const auto hour = Number(parts[0]), minute = Number(parts[1]), second = Number(parts[2]);
    // A second of 60 lets a leap second through; it is added as 60 seconds, rolling into the next
    // minute.
    if (!hour || !minute || !second || *hour > 23 || *minute > 59 || *second > 60)
        return std::nullopt;
    const std::chrono::year_month_day date{std::chrono::year{year}, std::chrono::month{*month},
                                           std::chrono::day{static_cast<unsigned>(day)}};
    // Rejects impossible dates such as 30 Feb.
    if (!date.ok()) return std::nullopt;
    return std::chrono::sys_days{date} + std::chrono::hours{*hour} + std::chrono::minutes{*minute} +
           std::chrono::seconds{*second};
}

// The three forms RFC 9110 makes a recipient accept:
//   "Sun, 06 Nov 1994 08:49:37 GMT", "Sunday, 06-Nov-94 08:49:37 GMT", "Sun Nov  6 08:49:37 1994".
std::optional<std::chrono::sys_seconds> HttpDate(std::string_view text) {
    // A comma marks the RFC 1123 or RFC 850 form; the weekday before it is ignored.
    const auto comma = text.find(',');
    if (comma != std::string_view::npos) {
        // "06 Nov 1994 08:49:37 GMT" and "06-Nov-94 08:49:37 GMT" both split into day, month,
        // year, clock, "GMT".
        const auto parts = Pieces(text.substr(comma + 1), " -");
        if (parts.size() != 5 || parts[4] != "GMT") return std::nullopt;
        const auto day = Number(parts[0]);
        auto year = Number(parts[2]);
        if (!day || !year) return std::nullopt;
        // RFC 850's two-digit year, read as the 1970s to the 2060s.
        if (parts[2].size() == 2) *year += *year < 70 ? 2000 : 1900;
        return DateAndClock(*year, parts[1], *day, parts[3]);
    }
    // The asctime form "Sun Nov  6 08:49:37 1994" has day at 2 and year at 4, with no zone; it is
    // read as UTC.
    const auto parts = Pieces(text, " ");
    if (parts.size() != 5) return std::nullopt;
    const auto day = Number(parts[2]), year = Number(parts[4]);
    if (!day || !year) return std::nullopt;
    return DateAndClock(*year, parts[1], *day, parts[3]);
}

}  // namespace

// First match wins; a missing header and an empty value both give "".
std::string HttpReply::Header(std::string_view name) const {
    for (const auto& [key, value] : headers)
        if (SameIgnoringAsciiCase(key, name)) return value;
    return {};
}

// Nothing when the header is absent, blank or unreadable, so the caller can use its own delay.
std::optional<std::chrono::seconds> RetryAfter(const HttpReply& reply,
                                               std::chrono::system_clock::time_point now) {
    // A longer wait than this is no sensible one: a year says the same.
    constexpr std::chrono::seconds kLongest{366LL * 86400};
    const std::string header = reply.Header("Retry-After");
    const std::string_view value = TrimBlanks(header);
    if (value.empty()) return std::nullopt;
    // Delay-seconds: "120" gives 120 s; an overflowing or over-long value gives the one-year cap.
    if (std::ranges::all_of(value, [](char c) { return c >= '0' && c <= '9'; })) {
        long long seconds = 0;
        const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), seconds);
        if (ec == std::errc::result_out_of_range || seconds > kLongest.count()) return kLongest;
        return std::chrono::seconds{seconds};
    }
    const auto date = HttpDate(value);
    if (!date) return std::nullopt;
    // In whole seconds first: the clock's nanoseconds reach only the years 1677 to 2262.
    const auto whole_now = std::chrono::floor<std::chrono::seconds>(now);
    // A date already past means retry now.
    if (*date <= whole_now) return std::chrono::seconds{0};
    if (*date - whole_now > kLongest) return kLongest;
    // Rounds the fractional wait up: a date of 12:00:10 with now at 12:00:00.3 leaves 9.7 s, which
    // gives 10 s.
    return std::chrono::ceil<std::chrono::seconds>(*date - now);
}

}  // namespace okris
