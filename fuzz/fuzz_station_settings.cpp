// conf.ini text through the station and forwarding keys.
#include <cstdint>
#include <string>
#include <string_view>

#include "forward/station_settings.h"
#include "fuzz_check.h"

namespace {

// An error text may begin with any of these names. The joined latitude/longitude name is matched
// as a key of its own.
constexpr std::string_view kKeys[] = {"STATION_CALLSIGN",
                                      "STATION_LOCATOR",
                                      "STATION_LATITUDE",
                                      "STATION_LONGITUDE",
                                      "STATION_LATITUDE/STATION_LONGITUDE",
                                      "NORAD_QT7KVA",
                                      "NORAD_QT7KVB",
                                      "SATNOGS_FORWARD",
                                      "SATNOGS_URL",
                                      "INFLUX_URL",
                                      "INFLUX_TOKEN",
                                      "SATNOGS_DB_TOKEN"};

// The stored errors are compared too, so a second pass that adds or drops an error counts as a
// difference.
bool Same(const okris::StationSettings& a, const okris::StationSettings& b) {
    return a.callsign == b.callsign && a.locator == b.locator && a.latitude == b.latitude &&
           a.longitude == b.longitude && a.norad_a == b.norad_a && a.norad_b == b.norad_b &&
           a.satnogs_forward == b.satnogs_forward && a.satnogs_url == b.satnogs_url &&
           a.influx_url == b.influx_url && a.influx_token == b.influx_token &&
           a.outbox_path == b.outbox_path && a.satnogs_db_token == b.satnogs_db_token &&
           a.errors == b.errors;
}

// "INFLUX_URL: bad" passes. "INFLUX_URL: " fails because nothing follows the colon, and
// "INFLUX_URLX: bad" fails because ": " must follow the key directly.
bool NamesAKey(std::string_view error) {
    for (std::string_view key : kKeys)
        if (error.starts_with(key) && error.substr(key.size()).starts_with(": ") &&
            error.size() > key.size() + 2)
            return true;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    okris::StationSettings once;
    okris::ApplyStationSettingsText(text, once);

    // The last line of each key decides, whatever came before.
    okris::StationSettings twice = once;
    // Applying the text again on top of its own result must change nothing: later lines replace
    // earlier ones, and the errors must not pile up.
    okris::ApplyStationSettingsText(text, twice);
    OKRIS_FUZZ_CHECK(Same(twice, once));

    // Each error must name the key it is about and say something after the colon.
    for (const std::string& error : once.ErrorTexts()) OKRIS_FUZZ_CHECK(NamesAKey(error));

    // What is kept is usable: a station name the SatNOGS DB takes, a position in range.
    OKRIS_FUZZ_CHECK(once.callsign.size() <= 45);
    // Beyond the length, no blank, comma, equals sign, tab or line break may remain in the
    // callsign.
    OKRIS_FUZZ_CHECK(once.callsign.find_first_of(" ,=\t\r\n") == std::string::npos);
    // Checked only when Position gives a value.
    if (const auto position = once.Position()) {
        OKRIS_FUZZ_CHECK(position->latitude >= -90 && position->latitude <= 90);
        OKRIS_FUZZ_CHECK(position->longitude >= -180 && position->longitude <= 180);
    }

    // A secret in effect means the text holds one: conf.ini is then kept from other users.
    const bool url_secret = okris::UrlWithoutCredentials(once.influx_url) != once.influx_url ||
                            okris::UrlWithoutCredentials(once.satnogs_url) != once.satnogs_url;
    // Each of the three ways a secret can take effect must be recognised by
    // SettingsTextHoldsSecret from the raw text alone.
    if (!once.influx_token.empty() || !once.satnogs_db_token.empty() || url_secret)
        OKRIS_FUZZ_CHECK(okris::SettingsTextHoldsSecret(text));

    // A URL shown without credentials has no user part left.
    for (const std::string& url : {once.influx_url, once.satnogs_url}) {
        const std::string shown = okris::UrlWithoutCredentials(url);
        // The host part starts after "://". Without one, the unsigned sum wraps around to 2.
        const std::size_t host = shown.find("://") + 3;
        OKRIS_FUZZ_CHECK(shown.find('@') == std::string::npos ||
                         shown.find('@') >= shown.find_first_of("?#", host));
    }
    return 0;
}
