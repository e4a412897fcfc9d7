// Secrets of conf.ini: the values the table marks secret never show, and a settings file that
// holds one is readable by its owner only.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "settings/setting_table.h"

namespace okris {

struct KeyedValue {
    SettingKey key;
    std::string_view value;
};

// Every occurrence of `secret` in `text` replaced by `mask`; an empty secret changes nothing.
void MaskSecret(std::string& text, std::string_view secret, std::string_view mask = "***");

// `text` with the secrets of `values` masked: a secret value whole, and the user and password in
// a URL (InfluxDB's "p" parameter too; a password as written and decoded), each URL shown
// credential-free.
std::string WithoutSecretValues(std::string text, std::span<const KeyedValue> values);

// Whether a conf.ini text holds a secret: a secret key with a value, or a URL key with
// credentials in it. The program writes such a file readable by its owner only.
bool SettingsTextHoldsSecret(std::string_view text);

}  // namespace okris
