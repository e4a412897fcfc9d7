// The station and forwarding keys of conf.ini as the forwarding and the downloads use them. The
// window and okris-cli read the same keys; for okris-cli they are the only keys of conf.ini it
// obeys (settings/setting_table says which keys these are and how each is checked).
//
// Latitude and longitude, both set, win over the locator; a satellite without a NORAD ID is not
// sent to SatNOGS; an empty InfluxDB URL turns InfluxDB off.
//
// Keys ignore case, values keep it (trimmed); a later line wins; unknown keys are someone else's.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "forward/received_beacon.h"
#include "settings/setting_checks.h"
#include "settings/setting_error.h"
#include "settings/setting_secrets.h"
#include "settings/setting_table.h"
#include "url/url_credentials.h"

namespace okris {

struct StationSettings {
    std::string callsign;
    std::string locator;  // as written
    std::optional<double> latitude;
    std::optional<double> longitude;
    std::optional<int> norad_a;  // OKRIS-A's NORAD ID
    std::optional<int> norad_b;  // OKRIS-B's NORAD ID
    bool satnogs_forward = false;
    std::string satnogs_url = std::string(kDefaultSatnogsUrl);
    std::string influx_url;        // empty: InfluxDB is off
    std::string influx_token;      // secret
    std::string outbox_path;       // empty: the default (DefaultOutboxPath)
    std::string satnogs_db_token;  // secret

    // Each invalid value by its key (never quoting a secret), in file order.
    std::vector<SettingError> errors;

    // The errors as users read them, "KEY: reason" each.
    std::vector<std::string> ErrorTexts() const;
    std::optional<int> NoradOf(Satellite satellite) const;
    // Latitude/longitude when both are set and valid, else the locator's centre, else nothing.
    std::optional<StationPosition> Position() const;
    bool InfluxOn() const { return !influx_url.empty(); }
};

// The key of a satellite's NORAD ID.
SettingKey NoradKeyOf(Satellite satellite);

// Applies the station keys of a conf.ini text (LF or CR LF lines; "#" comments) in file order.
void ApplyStationSettingsText(std::string_view text, StationSettings& settings);
// Reads and applies a file; false (settings unchanged) when it cannot be read.
bool ApplyStationSettingsFile(const std::filesystem::path& path, StationSettings& settings);

// "13.40E" / "52.52N": the absolute value with two decimals and the hemisphere letter, whatever
// the locale.
std::string LongitudeText(double degrees);
std::string LatitudeText(double degrees);

// $XDG_STATE_HOME/okris/outbox.sqlite, else ~/.local/state/okris/outbox.sqlite, from the values
// given (empty: not set; a relative XDG_STATE_HOME is ignored, as the XDG rules say). An empty
// path when neither gives a folder.
std::filesystem::path DefaultOutboxPath(std::string_view xdg_state_home, std::string_view home);

// The outbox `station` names: its outbox path ("~" standing for `home`), else the default.
std::filesystem::path OutboxPathOf(const StationSettings& station, std::string_view xdg_state_home,
                                   std::string_view home);

// `text` with every secret of `settings` masked: the tokens, and the user and password in both
// URLs (InfluxDB's "p" parameter too; a password as written and decoded), each URL shown
// credential-free. Whatever a program prints or shows passes through this, also what a server or
// Qt sent back.
std::string WithoutSecrets(std::string text, const StationSettings& settings);

}  // namespace okris
