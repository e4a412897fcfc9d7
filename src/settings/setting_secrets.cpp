#include "settings/setting_secrets.h"

#include <algorithm>
#include <vector>

#include "model/settings_file.h"
#include "url/url_credentials.h"
#include "url/url_encoding.h"

namespace okris {
namespace {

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

SettingSecret SecretOf(SettingKey key) {
    return SettingRowOf(key).secret;
}

}  // namespace

void MaskSecret(std::string& text, std::string_view secret, std::string_view mask) {
    if (secret.empty()) return;
    for (std::size_t at = text.find(secret); at != std::string::npos;
         at = text.find(secret, at + mask.size()))
        text.replace(at, secret.size(), mask);
}

std::string WithoutSecretValues(std::string text, std::span<const KeyedValue> values) {
    // Servers and Qt may quote the address they were given; only its credential-free form shows.
    for (const KeyedValue& url : values) {
        if (SecretOf(url.key) != SettingSecret::UrlCredentials) continue;
        if (const std::string shown = UrlWithoutCredentials(url.value); shown != url.value)
            MaskSecret(text, url.value, shown);
    }
    std::vector<std::string> secrets;
    for (const KeyedValue& v : values)
        if (SecretOf(v.key) == SettingSecret::Whole) secrets.emplace_back(v.value);
    for (const KeyedValue& url : values) {
        if (SecretOf(url.key) != SettingSecret::UrlCredentials) continue;
        const std::string_view user_info = UserInfo(url.value);
        secrets.emplace_back(user_info);
        if (const std::size_t colon = user_info.find(':'); colon != std::string_view::npos)
            AddPasswordForms(user_info.substr(colon + 1), secrets);
        // InfluxDB 1.x also takes the password as the query parameter "p".
        if (const auto password = QueryParameter(url.value, "p"))
            AddPasswordForms(*password, secrets);
    }
    // Longest first, so a part is not replaced before the whole it belongs to.
    std::ranges::sort(
        secrets, [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    for (const std::string& secret : secrets) MaskSecret(text, secret);
    return text;
}

bool SettingsTextHoldsSecret(std::string_view text) {
    return std::ranges::any_of(SettingLines(text), [](const SettingLine& line) {
        const std::optional<SettingKey> key = FindSetting(line.key);
        if (!key || line.value.empty()) return false;
        switch (SecretOf(*key)) {
            case SettingSecret::Whole:
                return true;
            case SettingSecret::UrlCredentials:
                return HasCredentials(line.value);
            case SettingSecret::None:
                return false;
        }
        return false;
    });
}

}  // namespace okris
