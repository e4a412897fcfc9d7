/*
 * Turns conf.ini lines into StationSettings. Each line's key is looked up in the setting table and
 * its value is checked. The outcome is recorded as an error or cleared, and the value is stored in
 * its field. After all lines, latitude and longitude are checked as a pair. The file also formats
 * coordinates with a hemisphere letter, resolves the outbox path and masks secrets.
 */
#include "forward/station_settings.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include "model/file_bytes.h"
#include "model/settings_file.h"

namespace okris {
namespace {

void ApplySetting(const SettingLine& line, StationSettings& s) {
    const std::optional<SettingKey> key = FindSetting(line.key);
    // Unknown keys and keys the window owns are skipped; their fields and errors stay as they
    // were.
    if (!key || SettingRowOf(*key).owner == SettingOwner::Window) return;
    const std::string_view value = line.value;
    std::string problem = SettingProblem(*key, value);
    const bool taken = problem.empty();
    // This is also called with an empty problem, so a later valid line clears the error an earlier
    // line left for the same key.
    SetSettingError(s.errors, *key, std::move(problem));
    // A refused value counts as not set.
    const std::string kept = taken ? std::string(value) : std::string();
    switch (*key) {
        case SettingKey::StationCallsign:
            s.callsign = kept;
            break;
        case SettingKey::StationLocator:
            s.locator = kept;
            break;
        case SettingKey::StationLatitude:
            s.latitude = ParseDegrees(kept);
            break;
        case SettingKey::StationLongitude:
            s.longitude = ParseDegrees(kept);
            break;
        case SettingKey::NoradQt7kva:
            s.norad_a = ParseNorad(kept);
            break;
        case SettingKey::NoradQt7kvb:
            s.norad_b = ParseNorad(kept);
            break;
        case SettingKey::SatnogsForward:
            s.satnogs_forward = IsYes(value);
            break;
        case SettingKey::SatnogsUrl:
        case SettingKey::InfluxUrl: {
            std::string& url = *key == SettingKey::SatnogsUrl ? s.satnogs_url : s.influx_url;
            // An empty or refused URL falls back to the key's default from the setting table.
            url = kept.empty() ? std::string(SettingRowOf(*key).default_value) : kept;
            break;
        }
        case SettingKey::InfluxToken:
            s.influx_token = kept;
            break;
        case SettingKey::SatnogsDbToken:
            s.satnogs_db_token = kept;
            break;
        case SettingKey::OutboxPath:
            s.outbox_path.assign(value);
            break;
        default:
            break;
    }
}

std::string HemisphereText(double degrees, char positive, char negative) {
    char digits[32];
    // The sign is dropped here and carried only by the letter; to_chars is independent of the
    // locale. For example, -13.398 gives "13.40", then 'W'.
    const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, std::fabs(degrees),
                                         std::chars_format::fixed, 2);
    std::string text = ec == std::errc() ? std::string(digits, end) : std::string("0.00");
    // A value that rounds to zero has no hemisphere: "0.00N", not "0.00S".
    const bool rounds_to_zero = text == "0.00";
    // -0.004 becomes "0.00" and so takes the positive letter, "0.00N".
    text.push_back(degrees < 0 && !rounds_to_zero ? negative : positive);
    return text;
}

}  // namespace

std::vector<std::string> StationSettings::ErrorTexts() const {
    return okris::ErrorTexts(errors);
}

std::optional<int> StationSettings::NoradOf(Satellite satellite) const {
    return satellite == Satellite::OkrisA ? norad_a : norad_b;
}

std::optional<StationPosition> StationSettings::Position() const {
    // Both coordinates must be present; with only one set, the locator decides.
    if (latitude && longitude) return StationPosition{*latitude, *longitude};
    return LocatorCentre(locator);
}

SettingKey NoradKeyOf(Satellite satellite) {
    return satellite == Satellite::OkrisA ? SettingKey::NoradQt7kva : SettingKey::NoradQt7kvb;
}

void ApplyStationSettingsText(std::string_view text, StationSettings& settings) {
    for (const SettingLine& line : SettingLines(text)) ApplySetting(line, settings);
    // Checked over the whole text: the two keys may stand on any lines. A refused coordinate has
    // its own error already.
    const bool one_refused =
        ErrorAbout(settings.errors, {SettingKey::StationLatitude, SettingKey::StationLongitude});
    const bool one_alone =
        settings.latitude.has_value() != settings.longitude.has_value() && !one_refused;
    // An empty reason clears a pairing error left by an earlier call on the same settings.
    SetSettingError(settings.errors, SettingKey::StationLatitude,
                    one_alone ? "give both or neither" : "", SettingKey::StationLongitude);
}

bool ApplyStationSettingsFile(const std::filesystem::path& path, StationSettings& settings) {
    const FileBytes file = ReadWholeFile(path.string());
    // It returns before anything is applied, so the settings stay unchanged.
    if (!file.ok) return false;
    ApplyStationSettingsText(
        std::string_view(reinterpret_cast<const char*>(file.bytes.data()), file.bytes.size()),
        settings);
    return true;
}

std::string LongitudeText(double degrees) {
    return HemisphereText(degrees, 'E', 'W');
}

std::string LatitudeText(double degrees) {
    return HemisphereText(degrees, 'N', 'S');
}

std::filesystem::path DefaultOutboxPath(std::string_view xdg_state_home, std::string_view home) {
    // The XDG rules: a relative XDG_STATE_HOME is invalid and ignored.
    std::filesystem::path state;
    // Only an absolute value counts: with XDG_STATE_HOME "state" and home "/home/u", the result is
    // /home/u/.local/state/okris/outbox.sqlite.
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

std::string WithoutSecrets(std::string text, const StationSettings& settings) {
    // Each secret-bearing value goes with its key, so the masking can treat URLs and tokens by
    // kind.
    const std::array<KeyedValue, 4> values = {{
        {SettingKey::InfluxUrl, settings.influx_url},
        {SettingKey::SatnogsUrl, settings.satnogs_url},
        {SettingKey::InfluxToken, settings.influx_token},
        {SettingKey::SatnogsDbToken, settings.satnogs_db_token},
    }};
    return WithoutSecretValues(std::move(text), values);
}

}  // namespace okris
