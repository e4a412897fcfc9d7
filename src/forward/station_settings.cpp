#include "forward/station_settings.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>

#include "forward/url_encoding.h"
#include "model/file_bytes.h"
#include "model/settings_file.h"

namespace okris {
namespace {

constexpr std::string_view kCallsignKey = "STATION_CALLSIGN";
constexpr std::string_view kLocatorKey = "STATION_LOCATOR";
constexpr std::string_view kLatitudeKey = "STATION_LATITUDE";
constexpr std::string_view kLongitudeKey = "STATION_LONGITUDE";
constexpr std::string_view kNoradAKey = "NORAD_QT7KVA";
constexpr std::string_view kNoradBKey = "NORAD_QT7KVB";
constexpr std::string_view kSatnogsForwardKey = "SATNOGS_FORWARD";
constexpr std::string_view kSatnogsUrlKey = "SATNOGS_URL";
constexpr std::string_view kInfluxUrlKey = "INFLUX_URL";
constexpr std::string_view kInfluxTokenKey = "INFLUX_TOKEN";
constexpr std::string_view kOutboxPathKey = "OUTBOX_PATH";
constexpr std::string_view kSatnogsDbTokenKey = "SATNOGS_DB_TOKEN";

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
char Upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Letters, digits, "/" (portable, "DL/G4ABC") and "-" (an SSID).
bool IsCallsign(std::string_view text) {
    return std::ranges::all_of(
        text, [](char c) { return IsUpper(Upper(c)) || IsDigit(c) || c == '/' || c == '-'; });
}

std::string Quoted(std::string_view value) {
    return "\"" + std::string(value) + "\"";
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

// Where the host part of a URL starts: after "scheme://", else at the start.
std::size_t AuthorityStart(std::string_view url) {
    const auto scheme_end = url.find("://");
    return scheme_end == std::string_view::npos ? 0 : scheme_end + 3;
}
// Where the user and password end: after the last "@" before the query. Qt, as RFC 3986, ends the
// host part at the first "/" and the user part at the first "@", so a "/" or "@" in a password
// sends the request elsewhere (conf.ini refuses such a URL); read this way, all of such a password
// is still found, to be masked.
std::size_t UserinfoEnd(std::string_view url) {
    const std::size_t start = AuthorityStart(url);
    const std::string_view rest = url.substr(start, url.find_first_of("?#", start) - start);
    const auto at = rest.rfind('@');
    return at == std::string_view::npos ? std::string_view::npos : start + at + 1;
}
// "user:password", or empty.
std::string_view UserInfo(std::string_view url) {
    const std::size_t end = UserinfoEnd(url);
    if (end == std::string_view::npos) return {};
    const std::size_t start = AuthorityStart(url);
    return url.substr(start, end - 1 - start);
}
// InfluxDB 1.x also takes its user and password as the query parameters u and p.
constexpr std::array<std::string_view, 2> kCredentialParameters = {"u", "p"};

bool HasCredentials(std::string_view url) {
    if (UserinfoEnd(url) != std::string_view::npos) return true;
    return std::ranges::any_of(kCredentialParameters, [&](std::string_view name) {
        return QueryParameter(url, name).has_value();
    });
}
// The "host:port" part.
std::string_view Host(std::string_view url) {
    const std::size_t end = UserinfoEnd(url);
    const std::size_t start = end == std::string_view::npos ? AuthorityStart(url) : end;
    const std::string_view rest = url.substr(start);
    return rest.substr(0, rest.find_first_of("/?#"));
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

// The reason an http(s) URL is unusable, or empty. Never quotes the URL: it may hold a password.
std::string UrlProblem(std::string_view url) {
    if (!StartsWithIgnoringCase(url, "http://") && !StartsWithIgnoringCase(url, "https://"))
        return "not an http:// or https:// address";
    const std::string_view host = Host(url);
    if (host.empty() || host.front() == ':') return "the address names no host";
    if (std::ranges::any_of(url, [](char c) { return c == ' ' || IsControl(c); }))
        return "the address holds blanks or control characters";
    if (UserInfo(url).find_first_of("/@") != std::string_view::npos)
        return "a \"/\" or \"@\" in the user name or password must be written as %2F or %40";
    // As where a "?" or "#" in a password ends the host part early.
    if (!std::ranges::all_of(Port(host), IsDigit)) return "the port is not a number";
    return {};
}

// Header values carry no control characters; a token with one cannot be sent.
bool FitsInHeader(std::string_view value) {
    return std::ranges::none_of(value, IsControl);
}

// Errors are kept per key, so a later line of the same key replaces an earlier line's error.
void SetError(std::vector<std::string>& errors, std::string_view key, std::string_view reason) {
    const std::string prefix = std::string(key) + ":";
    std::erase_if(errors, [&](const std::string& e) { return e.starts_with(prefix); });
    if (!reason.empty()) errors.push_back(prefix + " " + std::string(reason));
}

void ApplyDegrees(std::string_view key, std::string_view value, double limit,
                  std::optional<double>& degrees, std::vector<std::string>& errors) {
    degrees.reset();
    if (value.empty()) return SetError(errors, key, {});
    const std::optional<double> parsed = ParseDegrees(value);
    if (!parsed)
        return SetError(errors, key,
                        Quoted(value) + " is not a number of degrees (like 52.52 or -13.4)");
    if (std::fabs(*parsed) > limit) {
        const int whole = static_cast<int>(limit);
        return SetError(errors, key,
                        Quoted(value) + " is outside -" + std::to_string(whole) + " to " +
                            std::to_string(whole));
    }
    degrees = parsed;
    SetError(errors, key, {});
}

void ApplyNorad(std::string_view key, std::string_view value, std::optional<int>& norad,
                std::vector<std::string>& errors) {
    norad.reset();
    if (value.empty()) return SetError(errors, key, {});
    norad = ParseNorad(value);
    SetError(errors, key,
             norad ? std::string() : Quoted(value) + " is not a NORAD catalogue number");
}

void ApplyUrl(std::string_view key, std::string_view value, std::string& url,
              std::string_view unset_value, std::vector<std::string>& errors) {
    const std::string problem = value.empty() ? std::string() : UrlProblem(value);
    url = value.empty() || !problem.empty() ? std::string(unset_value) : std::string(value);
    SetError(errors, key, problem);
}

std::string CallsignProblem(std::string_view value) {
    if (!IsCallsign(value))
        return Quoted(value) + " is not a callsign (letters, digits, \"/\" and \"-\" only)";
    if (value.size() > kSatnogsStationChars)
        return Quoted(value) + " is longer than the " + std::to_string(kSatnogsStationChars) +
               " characters the SatNOGS DB takes";
    return {};
}

void ApplySetting(const SettingLine& line, StationSettings& s) {
    const auto [key, value] = line;
    if (SameSettingKey(key, kCallsignKey)) {
        const std::string problem = CallsignProblem(value);
        s.callsign = problem.empty() ? std::string(value) : std::string();
        SetError(s.errors, kCallsignKey, problem);
    } else if (SameSettingKey(key, kLocatorKey)) {
        const bool valid = value.empty() || LocatorCentre(value).has_value();
        s.locator = valid ? std::string(value) : std::string();
        SetError(s.errors, kLocatorKey,
                 valid ? std::string()
                       : Quoted(value) +
                             " is not a Maidenhead locator (4 or 6 characters, like JO62 "
                             "or JO62qm)");
    } else if (SameSettingKey(key, kLatitudeKey)) {
        ApplyDegrees(kLatitudeKey, value, 90, s.latitude, s.errors);
    } else if (SameSettingKey(key, kLongitudeKey)) {
        ApplyDegrees(kLongitudeKey, value, 180, s.longitude, s.errors);
    } else if (SameSettingKey(key, kNoradAKey)) {
        ApplyNorad(kNoradAKey, value, s.norad_a, s.errors);
    } else if (SameSettingKey(key, kNoradBKey)) {
        ApplyNorad(kNoradBKey, value, s.norad_b, s.errors);
    } else if (SameSettingKey(key, kSatnogsForwardKey)) {
        const bool yes = SameSettingKey(value, "YES");
        const bool known = yes || value.empty() || SameSettingKey(value, "NO");
        s.satnogs_forward = yes;
        SetError(s.errors, kSatnogsForwardKey,
                 known ? std::string() : Quoted(value) + " is neither YES nor NO");
    } else if (SameSettingKey(key, kSatnogsUrlKey)) {
        ApplyUrl(kSatnogsUrlKey, value, s.satnogs_url, kDefaultSatnogsUrl, s.errors);
    } else if (SameSettingKey(key, kInfluxUrlKey)) {
        ApplyUrl(kInfluxUrlKey, value, s.influx_url, {}, s.errors);
    } else if (SameSettingKey(key, kInfluxTokenKey)) {
        const bool valid = FitsInHeader(value);
        s.influx_token = valid ? std::string(value) : std::string();
        SetError(s.errors, kInfluxTokenKey, valid ? "" : "holds control characters");
    } else if (SameSettingKey(key, kSatnogsDbTokenKey)) {
        const bool valid = FitsInHeader(value);
        s.satnogs_db_token = valid ? std::string(value) : std::string();
        SetError(s.errors, kSatnogsDbTokenKey, valid ? "" : "holds control characters");
    } else if (SameSettingKey(key, kOutboxPathKey)) {
        s.outbox_path.assign(value);
    }
}

// Digits and letters of a locator as numbers; nothing when a character is out of its range.
std::optional<int> LocatorIndex(char c, char first, char last) {
    const char upper = Upper(c);
    if (upper < first || upper > last) return std::nullopt;
    return upper - first;
}

std::string HemisphereText(double degrees, char positive, char negative) {
    char digits[32];
    const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, std::fabs(degrees),
                                         std::chars_format::fixed, 2);
    std::string text = ec == std::errc() ? std::string(digits, end) : std::string("0.00");
    // A value that rounds to zero has no hemisphere: "0.00N", not "0.00S".
    const bool rounds_to_zero = text == "0.00";
    text.push_back(degrees < 0 && !rounds_to_zero ? negative : positive);
    return text;
}

// A password as written, as Qt sends it (escapes decoded, "+" kept) and as a server reads a query
// ("+" a blank); and, for one Qt would split at a "/" or "@", each piece.
void AddPasswordForms(std::string_view written, std::vector<std::string>& secrets) {
    std::string plus_kept;
    for (char c : written) {
        if (c == '+')
            plus_kept += "%2B";
        else
            plus_kept.push_back(c);
    }
    for (const std::string& form :
         {std::string(written), PercentDecoded(plus_kept), PercentDecoded(written)}) {
        secrets.push_back(form);
        if (form.find_first_of("/@") == std::string::npos) continue;
        for (std::string_view rest = form; !rest.empty();) {
            const std::size_t end = rest.find_first_of("/@");
            secrets.emplace_back(rest.substr(0, end));
            if (end == std::string_view::npos) break;
            rest.remove_prefix(end + 1);
        }
    }
}

}  // namespace

std::optional<int> StationSettings::NoradOf(Satellite satellite) const {
    return satellite == Satellite::OkrisA ? norad_a : norad_b;
}

std::optional<StationPosition> StationSettings::Position() const {
    if (latitude && longitude) return StationPosition{*latitude, *longitude};
    return LocatorCentre(locator);
}

void ApplyStationSettingsText(std::string_view text, StationSettings& settings) {
    for (const SettingLine& line : SettingLines(text)) ApplySetting(line, settings);
    // Checked over the whole text: the two keys may stand on any lines.
    constexpr std::string_view kPairKey = "STATION_LATITUDE/STATION_LONGITUDE";
    // A refused coordinate has its own error already.
    const bool one_refused = std::ranges::any_of(settings.errors, [](const std::string& e) {
        return e.starts_with(std::string(kLatitudeKey) + ":") ||
               e.starts_with(std::string(kLongitudeKey) + ":");
    });
    const bool one_alone =
        settings.latitude.has_value() != settings.longitude.has_value() && !one_refused;
    SetError(settings.errors, kPairKey, one_alone ? "give both or neither" : "");
}

bool ApplyStationSettingsFile(const std::filesystem::path& path, StationSettings& settings) {
    const FileBytes file = ReadWholeFile(path.string());
    if (!file.ok) return false;
    ApplyStationSettingsText(
        std::string_view(reinterpret_cast<const char*>(file.bytes.data()), file.bytes.size()),
        settings);
    return true;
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

std::string LongitudeText(double degrees) {
    return HemisphereText(degrees, 'E', 'W');
}

std::string LatitudeText(double degrees) {
    return HemisphereText(degrees, 'N', 'S');
}

std::string UrlWithoutCredentials(std::string_view url) {
    const std::size_t end = UserinfoEnd(url);
    std::string shown(
        url.substr(0, end == std::string_view::npos ? url.size() : AuthorityStart(url)));
    if (end != std::string_view::npos) shown.append(url.substr(end));
    return WithoutQueryParameters(shown, kCredentialParameters);
}

std::filesystem::path DefaultOutboxPath(std::string_view xdg_state_home, std::string_view home) {
    // The XDG rules: a relative XDG_STATE_HOME is invalid and ignored.
    std::filesystem::path state;
    if (xdg_state_home.starts_with('/'))
        state = std::filesystem::path(xdg_state_home);
    else if (!home.empty())
        state = std::filesystem::path(home) / ".local" / "state";
    else
        return {};
    return state / "okris" / "outbox.sqlite";
}

std::filesystem::path OutboxPathOf(const StationSettings& station, std::string_view xdg_state_home,
                                   std::string_view home) {
    if (station.outbox_path.empty()) return DefaultOutboxPath(xdg_state_home, home);
    return WithHomeFolder(station.outbox_path, std::filesystem::path(home));
}

void MaskSecret(std::string& text, std::string_view secret, std::string_view mask) {
    if (secret.empty()) return;
    for (std::size_t at = text.find(secret); at != std::string::npos;
         at = text.find(secret, at + mask.size()))
        text.replace(at, secret.size(), mask);
}

std::string WithoutSecrets(std::string text, const StationSettings& settings) {
    // Servers and Qt may quote the address they were given; only its credential-free form shows.
    for (const std::string& url : {settings.influx_url, settings.satnogs_url})
        if (const std::string shown = UrlWithoutCredentials(url); shown != url)
            MaskSecret(text, url, shown);
    std::vector<std::string> secrets = {settings.influx_token, settings.satnogs_db_token};
    for (std::string_view url : {settings.influx_url, settings.satnogs_url}) {
        const std::string_view user_info = UserInfo(url);
        secrets.emplace_back(user_info);
        if (const std::size_t colon = user_info.find(':'); colon != std::string_view::npos)
            AddPasswordForms(user_info.substr(colon + 1), secrets);
        // InfluxDB 1.x also takes the password as the query parameter "p".
        if (const auto password = QueryParameter(url, "p")) AddPasswordForms(*password, secrets);
    }
    // Longest first, so a part is not replaced before the whole it belongs to.
    std::ranges::sort(
        secrets, [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    for (const std::string& secret : secrets) MaskSecret(text, secret);
    return text;
}

bool SettingsTextHoldsSecret(std::string_view text) {
    for (const SettingLine& line : SettingLines(text)) {
        if (line.value.empty()) continue;
        if (SameSettingKey(line.key, kInfluxTokenKey) ||
            SameSettingKey(line.key, kSatnogsDbTokenKey))
            return true;
        if ((SameSettingKey(line.key, kInfluxUrlKey) || SameSettingKey(line.key, kSatnogsUrlKey)) &&
            HasCredentials(line.value))
            return true;
    }
    return false;
}

}  // namespace okris
