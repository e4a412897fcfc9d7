#include "model/settings_file.h"

#include <algorithm>

#include "model/byte_order_mark.h"
#include "model/file_bytes.h"

namespace okris {
namespace {

std::string_view Trim(std::string_view s) {
    constexpr std::string_view kBlanks = " \t";
    const auto first = s.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) return {};
    const auto last = s.find_last_not_of(kBlanks);
    return s.substr(first, last - first + 1);
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) {
        auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
        return upper(x) == upper(y);
    });
}

void ApplySettingsLine(std::string_view line, StartupSettings& settings) {
    // Only the raw first character marks a comment: " #x=1" is an unknown key instead.
    if (line.empty() || line.front() == '#') return;
    const auto equals = line.find('=');
    if (equals == std::string_view::npos) return;
    const std::string_view key = Trim(line.substr(0, equals));
    const std::string_view value = Trim(line.substr(equals + 1));
    if (EqualsIgnoringCase(key, "IMAGE_PATH"))
        settings.image_path.assign(value);
    else if (EqualsIgnoringCase(key, "SCREENSHOT"))
        settings.snapshot_button_visible = EqualsIgnoringCase(value, "YES");
}

}  // namespace

void ApplySettingsText(std::string_view text, StartupSettings& settings) {
    text = WithoutByteOrderMark(text);
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (line.ends_with('\r')) line.remove_suffix(1);
        ApplySettingsLine(line, settings);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
}

bool ApplySettingsFile(const std::filesystem::path& path, StartupSettings& settings) {
    const FileBytes file = ReadWholeFile(path.string());
    if (!file.ok) return false;
    ApplySettingsText(
        std::string_view(reinterpret_cast<const char*>(file.bytes.data()), file.bytes.size()),
        settings);
    return true;
}

void LoadStartupSettings(Session& session, const std::filesystem::path& program_folder) {
    StartupSettings settings;
    settings.image_path = program_folder.string();
    if (!settings.image_path.ends_with('/')) settings.image_path += '/';
    settings.snapshot_button_visible = session.display.Command1Visible;
    ApplySettingsFile(program_folder / "conf.ini", settings);
    session.workspace.ImagePath = settings.image_path;
    session.display.Command1Visible = settings.snapshot_button_visible;
}

}  // namespace okris
