// Remembering one conf.ini setting for the next start, without touching the rest of the file.
#pragma once

#include <string>
#include <string_view>

namespace okris {

// Sets `key` to `value` in the settings file at `path` (creating the file and its folder when
// missing) and replaces the file only once the new text is complete. A file that exists but
// cannot be read is left alone, so its other settings are never lost. False, with `error`, when
// nothing was written.
bool RememberSetting(const std::string& path, std::string_view key, std::string_view value,
                     std::string& error);

}  // namespace okris
