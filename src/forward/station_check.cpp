/*
 * Lists what keeps station settings from being saved. Value errors already recorded are returned
 * alone. Only when there are none, and SatNOGS forwarding is on, are the callsign and position
 * checked.
 */
#include "forward/station_check.h"

#include <string>

namespace okris {

std::vector<SettingError> StationSettingsRefusals(const StationSettings& station) {
    std::vector<SettingError> refusals = station.errors;
    // Forwarding needs are reported only once every value is valid and forwarding is wanted.
    if (!refusals.empty() || !station.satnogs_forward) return refusals;
    if (station.callsign.empty())
        refusals.push_back(
            {SettingKey::StationCallsign, "the SatNOGS DB needs the station's callsign"});
    if (!station.Position())
        refusals.push_back({SettingKey::StationLocator,
                            "the SatNOGS DB needs the station's position (a locator, or " +
                                std::string(SettingName(SettingKey::StationLatitude)) + " and " +
                                std::string(SettingName(SettingKey::StationLongitude)) + ")"});
    return refusals;
}

}  // namespace okris
