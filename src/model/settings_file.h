// conf.ini as text: its setting lines, how one is set, and which conf.ini is in force. A copy of
// the program with conf.ini in its own folder is portable and keeps its pictures and captures
// there; an installed one reads the user's configuration and puts them in the user's folders.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace okris {

// One "KEY = value" line of conf.ini, blanks and tabs around key and value removed.
struct SettingLine {
    std::string_view key, value;
};

// The setting lines of a conf.ini text in file order: a leading byte-order mark is dropped, lines
// end in LF or CR LF, and empty lines, lines starting with "#" and lines without "=" are no
// setting. Every reader of conf.ini splits it this way, so they agree on what a line says.
std::vector<SettingLine> SettingLines(std::string_view text);
// Whether two keys name the same setting: keys ignore the case of ASCII letters.
bool SameSettingKey(std::string_view a, std::string_view b);

// The value of `key`'s last line in a conf.ini text (trimmed, case kept), or nothing: what a
// dialog shows as the setting stands.
std::optional<std::string> SettingValue(std::string_view text, std::string_view key);

// `text` with the key's line set to `value` (the first such line replaced, later ones dropped, or
// a line appended): how the window remembers a setting.
std::string WithSetting(std::string_view text, std::string_view key, std::string_view value);

// The folders start-up looks at; the window finds them, so this stays free of the platform.
struct StartupFolders {
    std::filesystem::path program_folder;
    // Read when the program folder holds no readable conf.ini; empty: none.
    std::filesystem::path user_config_file;
    // An installed copy's default image and capture folders ("OKRIS" in the user's pictures and
    // documents), made when the first snapshot or connect needs them; empty: the program folder.
    std::filesystem::path pictures_folder;
    std::filesystem::path documents_folder;
    // What "~" at the start of the image and capture paths stands for; empty: kept as written.
    std::filesystem::path home_folder;
};

// The conf.ini in force: the program folder's when it can be read (a portable copy), else the
// user's (with none set, the program folder's all the same). okris-cli takes its station keys from
// it, as the window does.
std::filesystem::path SettingsFileInForce(const StartupFolders& folders);

// `value` with a leading "~" (alone or before "/") standing for `home`; empty `home` keeps it.
std::string WithHomeFolder(std::string_view value, const std::filesystem::path& home);

// The folder part of an image path prefix, up to its last "/"; empty (the current folder) when
// it has none.
std::string FolderOfPrefix(std::string_view prefix);

}  // namespace okris
