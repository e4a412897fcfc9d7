/*
 * Fills a CliStation with the station keys, either from the file --config names or from the
 * conf.ini found from the program's folder. It then derives the outbox path from those settings,
 * XDG_STATE_HOME and the home folder.
 */
#include "app/cli_station.h"

#include <QCoreApplication>

#include <cstdlib>
#include <string_view>

#include "model/file_bytes.h"
#include "model/settings_file.h"
#include "platform/startup_folders.h"

namespace okris {
namespace {

// An unset variable gives an empty view, the same as one set to the empty string.
std::string_view Environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string_view(value) : std::string_view();
}

}  // namespace

bool LoadCliStation(const std::optional<std::string>& config, CliStation& station,
                    std::string& error) {
    const StartupFolders folders = FindStartupFolders(QCoreApplication::applicationDirPath());
    // A --config file that cannot be read is an error. A missing default file is not: its outcome
    // is only recorded in file_read, and the settings keep their defaults.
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
        OutboxPathOf(station.settings, Environment("XDG_STATE_HOME"), folders.home_folder.string());
    // With no outbox path, no command that uses the outbox can run, so this fails before anything
    // is read.
    if (station.outbox_path.empty()) {
        error = "no folder for the outbox: neither HOME nor XDG_STATE_HOME is set; set " +
                std::string(SettingName(SettingKey::OutboxPath));
        return false;
    }
    return true;
}

}  // namespace okris
