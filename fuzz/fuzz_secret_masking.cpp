// The masker as a property: a secret given in conf.ini, as a token or as a password in INFLUX_URL
// or SATNOGS_URL (as written, or percent-encoded), never survives WithoutSecrets, in whatever
// form a server or Qt may quote it.
//   byte 0: where the secret goes; the rest is the secret.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "forward/station_settings.h"
#include "fuzz_check.h"
#include "fuzz_support.h"
#include "url/url_encoding.h"

namespace {

// "%XX" decoded, "+" kept: how Qt reads a password in a URL.
std::string UserinfoDecoded(std::string_view text) {
    std::string out;
    for (std::size_t k = 0; k < text.size(); ++k) {
        const int high = k + 2 < text.size() ? okris::fuzz::DigitValue(text[k + 1]) : -1;
        const int low = k + 2 < text.size() ? okris::fuzz::DigitValue(text[k + 2]) : -1;
        if (text[k] == '%' && high >= 0 && low >= 0) {
            out.push_back(static_cast<char>(high * 16 + low));
            k += 2;
        } else {
            out.push_back(text[k]);
        }
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::string_view secret(reinterpret_cast<const char*>(data) + 1, size - 1);
    // conf.ini holds one setting a line.
    if (secret.find_first_of("\r\n") != std::string_view::npos) return 0;

    std::string key, value, written;  // written: the secret as it stands in the value
    const std::string host = "127.0.0.1:8086";
    switch (data[0] % 6) {
        case 0:
            key = "INFLUX_TOKEN";
            value = written = std::string(secret);
            break;
        case 1:
            key = "SATNOGS_DB_TOKEN";
            value = written = std::string(secret);
            break;
        case 2:  // percent-encoded, as it should be written
            key = "INFLUX_URL";
            written = okris::PercentEncoded(secret);
            value = "http://joe:" + written + "@" + host + "/write?db=okris";
            break;
        case 3:  // as typed; "?" and "#" end the host part, so there it is no password at all
            if (secret.find_first_of("?#") != std::string_view::npos) return 0;
            key = data[0] % 12 < 6 ? "INFLUX_URL" : "SATNOGS_URL";
            written = std::string(secret);
            value = "https://joe:" + written + "@" + host + "/api/";
            break;
        case 4:
            key = "INFLUX_URL";
            written = okris::PercentEncoded(secret);
            value = "http://" + host + "/write?db=okris&u=joe&p=" + written;
            break;
        default:
            if (secret.find_first_of("&#") != std::string_view::npos) return 0;
            key = "INFLUX_URL";
            written = std::string(secret);
            value = "http://" + host + "/write?p=" + written + "&db=okris";
            break;
    }
    okris::StationSettings settings;
    okris::ApplyStationSettingsText(key + "=" + value + "\n", settings);
    // A refused value is not used, so nothing can quote it.
    for (const std::string& error : settings.ErrorTexts())
        if (error.starts_with(key + ":")) return 0;
    // The value as the settings keep it (trimmed, for a token).
    if (key.ends_with("TOKEN"))
        written = key == "INFLUX_TOKEN" ? settings.influx_token : settings.satnogs_db_token;
    const std::string url = key.ends_with("URL") ? value : std::string();

    // A password may come back decoded, as Qt sends it or as a server reads a query.
    std::vector<std::string> forms = {written};
    if (!url.empty()) {
        forms.push_back(UserinfoDecoded(written));
        forms.push_back(okris::PercentDecoded(written));
    }
    std::string text = "said " + url + " is wrong\n";
    for (const std::string& form : forms) text += "said " + form + " is wrong\n";
    text += "source was \"" + url + "\"; password = \"" + forms.back() + "\"\n";

    const std::string shown = okris::WithoutSecrets(text, settings);
    for (const std::string& form : forms) {
        // The mask itself cannot give a secret away.
        if (form.empty() || form.find('*') != std::string::npos) continue;
        OKRIS_FUZZ_CHECK(shown.find(form) == std::string::npos);
    }
    return 0;
}
