// A conf.ini value refused, kept by the key it is about.
#pragma once

#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "settings/setting_table.h"

namespace okris {

struct SettingError {
    SettingKey key;
    std::string reason;                // never quotes a secret
    std::optional<SettingKey> with{};  // set when the fault lies in two keys together

    // "KEY: reason", or "KEY/OTHER: reason" for two keys together: how users see it.
    std::string Text() const;
    bool operator==(const SettingError&) const = default;
};

// Keeps one error per key (or pair of keys): `reason` replaces an earlier one, an empty reason
// removes it.
void SetSettingError(std::vector<SettingError>& errors, SettingKey key, std::string reason,
                     std::optional<SettingKey> with = std::nullopt);

// The first error about one of `keys` alone, or none.
const SettingError* ErrorAbout(std::span<const SettingError> errors,
                               std::initializer_list<SettingKey> keys);

std::vector<std::string> ErrorTexts(std::span<const SettingError> errors);

}  // namespace okris
