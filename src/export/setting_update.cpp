#include "export/setting_update.h"

#include <filesystem>
#include <system_error>

#include "export/atomic_file_writer.h"
#include "model/file_bytes.h"
#include "model/settings_file.h"

namespace okris {

bool RememberSetting(const std::string& path, std::string_view key, std::string_view value,
                     std::string& error) {
    std::error_code ec;
    std::string before;
    if (std::filesystem::exists(path, ec)) {
        const FileBytes file = ReadWholeFile(path);
        if (!file.ok) {
            error = file.error;
            return false;
        }
        before.assign(file.bytes.begin(), file.bytes.end());
    } else if (const auto folder = std::filesystem::path(path).parent_path(); !folder.empty()) {
        std::filesystem::create_directories(folder, ec);  // the user's configuration folder
    }
    return WriteFileAtomically(path, WithSetting(before, key, value), error);
}

}  // namespace okris
