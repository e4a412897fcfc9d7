/*
 * Writes on-board times as fixed-width text and builds them from six BCD bytes. Any byte with a
 * nibble above 9, or fields that do not form a real date and time, give nothing.
 */
#include "model/telemetry_record.h"

#include <chrono>

namespace okris {
namespace {

// v must be below 100; FromBcd's fields always are, and the year is written as two halves, 2019 as
// 20 then 19.
void AppendTwoDigits(std::string& out, unsigned v) {
    out.push_back(static_cast<char>('0' + v / 10));
    out.push_back(static_cast<char>('0' + v % 10));
}

}  // namespace

void OnboardTime::AppendText(std::string& out) const {
    if (empty()) return;
    AppendTwoDigits(out, year / 100u);
    AppendTwoDigits(out, year % 100u);
    out.push_back('-');
    AppendTwoDigits(out, month);
    out.push_back('-');
    AppendTwoDigits(out, day);
    out.push_back(' ');
    AppendTwoDigits(out, hour);
    out.push_back(':');
    AppendTwoDigits(out, minute);
    out.push_back(':');
    AppendTwoDigits(out, second);
}

std::string OnboardTime::Text() const {
    std::string out;
    AppendText(out);
    return out;
}

std::optional<OnboardTime> OnboardTime::FromBcd(std::span<const std::uint8_t, 6> bytes) {
    unsigned v[6];
    for (std::size_t i = 0; i < 6; ++i) {
        const unsigned hi = bytes[i] >> 4, lo = bytes[i] & 0x0Fu;
        // Example: 0x1A fails because its low nibble is 10, while 0x59 gives 59.
        if (hi > 9 || lo > 9) return std::nullopt;
        v[i] = hi * 10 + lo;
    }
    // v[0] is at most 99, so the year always falls in 2000 to 2099.
    const unsigned year = 2000 + v[0];
    const std::chrono::year_month_day date{std::chrono::year{static_cast<int>(year)},
                                           std::chrono::month{v[1]}, std::chrono::day{v[2]}};
    // date.ok rejects days the month lacks, such as 2019-02-29, and months 0 or 13.
    if (!date.ok()) return std::nullopt;
    if (v[3] > 23 || v[4] > 59 || v[5] > 59) return std::nullopt;
    OnboardTime t;
    t.year = static_cast<std::uint16_t>(year);
    t.month = static_cast<std::uint8_t>(v[1]);
    t.day = static_cast<std::uint8_t>(v[2]);
    t.hour = static_cast<std::uint8_t>(v[3]);
    t.minute = static_cast<std::uint8_t>(v[4]);
    t.second = static_cast<std::uint8_t>(v[5]);
    return t;
}

}  // namespace okris
