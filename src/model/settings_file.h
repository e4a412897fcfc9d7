// conf.ini: the image and capture folders, whether the snapshot button shows and whether only
// OKRIS beacons become records. A copy of the program with conf.ini in its own folder is portable
// and keeps its pictures and captures there; an installed one reads the user's configuration and
// puts them in the user's folders.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/session.h"

namespace okris {

struct StartupSettings {
    std::string image_path;                     // ImagePath: prefix of the snapshot file name
    bool image_path_set = false;                // IMAGE_PATH was given
    bool snapshot_button_visible = true;        // SCREENSHOT
    bool okris_only = false;                    // OKRIS_ONLY: records from OKRIS beacons only
    std::string kiss_source;                    // KISS_SOURCE: the live source used last
    std::string capture_path;                   // CAPTURE_PATH: folder of live captures
    ChartAxis chart_axis = ChartAxis::Records;  // CHART_AXIS: RECORDS or TIME
};

// CHART_AXIS: the chart's x axis as the window remembers it, "RECORDS" or "TIME".
inline constexpr std::string_view kChartAxisKey = "CHART_AXIS";
std::string_view ChartAxisSettingText(ChartAxis axis);
// Either text in any case; anything else is the record axis.
ChartAxis ChartAxisFromSetting(std::string_view value);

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

// Applies the setting lines of a conf.ini text in file order, so a later line wins. Keys and the
// SCREENSHOT, OKRIS_ONLY and CHART_AXIS values ignore case (only "YES" is yes); the IMAGE_PATH
// value keeps its case because file systems here are case-sensitive. Lines end in LF or CR LF;
// blanks and tabs around keys and values go. Empty lines, lines starting with "#", lines without
// "=" and unknown keys change nothing.
void ApplySettingsText(std::string_view text, StartupSettings& settings);

// Reads and applies the file at `path`; a file that cannot be read changes nothing.
// Returns whether it was read.
bool ApplySettingsFile(const std::filesystem::path& path, StartupSettings& settings);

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
    // What "~" at the start of IMAGE_PATH and CAPTURE_PATH stands for; empty: kept as written.
    std::filesystem::path home_folder;
};

struct LoadedSettings {
    StartupSettings settings;    // every setting read, for the window's own keys
    std::filesystem::path file;  // the conf.ini in force: settings the window remembers go there
    bool portable = false;       // the program folder's conf.ini was read
    // Where a connect records: CAPTURE_PATH, else the folder of IMAGE_PATH, else the program
    // folder of a portable copy, else the documents folder's OKRIS.
    std::string capture_folder;
};

// The conf.ini in force: the program folder's when it can be read (a portable copy), else the
// user's (with none set, the program folder's all the same). okris-cli takes its station keys from
// it, as the window does.
std::filesystem::path SettingsFileInForce(const StartupFolders& folders);

// `value` with a leading "~" (alone or before "/") standing for `home`; empty `home` keeps it.
std::string WithHomeFolder(std::string_view value, const std::filesystem::path& home);

// The folder part of an IMAGE_PATH prefix, up to its last "/"; empty (the current folder) when it
// has none.
std::string FolderOfPrefix(std::string_view prefix);

// Start-up: conf.ini in the program folder (or else the user's) may set the image folder, hide the
// snapshot button, keep only OKRIS beacons and put the chart on the time axis. The conf.ini in
// force: the program folder's when it can be read (a portable copy), else the user's (with none
// set, the program folder's all the same). Without IMAGE_PATH, snapshots go to the program folder
// of a portable copy, else to the pictures folder's OKRIS.
LoadedSettings LoadStartupSettings(Session& session, const StartupFolders& folders);

}  // namespace okris
