/*
 * Updates keys in a settings text file. The existing file is read whole; when it is missing, the
 * text starts empty and the parent folder is created. Each change is then applied in turn through
 * WithSetting. The result is written atomically, readable by its owner only when the text holds a
 * secret. Both RememberSetting overloads wrap a single change.
 */
#include "export/setting_update.h"

#include <filesystem>
#include <system_error>

#include "export/atomic_file_writer.h"
#include "model/file_bytes.h"
#include "model/settings_file.h"
#include "settings/setting_secrets.h"

namespace okris {

bool RememberSettings(const std::string& path, std::span<const SettingValueChange> changes,
                      std::string& error) {
    std::error_code ec;
    std::string text;
    // If exists() fails, it sets ec and returns false, so the path is treated as missing and the
    // text starts empty.
    if (std::filesystem::exists(path, ec)) {
        const FileBytes file = ReadWholeFile(path);
        if (!file.ok) {
            error = file.error;
            return false;
        }
        text.assign(file.bytes.begin(), file.bytes.end());
    } else if (const auto folder = std::filesystem::path(path).parent_path(); !folder.empty()) {
        std::filesystem::create_directories(folder, ec);  // the user's configuration folder
    }
    // Each change works on the text the earlier ones produced, so the order of `changes` is the
    // order applied.
    for (const SettingValueChange& change : changes)
        text = WithSetting(text, change.key, change.value);
    // conf.ini holds the station's tokens too: every write of it decides who may read it.
    const FileAccess access =
        SettingsTextHoldsSecret(text) ? FileAccess::OwnerOnly : FileAccess::Default;
    return WriteFileAtomically(path, text, error, access);
}

bool RememberSetting(const std::string& path, std::string_view key, std::string_view value,
                     std::string& error) {
    const SettingValueChange change{std::string(key), std::string(value)};
    // This is a one-element span over a local value, which lives until RememberSettings returns.
    return RememberSettings(path, std::span(&change, 1), error);
}

bool RememberSetting(const std::string& path, SettingKey key, std::string_view value,
                     std::string& error) {
    return RememberSetting(path, SettingName(key), value, error);
}

}  // namespace okris
