// The station and forwarding keys of conf.ini. The window and okris-cli read the same keys; for
// okris-cli they are the only keys of conf.ini it obeys.
//
//   STATION_CALLSIGN, STATION_LOCATOR (Maidenhead, 4 or 6 characters: its centre is sent),
//   STATION_LATITUDE / STATION_LONGITUDE (signed decimal degrees; both win over the locator),
//   NORAD_QT7KVA, NORAD_QT7KVB (no default: a satellite without one is not sent to SatNOGS),
//   SATNOGS_FORWARD = YES|NO (default NO), SATNOGS_URL, INFLUX_URL (empty: off), INFLUX_TOKEN,
//   OUTBOX_PATH, SATNOGS_DB_TOKEN (downloads only).
//
// Keys ignore case, values keep it (trimmed); a later line wins; unknown keys are someone else's.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "forward/received_beacon.h"

namespace okris {

inline constexpr std::string_view kDefaultSatnogsUrl = "https://db.satnogs.org/api/telemetry/";

struct StationPosition {
    double latitude = 0;   // degrees, north positive
    double longitude = 0;  // degrees, east positive
};

struct StationSettings {
    std::string callsign;
    std::string locator;              // as written
    std::optional<double> latitude;   // STATION_LATITUDE
    std::optional<double> longitude;  // STATION_LONGITUDE
    std::optional<int> norad_a;       // NORAD_QT7KVA
    std::optional<int> norad_b;       // NORAD_QT7KVB
    bool satnogs_forward = false;     // SATNOGS_FORWARD
    std::string satnogs_url = std::string(kDefaultSatnogsUrl);
    std::string influx_url;        // empty: InfluxDB is off
    std::string influx_token;      // secret
    std::string outbox_path;       // empty: the default (DefaultOutboxPath)
    std::string satnogs_db_token;  // secret

    // Each invalid value as "KEY: reason" (never quoting a secret), in file order.
    std::vector<std::string> errors;

    std::optional<int> NoradOf(Satellite satellite) const;
    // Latitude/longitude when both are set and valid, else the locator's centre, else nothing.
    std::optional<StationPosition> Position() const;
    bool InfluxOn() const { return !influx_url.empty(); }
};

// Applies the station keys of a conf.ini text (LF or CR LF lines; "#" comments) in file order.
void ApplyStationSettingsText(std::string_view text, StationSettings& settings);
// Reads and applies a file; false (settings unchanged) when it cannot be read.
bool ApplyStationSettingsFile(const std::filesystem::path& path, StationSettings& settings);

// The centre of a 4- or 6-character Maidenhead locator (letters in either case), or nothing.
std::optional<StationPosition> LocatorCentre(std::string_view locator);

// "13.40E" / "52.52N": the absolute value with two decimals and the hemisphere letter, whatever
// the locale.
std::string LongitudeText(double degrees);
std::string LatitudeText(double degrees);

// `url` without a user or password in it ("http://u:p@host/..." -> "http://host/...", and without
// InfluxDB's "u" and "p" query parameters): what a status text, log line or stderr may show.
std::string UrlWithoutCredentials(std::string_view url);

// $XDG_STATE_HOME/okris/outbox.sqlite, else ~/.local/state/okris/outbox.sqlite, from the values
// given (empty: not set; a relative XDG_STATE_HOME is ignored, as the XDG rules say). An empty
// path when neither gives a folder.
std::filesystem::path DefaultOutboxPath(std::string_view xdg_state_home, std::string_view home);

// The outbox `station` names: OUTBOX_PATH ("~" standing for `home`), else the default.
std::filesystem::path OutboxPathOf(const StationSettings& station, std::string_view xdg_state_home,
                                   std::string_view home);

// Every occurrence of `secret` in `text` replaced by `mask`; an empty secret changes nothing.
void MaskSecret(std::string& text, std::string_view secret, std::string_view mask = "***");

// `text` with every secret of `settings` masked: the tokens, and the user and password in
// INFLUX_URL and SATNOGS_URL (InfluxDB's "p" parameter too; a password as written and decoded),
// each URL shown credential-free. Whatever a program prints or shows passes through this, also what
// a server or Qt sent back.
std::string WithoutSecrets(std::string text, const StationSettings& settings);

// Whether a conf.ini text holds a secret (INFLUX_TOKEN, SATNOGS_DB_TOKEN, credentials in
// INFLUX_URL or SATNOGS_URL): the program then writes it readable by its owner only.
bool SettingsTextHoldsSecret(std::string_view text);

}  // namespace okris
