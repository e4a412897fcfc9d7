#include "settings/setting_checks.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>

#include "live/listen_source.h"
#include "model/settings_file.h"
#include "text/ascii_text.h"
#include "url/url_credentials.h"

namespace okris {
namespace {

// The SatNOGS DB's limit for a frame's station ("source").
constexpr std::size_t kSatnogsStationChars = 45;

bool IsUpper(char c) {
    return c >= 'A' && c <= 'Z';
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsControl(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
}

std::string Quoted(std::string_view value) {
    return "\"" + std::string(value) + "\"";
}

// The reason quoting the value refused; never used for a value that may hold a secret.
std::string Refused(std::string_view value, std::string_view invalid) {
    return Quoted(value) + " " + std::string(invalid);
}

// Letters, digits, "/" (portable, "DL/G4ABC") and "-" (an SSID).
bool IsCallsign(std::string_view text) {
    return std::ranges::all_of(
        text, [](char c) { return IsUpper(AsciiUpper(c)) || IsDigit(c) || c == '/' || c == '-'; });
}

// Digits and letters of a locator as numbers; nothing when a character is out of its range.
std::optional<int> LocatorIndex(char c, char first, char last) {
    const char upper = AsciiUpper(c);
    if (upper < first || upper > last) return std::nullopt;
    return upper - first;
}

std::string CheckDegrees(std::string_view value, std::string_view invalid, double limit) {
    if (value.empty()) return {};
    const std::optional<double> parsed = ParseDegrees(value);
    if (!parsed) return Refused(value, invalid);
    if (std::fabs(*parsed) > limit) {
        const int whole = static_cast<int>(limit);
        return Quoted(value) + " is outside -" + std::to_string(whole) + " to " +
               std::to_string(whole);
    }
    return {};
}

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && SameSettingKey(text.substr(0, prefix.size()), prefix);
}

// The digits after the host's ":" (after "]" of an IPv6 address), or nothing when there is none.
std::string_view Port(std::string_view host) {
    const std::size_t bracket = host.starts_with('[') ? host.find(']') : 0;
    if (bracket == std::string_view::npos) return {};
    const std::size_t colon = host.find(':', bracket);
    return colon == std::string_view::npos ? std::string_view() : host.substr(colon + 1);
}

}  // namespace

bool IsYes(std::string_view value) {
    return SameSettingKey(value, "YES");
}

std::optional<double> ParseDegrees(std::string_view text) {
    const bool plus = text.starts_with('+');
    if (plus) text.remove_prefix(1);
    if (text.empty() ||
        !(IsDigit(text.front()) || text.front() == '.' || (text.front() == '-' && !plus)))
        return std::nullopt;
    double value = 0;
    const auto [end, ec] =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<int> ParseNorad(std::string_view text) {
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || !IsDigit(text.front()) || ec != std::errc() ||
        end != text.data() + text.size() || value <= 0)
        return std::nullopt;
    return value;
}

std::optional<StationPosition> LocatorCentre(std::string_view locator) {
    if (locator.size() != 4 && locator.size() != 6) return std::nullopt;
    const auto field_lon = LocatorIndex(locator[0], 'A', 'R');
    const auto field_lat = LocatorIndex(locator[1], 'A', 'R');
    const auto square_lon = LocatorIndex(locator[2], '0', '9');
    const auto square_lat = LocatorIndex(locator[3], '0', '9');
    if (!field_lon || !field_lat || !square_lon || !square_lat) return std::nullopt;
    // In half minutes of arc, where every centre is a whole number.
    int lon = *field_lon * 2400 + *square_lon * 240;
    int lat = *field_lat * 1200 + *square_lat * 120;
    if (locator.size() == 6) {
        const auto sub_lon = LocatorIndex(locator[4], 'A', 'X');
        const auto sub_lat = LocatorIndex(locator[5], 'A', 'X');
        if (!sub_lon || !sub_lat) return std::nullopt;
        lon += *sub_lon * 10 + 5;  // subsquares are 5' by 2.5'
        lat += *sub_lat * 5;
        lat = lat * 2 + 5;  // quarter minutes for the latitude's half subsquare
        return StationPosition{lat / 240.0 - 90, lon / 120.0 - 180};
    }
    lon += 120;  // squares are 2 degrees by 1 degree
    lat += 60;
    return StationPosition{lat / 120.0 - 90, lon / 120.0 - 180};
}

std::string AcceptAny(std::string_view, std::string_view) {
    return {};
}

std::string CheckYesNo(std::string_view value, std::string_view invalid) {
    const bool known = value.empty() || IsYes(value) || SameSettingKey(value, "NO");
    return known ? std::string() : Refused(value, invalid);
}

std::string CheckCallsign(std::string_view value, std::string_view invalid) {
    if (!IsCallsign(value)) return Refused(value, invalid);
    if (value.size() > kSatnogsStationChars)
        return Quoted(value) + " is longer than the " + std::to_string(kSatnogsStationChars) +
               " characters the SatNOGS DB takes";
    return {};
}

std::string CheckLocator(std::string_view value, std::string_view invalid) {
    return value.empty() || LocatorCentre(value) ? std::string() : Refused(value, invalid);
}

std::string CheckLatitude(std::string_view value, std::string_view invalid) {
    return CheckDegrees(value, invalid, 90);
}

std::string CheckLongitude(std::string_view value, std::string_view invalid) {
    return CheckDegrees(value, invalid, 180);
}

std::string CheckNorad(std::string_view value, std::string_view invalid) {
    return value.empty() || ParseNorad(value) ? std::string() : Refused(value, invalid);
}

// Never quotes the URL: it may hold a password.
std::string CheckUrl(std::string_view value, std::string_view invalid) {
    if (value.empty()) return {};
    if (!StartsWithIgnoringCase(value, "http://") && !StartsWithIgnoringCase(value, "https://"))
        return std::string(invalid);
    const std::string_view host = UrlHost(value);
    if (host.empty() || host.front() == ':') return "the address names no host";
    if (std::ranges::any_of(value, [](char c) { return c == ' ' || IsControl(c); }))
        return "the address holds blanks or control characters";
    if (UserInfo(value).find_first_of("/@") != std::string_view::npos)
        return "a \"/\" or \"@\" in the user name or password must be written as %2F or %40";
    // As where a "?" or "#" in a password ends the host part early.
    if (!std::ranges::all_of(Port(host), IsDigit)) return "the port is not a number";
    return {};
}

// Header values carry no control characters; a token with one cannot be sent.
std::string CheckHeaderValue(std::string_view value, std::string_view invalid) {
    return std::ranges::none_of(value, IsControl) ? std::string() : std::string(invalid);
}

// Empty: nothing remembered yet. The parse's own reason names what is wrong.
std::string CheckAudioSource(std::string_view value, std::string_view /*invalid*/) {
    if (value.empty()) return {};
    const ParsedListenSource parsed = ParseListenSource(value);
    return parsed.source ? std::string() : parsed.error;
}

}  // namespace okris
