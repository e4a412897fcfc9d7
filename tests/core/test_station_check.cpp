// What the station dialog refuses to save.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forward/station_check.h"

namespace okris {
namespace {

struct RefusalCase {
    const char* name;
    const char* conf_ini;
    std::vector<std::string> keys;  // the keys named, in order
};
class StationRefusalTest : public testing::TestWithParam<RefusalCase> {};

TEST_P(StationRefusalTest, NamesTheKeys) {
    StationSettings station;
    ApplyStationSettingsText(GetParam().conf_ini, station);
    std::vector<std::string> keys;
    for (const std::string& refusal : ErrorTexts(StationSettingsRefusals(station)))
        keys.push_back(refusal.substr(0, refusal.find(':')));
    EXPECT_EQ(keys, GetParam().keys);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, StationRefusalTest,
    testing::Values(
        RefusalCase{"NothingOn", "", {}},
        RefusalCase{"SatnogsComplete",
                    "SATNOGS_FORWARD=YES\nSTATION_CALLSIGN=DL1ABC\nSTATION_LOCATOR=JO62qm\n",
                    {}},
        RefusalCase{"SatnogsByDegrees",
                    "SATNOGS_FORWARD=YES\nSTATION_CALLSIGN=DL1ABC\nSTATION_LATITUDE=52.5\n"
                    "STATION_LONGITUDE=-13.4\n",
                    {}},
        RefusalCase{"SatnogsWithoutStation",
                    "SATNOGS_FORWARD=YES\n",
                    {"STATION_CALLSIGN", "STATION_LOCATOR"}},
        RefusalCase{
            "InfluxNeedsNoStation", "INFLUX_URL=http://127.0.0.1:8086/write?db=okris\n", {}},
        RefusalCase{"InvalidValueNamed", "NORAD_QT7KVA=abc\n", {"NORAD_QT7KVA"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace okris
