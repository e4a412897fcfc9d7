#include "settings/setting_table.h"

#include "model/settings_file.h"

namespace okris {

std::optional<SettingKey> FindSetting(std::string_view name) {
    for (const SettingSpec& spec : kSettingTable)
        if (SameSettingKey(spec.name, name)) return spec.key;
    return std::nullopt;
}

std::string SettingProblem(SettingKey key, std::string_view value) {
    const SettingSpec& spec = SettingSpecOf(key);
    return spec.check(value, spec.error);
}

}  // namespace okris
