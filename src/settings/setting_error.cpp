/*
 * Keeps one refused-value reason per key or key pair. SetSettingError replaces or removes an
 * entry, ErrorAbout finds single-key entries, and Text formats an entry for users.
 */
#include "settings/setting_error.h"

#include <algorithm>
#include <utility>

namespace okris {

std::string SettingError::Text() const {
    std::string text(SettingName(key));
    if (with) text.append("/").append(SettingName(*with));
    return text.append(": ").append(reason);
}

void SetSettingError(std::vector<SettingError>& errors, SettingKey key, std::string reason,
                     std::optional<SettingKey> with) {
    // `with` is compared too, so a key's own error and its error paired with another key are kept
    // apart.
    std::erase_if(errors, [&](const SettingError& e) { return e.key == key && e.with == with; });
    if (!reason.empty()) errors.push_back({key, std::move(reason), with});
}

const SettingError* ErrorAbout(std::span<const SettingError> errors,
                               std::initializer_list<SettingKey> keys) {
    const auto found = std::ranges::find_if(errors, [&](const SettingError& e) {
        // Pair errors are skipped even when their key is listed.
        return !e.with && std::ranges::find(keys, e.key) != keys.end();
    });
    return found == errors.end() ? nullptr : &*found;
}

std::vector<std::string> ErrorTexts(std::span<const SettingError> errors) {
    std::vector<std::string> texts;
    texts.reserve(errors.size());
    for (const SettingError& error : errors) texts.push_back(error.Text());
    return texts;
}

}  // namespace okris
