// Every key of conf.ini, once: who reads it, its default, how its value is checked, whether it is
// a secret and what a refused value is told. Loaders, dialogs, okris-cli and the forwarding name
// keys through this table, never by their spelling.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "settings/setting_checks.h"

namespace okris {

enum class SettingKey {
    ImagePath,
    Screenshot,
    OkrisOnly,
    KissSource,
    CapturePath,
    ChartAxis,
    ChartBars,
    StationCallsign,
    StationLocator,
    StationLatitude,
    StationLongitude,
    NoradQt7kva,
    NoradQt7kvb,
    SatnogsForward,
    SatnogsUrl,
    InfluxUrl,
    InfluxToken,
    OutboxPath,
    SatnogsDbToken,
};

// Which part of the program reads a key. okris-cli obeys only the forwarding's and the
// download's keys; the rest is the window's.
enum class SettingOwner { Window, Forwarding, Download };

enum class SettingSecret {
    None,
    Whole,           // the value is a secret
    UrlCredentials,  // a user or password in the URL is
};

// Why `value` is refused, or empty; `invalid` is the key's error text.
using SettingCheck = std::string (*)(std::string_view value, std::string_view invalid);

struct SettingRow {
    SettingKey key;
    std::string_view name;  // as written in conf.ini (keys ignore case)
    SettingOwner owner;
    std::string_view default_value;  // what an absent or empty line stands for
    SettingCheck check;
    SettingSecret secret;
    std::string_view error;  // said of a value of the wrong form
};

inline constexpr std::string_view kDefaultSatnogsUrl = "https://db.satnogs.org/api/telemetry/";

// clang-format off
inline constexpr std::array<SettingRow, 19> kSettingTable = {{
    {SettingKey::ImagePath, "IMAGE_PATH", SettingOwner::Window, "", AcceptAny, SettingSecret::None, ""},
    {SettingKey::Screenshot, "SCREENSHOT", SettingOwner::Window, "YES", AcceptAny, SettingSecret::None, ""},
    {SettingKey::OkrisOnly, "OKRIS_ONLY", SettingOwner::Window, "NO", AcceptAny, SettingSecret::None, ""},
    {SettingKey::KissSource, "KISS_SOURCE", SettingOwner::Window, "", AcceptAny, SettingSecret::None, ""},
    {SettingKey::CapturePath, "CAPTURE_PATH", SettingOwner::Window, "", AcceptAny, SettingSecret::None, ""},
    {SettingKey::ChartAxis, "CHART_AXIS", SettingOwner::Window, "RECORDS", AcceptAny, SettingSecret::None, ""},
    {SettingKey::ChartBars, "CHART_BARS", SettingOwner::Window, "YES", CheckYesNo, SettingSecret::None,
     "is neither YES nor NO"},
    {SettingKey::StationCallsign, "STATION_CALLSIGN", SettingOwner::Forwarding, "", CheckCallsign, SettingSecret::None,
     "is not a callsign (letters, digits, \"/\" and \"-\" only)"},
    {SettingKey::StationLocator, "STATION_LOCATOR", SettingOwner::Forwarding, "", CheckLocator, SettingSecret::None,
     "is not a Maidenhead locator (4 or 6 characters, like JO62 or JO62qm)"},
    {SettingKey::StationLatitude, "STATION_LATITUDE", SettingOwner::Forwarding, "", CheckLatitude, SettingSecret::None,
     "is not a number of degrees (like 52.52 or -13.4)"},
    {SettingKey::StationLongitude, "STATION_LONGITUDE", SettingOwner::Forwarding, "", CheckLongitude, SettingSecret::None,
     "is not a number of degrees (like 52.52 or -13.4)"},
    {SettingKey::NoradQt7kva, "NORAD_QT7KVA", SettingOwner::Forwarding, "", CheckNorad, SettingSecret::None,
     "is not a NORAD catalogue number"},
    {SettingKey::NoradQt7kvb, "NORAD_QT7KVB", SettingOwner::Forwarding, "", CheckNorad, SettingSecret::None,
     "is not a NORAD catalogue number"},
    {SettingKey::SatnogsForward, "SATNOGS_FORWARD", SettingOwner::Forwarding, "NO", CheckYesNo, SettingSecret::None,
     "is neither YES nor NO"},
    {SettingKey::SatnogsUrl, "SATNOGS_URL", SettingOwner::Forwarding, kDefaultSatnogsUrl, CheckUrl, SettingSecret::UrlCredentials,
     "not an http:// or https:// address"},
    {SettingKey::InfluxUrl, "INFLUX_URL", SettingOwner::Forwarding, "", CheckUrl, SettingSecret::UrlCredentials,
     "not an http:// or https:// address"},
    {SettingKey::InfluxToken, "INFLUX_TOKEN", SettingOwner::Forwarding, "", CheckHeaderValue, SettingSecret::Whole,
     "holds control characters"},
    {SettingKey::OutboxPath, "OUTBOX_PATH", SettingOwner::Forwarding, "", AcceptAny, SettingSecret::None, ""},
    {SettingKey::SatnogsDbToken, "SATNOGS_DB_TOKEN", SettingOwner::Download, "", CheckHeaderValue, SettingSecret::Whole,
     "holds control characters"},
}};
// clang-format on

constexpr bool TableFollowsKeys() {
    for (std::size_t i = 0; i < kSettingTable.size(); ++i)
        if (static_cast<std::size_t>(kSettingTable[i].key) != i) return false;
    return true;
}
static_assert(TableFollowsKeys(), "kSettingTable lists the keys in their enum order");

constexpr const SettingRow& SettingRowOf(SettingKey key) {
    return kSettingTable[static_cast<std::size_t>(key)];
}
constexpr std::string_view SettingName(SettingKey key) {
    return SettingRowOf(key).name;
}

// The key a conf.ini line names (in any case), or nothing for a key no part of the program reads.
std::optional<SettingKey> FindSetting(std::string_view name);

// Why `value` is refused for `key`, or empty when it is taken.
std::string SettingProblem(SettingKey key, std::string_view value);

}  // namespace okris
