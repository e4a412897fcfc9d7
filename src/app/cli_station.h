// Where okris-cli takes its station and forwarding keys from, and where its outbox lives.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "forward/station_settings.h"

namespace okris {

struct CliStation {
    StationSettings settings;
    std::filesystem::path file;  // the conf.ini read, or looked for
    bool file_read = false;
    std::filesystem::path outbox_path;  // SettingKey::OutboxPath, else the default
};

// The station keys (and only those) of --config PATH, else of the conf.ini the window reads: the
// one beside the program when it can be read, else the user's. Needs the QCoreApplication. False,
// with `error` set, when --config names a file that cannot be read.
bool LoadCliStation(const std::optional<std::string>& config, CliStation& station,
                    std::string& error);

}  // namespace okris
