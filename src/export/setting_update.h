// Remembering conf.ini settings for the next start, without touching the rest of the file.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "settings/setting_table.h"

namespace okris {

struct SettingValueChange {
    std::string key;
    std::string value;
};

// Sets each key to its value in the settings file at `path` (creating the file and its folder
// when missing) and replaces the file only once the new text is complete. A file that exists but
// cannot be read is left alone, so its other settings are never lost. A text that holds a secret
// (a token, credentials in a URL) is written readable by its owner only. False, with `error`,
// when nothing was written.
bool RememberSettings(const std::string& path, std::span<const SettingValueChange> changes,
                      std::string& error);
bool RememberSetting(const std::string& path, std::string_view key, std::string_view value,
                     std::string& error);
bool RememberSetting(const std::string& path, SettingKey key, std::string_view value,
                     std::string& error);

}  // namespace okris
