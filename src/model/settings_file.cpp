/*
 * Splits conf.ini text into trimmed key and value lines and reads or rewrites one setting through
 * the same line parser, so both agree on which line holds a key. It also picks the conf.ini in
 * force and expands paths.
 */
#include "model/settings_file.h"

#include <algorithm>
#include <optional>

#include "model/byte_order_mark.h"
#include "model/file_bytes.h"

namespace okris {
namespace {

// Only spaces and tabs are removed; an all-blank input gives an empty view, so " =x" has an empty
// key.
std::string_view Trim(std::string_view s) {
    constexpr std::string_view kBlanks = " \t";
    const auto first = s.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) return {};
    const auto last = s.find_last_not_of(kBlanks);
    return s.substr(first, last - first + 1);
}

// The key and value of a setting line; none for empty, comment and "="-less lines.
std::optional<SettingLine> ParseSettingLine(std::string_view line) {
    // Only the raw first character marks a comment: " #x=1" is an unknown key instead.
    if (line.empty() || line.front() == '#') return std::nullopt;
    // The first "=" splits the line, so "a=b=c" gives key "a" and value "b=c".
    const auto equals = line.find('=');
    if (equals == std::string_view::npos) return std::nullopt;
    return SettingLine{Trim(line.substr(0, equals)), Trim(line.substr(equals + 1))};
}

bool IsSettingOf(std::string_view line, std::string_view key) {
    const std::optional<SettingLine> setting = ParseSettingLine(line);
    return setting && SameSettingKey(setting->key, key);
}

}  // namespace

std::vector<SettingLine> SettingLines(std::string_view text) {
    std::vector<SettingLine> settings;
    text = WithoutByteOrderMark(text);
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (const std::optional<SettingLine> setting = ParseSettingLine(line))
            settings.push_back(*setting);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return settings;
}

bool SameSettingKey(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) {
        // Only a to z are folded; other bytes, non-ASCII ones included, must match exactly.
        auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
        return upper(x) == upper(y);
    });
}

std::optional<std::string> SettingValue(std::string_view text, std::string_view key) {
    std::optional<std::string> value;
    for (const SettingLine& setting : SettingLines(text))
        if (SameSettingKey(setting.key, key)) value = std::string(setting.value);
    return value;
}

std::string WithSetting(std::string_view text, std::string_view key, std::string_view value) {
    const std::string setting = std::string(key) + "=" + std::string(value);
    // The new line ends in CR LF if any line of the text does, else in LF.
    const std::string_view eol = text.find("\r\n") != std::string_view::npos ? "\r\n" : "\n";
    std::string out;
    bool placed = false;
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line =
            text.substr(0, end == std::string_view::npos ? text.size() : end + 1);
        text.remove_prefix(line.size());
        std::string_view bare = line;
        while (bare.ends_with('\n') || bare.ends_with('\r')) bare.remove_suffix(1);
        if (!IsSettingOf(bare, key)) {
            out.append(line);
            // A final line without LF gets one, so nothing is joined onto it.
            if (!line.ends_with('\n')) out.append(eol);
        } else if (!placed) {
            // Only the first line of the key is replaced, in place; later ones reach neither
            // branch and are left out.
            out.append(setting).append(eol);
            placed = true;
        }
    }
    // With no line of the key, an empty text included, the setting goes at the end.
    if (!placed) out.append(setting).append(eol);
    return out;
}

std::filesystem::path SettingsFileInForce(const StartupFolders& folders) {
    std::filesystem::path beside_program = folders.program_folder / "conf.ini";
    // A readable program-folder file wins; with no user file set, the program folder's path is
    // returned even when it cannot be read.
    if (ReadWholeFile(beside_program.string()).ok || folders.user_config_file.empty())
        return beside_program;
    return folders.user_config_file;
}

std::string WithHomeFolder(std::string_view value, const std::filesystem::path& home) {
    // Only "~" or "~/" expands: home "/home/a/" and "~/x" give "/home/a/x", while "~b" stays as
    // written.
    if (home.empty() || !(value == "~" || value.starts_with("~/"))) return std::string(value);
    std::string expanded = home.string();
    while (expanded.size() > 1 && expanded.ends_with('/')) expanded.pop_back();
    // With home "/", "~/x" gives "/x" rather than "//x", and "~" alone gives "/".
    if (expanded == "/" && value.size() > 1) expanded.clear();
    return expanded.append(value.substr(1));
}

std::string FolderOfPrefix(std::string_view prefix) {
    const auto slash = prefix.rfind('/');
    return slash == std::string_view::npos ? std::string()
                                           : std::string(prefix.substr(0, slash + 1));
}

}  // namespace okris
