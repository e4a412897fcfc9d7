#include "model/telemetry_record.h"

namespace okris {
namespace {

void AppendTwoDigits(std::string& out, unsigned v) {
    out.push_back(static_cast<char>('0' + v / 10));
    out.push_back(static_cast<char>('0' + v % 10));
}

bool IsLeapYear(unsigned y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

unsigned DaysInMonth(unsigned year, unsigned month) {
    static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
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
        if (hi > 9 || lo > 9) return std::nullopt;
        v[i] = hi * 10 + lo;
    }
    const unsigned year = 2000 + v[0];
    if (v[1] < 1 || v[1] > 12) return std::nullopt;
    if (v[2] < 1 || v[2] > DaysInMonth(year, v[1])) return std::nullopt;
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

std::string BcdTimeScratchText(std::span<const std::uint8_t, 6> bytes) {
    static constexpr char kSeparators[] = {'/', '/', ' ', ':', ':'};
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    for (std::size_t i = 0; i < 6; ++i) {
        if (i > 0) out.push_back(kSeparators[i - 1]);
        if (bytes[i] >> 4) out.push_back(kDigits[bytes[i] >> 4]);
        out.push_back(kDigits[bytes[i] & 0x0F]);
    }
    return out;
}

}  // namespace okris
