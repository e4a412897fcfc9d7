/*
 * Looks conf.ini names up in kSettingTable and runs a row's own check with its error text.
 */
#include "settings/setting_table.h"

#include "model/settings_file.h"

namespace okris {

std::optional<SettingKey> FindSetting(std::string_view name) {
    for (const SettingRow& row : kSettingTable)
        if (SameSettingKey(row.name, name)) return row.key;
    return std::nullopt;
}

std::string SettingProblem(SettingKey key, std::string_view value) {
    const SettingRow& row = SettingRowOf(key);
    // For ChartBars and "MAYBE", the result is "\"MAYBE\" is neither YES nor NO".
    return row.check(value, row.error);
}

}  // namespace okris
