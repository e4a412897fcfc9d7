// conf.ini text through the start-up settings parser.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "model/settings_file.h"
#include "settings/startup_settings.h"

namespace {

constexpr std::string_view kUnset = "<unset>";

okris::StartupSettings Apply(std::string_view text, okris::StartupSettings settings) {
    okris::ApplySettingsText(text, settings);
    return settings;
}

bool Same(const okris::StartupSettings& a, const okris::StartupSettings& b) {
    return a.image_path == b.image_path && a.snapshot_button_visible == b.snapshot_button_visible &&
           a.okris_only == b.okris_only;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    okris::StartupSettings initial;
    initial.image_path = kUnset;
    const okris::StartupSettings once = Apply(text, initial);

    // The last line of each key decides, whatever came before.
    OKRIS_FUZZ_CHECK(Same(Apply(text, once), once));

    if (once.image_path != kUnset) {
        const std::string& path = once.image_path;
        OKRIS_FUZZ_CHECK(path.find('\n') == std::string::npos);
        if (!path.empty()) {
            OKRIS_FUZZ_CHECK(path.front() != ' ' && path.front() != '\t');
            OKRIS_FUZZ_CHECK(path.back() != ' ' && path.back() != '\t');
            OKRIS_FUZZ_CHECK(text.find(path) != std::string_view::npos);
        }
    }

    // Lines are independent: applying them one by one gives the same as the whole text.
    okris::StartupSettings by_line = initial;
    std::string_view rest = text;
    if (rest.starts_with("\xEF\xBB\xBF")) rest.remove_prefix(3);
    while (!rest.empty()) {
        const auto end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        // A mark inside the text is part of a key that matches nothing; alone it would be skipped.
        if (!line.starts_with("\xEF\xBB\xBF")) okris::ApplySettingsText(line, by_line);
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    OKRIS_FUZZ_CHECK(Same(by_line, once));

    // A setting line after any text, in any case and with blanks, still takes effect.
    std::string more(text);
    more += "\n screenshot\t= Yes \r\n Image_Path = /pics/x=y/ \r\n okris_only = yes\r\n";
    const okris::StartupSettings after = Apply(more, initial);
    OKRIS_FUZZ_CHECK(after.snapshot_button_visible);
    OKRIS_FUZZ_CHECK(after.okris_only);
    OKRIS_FUZZ_CHECK(after.image_path == "/pics/x=y/");
    more += "SCREENSHOT=NO\n";
    OKRIS_FUZZ_CHECK(!Apply(more, initial).snapshot_button_visible);
    return 0;
}
