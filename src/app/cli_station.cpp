#include "app/cli_station.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "forward/url_encoding.h"
#include "model/file_bytes.h"
#include "model/settings_file.h"
#include "platform/startup_folders.h"

namespace okris {
namespace {

std::string_view Environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string_view(value) : std::string_view();
}

void ReplaceAll(std::string& text, std::string_view secret) {
    if (secret.empty()) return;
    for (std::size_t at = text.find(secret); at != std::string::npos;
         at = text.find(secret, at + 3))
        text.replace(at, secret.size(), "***");
}

// The user information of "scheme://user:password@host/...", or empty.
std::string_view UserInfo(std::string_view url) {
    const std::size_t scheme_end = url.find("://");
    if (scheme_end == std::string_view::npos) return {};
    const std::string_view rest = url.substr(scheme_end + 3);
    const std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    const std::size_t at = authority.rfind('@');
    return at == std::string_view::npos ? std::string_view() : authority.substr(0, at);
}

}  // namespace

bool LoadCliStation(const std::optional<std::string>& config, CliStation& station,
                    std::string& error) {
    const StartupFolders folders = FindStartupFolders(QCoreApplication::applicationDirPath());
    if (config) {
        station.file = *config;
        const FileBytes bytes = ReadWholeFile(*config);
        if (!bytes.ok) {
            error = "cannot read the settings " + *config + ": " + bytes.error;
            return false;
        }
        ApplyStationSettingsText(
            std::string_view(reinterpret_cast<const char*>(bytes.bytes.data()), bytes.bytes.size()),
            station.settings);
        station.file_read = true;
    } else {
        station.file = SettingsFileInForce(folders);
        station.file_read = ApplyStationSettingsFile(station.file, station.settings);
    }
    // "~" stands for the home folder here as in the window's other path keys.
    station.outbox_path =
        station.settings.outbox_path.empty()
            ? DefaultOutboxPath(Environment("XDG_STATE_HOME"), Environment("HOME"))
            : std::filesystem::path(
                  WithHomeFolder(station.settings.outbox_path, folders.home_folder));
    if (station.outbox_path.empty()) {
        error = "no folder for the outbox: neither HOME nor XDG_STATE_HOME is set; set OUTBOX_PATH";
        return false;
    }
    return true;
}

std::string WithoutSecrets(std::string text, const StationSettings& settings) {
    std::vector<std::string> secrets = {settings.influx_token, settings.satnogs_db_token};
    for (std::string_view url : {settings.influx_url, settings.satnogs_url}) {
        const std::string_view user_info = UserInfo(url);
        secrets.emplace_back(user_info);
        if (const std::size_t colon = user_info.find(':'); colon != std::string_view::npos)
            secrets.emplace_back(user_info.substr(colon + 1));
        // InfluxDB 1.x also takes the password as the query parameter "p".
        if (const auto password = QueryParameter(url, "p")) {
            secrets.emplace_back(*password);
            secrets.push_back(PercentDecoded(*password));
        }
    }
    // Longest first, so a part is not replaced before the whole it belongs to.
    std::ranges::sort(
        secrets, [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    for (const std::string& secret : secrets) ReplaceAll(text, secret);
    return text;
}

}  // namespace okris
