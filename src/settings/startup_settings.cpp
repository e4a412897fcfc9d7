/*
 * Reads the window's own keys from a conf.ini text into StartupSettings and turns them into the
 * folders and display choices the session starts with. LoadStartupSettings first copies the
 * session's current choices into the settings, so any key the file leaves out keeps the session's
 * value. It then applies the file in force and resolves the image prefix and capture folder from
 * the given folders. Last, it writes the results back into the session. ApplySettingsText runs
 * each setting line through ApplySetting, which drops keys that are unknown or owned by something
 * other than the window.
 */
#include "settings/startup_settings.h"

#include <optional>

#include "model/file_bytes.h"

namespace okris {
namespace {

// Yes/no keys go through IsYes, the chart keys through their own parsers, and the path and source
// keys keep the value's text as it is.
void ApplySetting(const SettingLine& setting, StartupSettings& settings) {
    const auto [name, value] = setting;
    const std::optional<SettingKey> key = FindSetting(name);
    if (!key || SettingRowOf(*key).owner != SettingOwner::Window) return;
    switch (*key) {
        case SettingKey::ImagePath:
            settings.image_path.assign(value);
            // Marks an explicit ImagePath even when its value is empty, so LoadStartupSettings
            // uses the user's text instead of a default folder.
            settings.image_path_set = true;
            break;
        case SettingKey::Screenshot:
            settings.snapshot_button_visible = IsYes(value);
            break;
        case SettingKey::OkrisOnly:
            settings.okris_only = IsYes(value);
            break;
        case SettingKey::KissSource:
            settings.kiss_source.assign(value);
            break;
        case SettingKey::CapturePath:
            settings.capture_path.assign(value);
            break;
        case SettingKey::ChartAxis:
            settings.chart_axis = ChartAxisFromSetting(value);
            break;
        case SettingKey::ChartBars:
            settings.chart_bars = ChartBarsFromSetting(value);
            break;
        default:
            break;
    }
}

// Makes a folder usable as a file-name prefix, so a name appended to it lands inside the folder:
// "/home/a/Pictures" becomes "/home/a/Pictures/", and a path already ending in '/' is left as it
// is.
std::string AsFolderPrefix(const std::filesystem::path& folder) {
    std::string prefix = folder.string();
    if (!prefix.ends_with('/')) prefix += '/';
    return prefix;
}

}  // namespace

std::string_view ChartAxisSettingText(ChartAxis axis) {
    return axis == ChartAxis::Time ? "TIME" : "RECORDS";
}

ChartAxis ChartAxisFromSetting(std::string_view value) {
    return SameSettingKey(value, "TIME") ? ChartAxis::Time : ChartAxis::Records;
}

std::string_view ChartBarsSettingText(bool bars) {
    return bars ? "YES" : "NO";
}

bool ChartBarsFromSetting(std::string_view value) {
    return !SameSettingKey(value, "NO");
}

void ApplySettingsText(std::string_view text, StartupSettings& settings) {
    for (const SettingLine& setting : SettingLines(text)) ApplySetting(setting, settings);
}

bool ApplySettingsFile(const std::filesystem::path& path, StartupSettings& settings) {
    const FileBytes file = ReadWholeFile(path.string());
    if (!file.ok) return false;
    // The bytes are only viewed as text, not copied; `file` lives until the call returns.
    ApplySettingsText(
        std::string_view(reinterpret_cast<const char*>(file.bytes.data()), file.bytes.size()),
        settings);
    return true;
}

LoadedSettings LoadStartupSettings(Session& session, const StartupFolders& folders) {
    LoadedSettings loaded;
    StartupSettings& settings = loaded.settings;
    // These seeds are the defaults for keys absent from the file, and the same fields are written
    // back to the session at the end.
    settings.snapshot_button_visible = session.display.snapshot_button_visible;
    settings.okris_only = session.okris_only;
    settings.chart_axis = session.display.chart_axis;
    settings.chart_bars = session.display.chart_as_bars;
    loaded.file = SettingsFileInForce(folders);
    const bool read = ApplySettingsFile(loaded.file, settings);
    // The copy counts as portable only when the program folder's conf.ini is the file in force and
    // it was actually read.
    loaded.portable = read && loaded.file == folders.program_folder / "conf.ini";
    // An installed program must not write beside itself (run as root, that is /usr/bin).
    const bool use_pictures = !loaded.portable && !folders.pictures_folder.empty();
    const bool use_documents = !loaded.portable && !folders.documents_folder.empty();
    if (settings.image_path_set) {
        // A prefix: "~" alone names the home folder itself, not "~" before the file name.
        const bool home_alone = settings.image_path == "~" && !folders.home_folder.empty();
        settings.image_path = WithHomeFolder(settings.image_path, folders.home_folder);
        if (home_alone) settings.image_path = AsFolderPrefix(settings.image_path);
    } else {
        // With no ImagePath, the prefix is the pictures folder unless the copy is portable or that
        // folder is unknown, and the program folder otherwise.
        settings.image_path =
            AsFolderPrefix(use_pictures ? folders.pictures_folder : folders.program_folder);
    }
    settings.capture_path = WithHomeFolder(settings.capture_path, folders.home_folder);
    // Precedence: an explicit capture path, then the folder of an explicit image prefix, then
    // documents (when installed and known) or the program folder.
    if (!settings.capture_path.empty())
        loaded.capture_folder = settings.capture_path;
    else if (settings.image_path_set)
        loaded.capture_folder = FolderOfPrefix(settings.image_path);
    else
        loaded.capture_folder =
            (use_documents ? folders.documents_folder : folders.program_folder).string();

    session.workspace.ImagePath = settings.image_path;
    // A folder the user named is used as it is: a missing one shows as a snapshot not saved.
    session.workspace.CreateImageFolder = use_pictures && !settings.image_path_set;
    session.display.snapshot_button_visible = settings.snapshot_button_visible;
    session.okris_only = settings.okris_only;
    session.display.chart_axis = settings.chart_axis;
    session.display.chart_as_bars = settings.chart_bars;
    return loaded;
}

}  // namespace okris
