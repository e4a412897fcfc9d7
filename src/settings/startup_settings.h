// The window's own keys of conf.ini: the image and capture folders, whether the snapshot button
// shows, whether only OKRIS beacons become records, the live source used last and the chart's
// axis and style.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "model/session.h"
#include "model/settings_file.h"
#include "settings/setting_table.h"

namespace okris {

struct StartupSettings {
    std::string image_path;                     // ImagePath: prefix of the snapshot file name
    bool image_path_set = false;                // the image path was given
    bool snapshot_button_visible = true;        // the snapshot button shows
    bool okris_only = false;                    // records from OKRIS beacons only
    std::string kiss_source;                    // the live source used last
    std::string capture_path;                   // folder of live captures
    ChartAxis chart_axis = ChartAxis::Records;  // as remembered by the "T" box
    bool chart_bars = true;                     // bars or line, as the "B" key left it
};

// The chart's x axis as the window remembers it, "RECORDS" or "TIME".
inline constexpr std::string_view kChartAxisKey = SettingName(SettingKey::ChartAxis);
std::string_view ChartAxisSettingText(ChartAxis axis);
// Either text in any case; anything else is the record axis.
ChartAxis ChartAxisFromSetting(std::string_view value);

// The chart's style as the window remembers it: "YES" for bars, "NO" for a line.
inline constexpr std::string_view kChartBarsKey = SettingName(SettingKey::ChartBars);
std::string_view ChartBarsSettingText(bool bars);
// "NO" in any case is a line; anything else bars, the default style.
bool ChartBarsFromSetting(std::string_view value);

// Applies the window's setting lines of a conf.ini text in file order, so a later line wins. Keys
// and the yes/no and axis values ignore case (only "YES" is yes); the image path keeps its case
// because file systems here are case-sensitive. Lines end in LF or CR LF; blanks and tabs around
// keys and values go. Empty lines, lines starting with "#", lines without "=" and keys the window
// does not own change nothing.
void ApplySettingsText(std::string_view text, StartupSettings& settings);

// Reads and applies the file at `path`; a file that cannot be read changes nothing.
// Returns whether it was read.
bool ApplySettingsFile(const std::filesystem::path& path, StartupSettings& settings);

struct LoadedSettings {
    StartupSettings settings;    // every setting read, for the window's own keys
    std::filesystem::path file;  // the conf.ini in force: settings the window remembers go there
    bool portable = false;       // the program folder's conf.ini was read
    // Where a connect records: the capture path, else the folder of the image path, else the
    // program folder of a portable copy, else the documents folder's OKRIS.
    std::string capture_folder;
};

// Start-up: conf.ini in the program folder (or else the user's) may set the image folder, hide the
// snapshot button, keep only OKRIS beacons and put the chart on the time axis. The conf.ini in
// force: the program folder's when it can be read (a portable copy), else the user's (with none
// set, the program folder's all the same). Without an image path, snapshots go to the program
// folder of a portable copy, else to the pictures folder's OKRIS.
LoadedSettings LoadStartupSettings(Session& session, const StartupFolders& folders);

}  // namespace okris
