/*
 * Parses fixed-width UTC date and date-time texts with strict digit, separator and calendar
 * checks, and writes times back as fixed-width text. ParseDateAndClock serves both the user's T
 * form and the stored space form. The ISO and file-name writers both start from ReceptionTimeText.
 */
#include "model/utc_time_argument.h"

#include <cstddef>

namespace okris {
namespace {

using std::chrono::sys_days;
using std::chrono::sys_seconds;

// `count` decimal digits at `at`, nothing else.
std::optional<int> Digits(std::string_view text, std::size_t at, std::size_t count) {
    // A text too short fails before any digit is read; signs and blanks are not digits, so "+1"
    // fails.
    if (at + count > text.size()) return std::nullopt;
    int value = 0;
    for (std::size_t k = at; k < at + count; ++k) {
        const char c = text[k];
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

// "YYYY-MM-DD", a date the calendar has.
std::optional<sys_days> ParseDate(std::string_view text) {
    // Positions are fixed, so "2019-6-1" fails on its length.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    const auto year = Digits(text, 0, 4), month = Digits(text, 5, 2), day = Digits(text, 8, 2);
    if (!year || !month || !day) return std::nullopt;
    const std::chrono::year_month_day date{std::chrono::year{*year},
                                           std::chrono::month{static_cast<unsigned>(*month)},
                                           std::chrono::day{static_cast<unsigned>(*day)}};
    // ok() rejects days the month lacks, such as 2019-02-29, and months 00 or 13.
    if (!date.ok()) return std::nullopt;
    return sys_days{date};
}

// "hh:mm:ss" within one day (no leap second: nothing here ever carries one).
std::optional<std::chrono::seconds> ParseClock(std::string_view text) {
    if (text.size() != 8 || text[2] != ':' || text[5] != ':') return std::nullopt;
    const auto hour = Digits(text, 0, 2), minute = Digits(text, 3, 2), second = Digits(text, 6, 2);
    if (!hour || !minute || !second || *hour > 23 || *minute > 59 || *second > 59)
        return std::nullopt;
    return std::chrono::hours{*hour} + std::chrono::minutes{*minute} +
           std::chrono::seconds{*second};
}

std::optional<sys_seconds> ParseDateAndClock(std::string_view text, char separator) {
    if (text.size() != 19 || text[10] != separator) return std::nullopt;
    const auto date = ParseDate(text.substr(0, 10));
    const auto clock = ParseClock(text.substr(11));
    if (!date || !clock) return std::nullopt;
    // Example: "2019-06-01T12:00:00" gives that date's midnight plus 43200 seconds.
    return sys_seconds{*date} + *clock;
}

void AppendDigits(std::string& out, long long value, int width) {
    char digits[8];
    // Digits fill from the right, so 7 at width 2 gives "07".
    for (int k = width; k-- > 0; value /= 10) digits[k] = static_cast<char>('0' + value % 10);
    out.append(digits, static_cast<std::size_t>(width));
}

}  // namespace

std::optional<sys_seconds> ParseUtcTimeArgument(std::string_view text) {
    // A 10-character text is a date alone, taken at midnight; anything else must be the full form.
    if (text.size() == 10) {
        const auto date = ParseDate(text);
        if (!date) return std::nullopt;
        return sys_seconds{*date};
    }
    // One trailing Z is dropped, so the forms with and without it parse alike, while "+00:00"
    // fails on length.
    if (text.ends_with('Z')) text.remove_suffix(1);
    return ParseDateAndClock(text, 'T');
}

std::optional<sys_seconds> ParseReceptionTime(std::string_view text) {
    return ParseDateAndClock(text, ' ');
}

std::string ReceptionTimeText(sys_seconds time) {
    // floor rounds toward earlier days, so the date and time of day also come out right before
    // 1970.
    const auto day = std::chrono::floor<std::chrono::days>(time);
    const std::chrono::year_month_day date{day};
    const std::chrono::hh_mm_ss clock{time - day};
    std::string text;
    text.reserve(19);
    AppendDigits(text, static_cast<int>(date.year()), 4);
    text.push_back('-');
    AppendDigits(text, static_cast<unsigned>(date.month()), 2);
    text.push_back('-');
    AppendDigits(text, static_cast<unsigned>(date.day()), 2);
    text.push_back(' ');
    AppendDigits(text, clock.hours().count(), 2);
    text.push_back(':');
    AppendDigits(text, clock.minutes().count(), 2);
    text.push_back(':');
    AppendDigits(text, clock.seconds().count(), 2);
    return text;
}

std::string UtcIsoText(sys_seconds time) {
    // Built from the reception text, so both forms agree digit for digit.
    std::string text = ReceptionTimeText(time);
    text[10] = 'T';
    text.push_back('Z');
    return text;
}

std::string UtcFileStampText(sys_seconds time) {
    std::string stamp;
    // Example: "2019-06-01 12:00:00" becomes "20190601-120000"; the space turns into a dash, and
    // the other dashes and the colons are dropped.
    for (char c : ReceptionTimeText(time)) {
        if (c == ' ')
            stamp.push_back('-');
        else if (c != '-' && c != ':')
            stamp.push_back(c);
    }
    return stamp;
}

}  // namespace okris
