// conf.ini: the image folder and whether the snapshot button shows. A copy of the program with
// conf.ini in its own folder is portable; an installed one reads the user's configuration.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "model/session.h"

namespace okris {

struct StartupSettings {
    std::string image_path;               // ImagePath: prefix of the snapshot file name
    bool snapshot_button_visible = true;  // Command1
};

// Applies the setting lines of a conf.ini text in file order, so a later line wins. Keys and the
// SCREENSHOT value ignore case; the IMAGE_PATH value keeps its case because file systems here
// are case-sensitive. Lines end in LF or CR LF; blanks and tabs around keys and values go.
// Empty lines, lines starting with "#", lines without "=" and unknown keys change nothing.
void ApplySettingsText(std::string_view text, StartupSettings& settings);

// Reads and applies the file at `path`; a file that cannot be read changes nothing.
// Returns whether it was read.
bool ApplySettingsFile(const std::filesystem::path& path, StartupSettings& settings);

// The folders start-up looks at; the window finds them, so this stays free of the platform.
struct StartupFolders {
    std::filesystem::path program_folder;
    bool program_folder_writable = true;
    // Read when the program folder holds no readable conf.ini; empty: none.
    std::filesystem::path user_config_file;
    // The default image folder when the program folder is not writable, created when the first
    // snapshot needs it; empty: the program folder all the same.
    std::filesystem::path pictures_folder;
};

// Start-up: ImagePath becomes the default image folder and a separator, then conf.ini in the
// program folder (or else the user's) may override it and hide the snapshot button.
void LoadStartupSettings(Session& session, const StartupFolders& folders);
// A portable copy: everything in `program_folder`.
void LoadStartupSettings(Session& session, const std::filesystem::path& program_folder);

}  // namespace okris
