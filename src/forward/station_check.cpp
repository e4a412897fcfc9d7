#include "forward/station_check.h"

namespace okris {

std::vector<std::string> StationSettingsRefusals(const StationSettings& station) {
    std::vector<std::string> refusals = station.errors;
    if (!refusals.empty() || !station.satnogs_forward) return refusals;
    if (station.callsign.empty())
        refusals.push_back("STATION_CALLSIGN: the SatNOGS DB needs the station's callsign");
    if (!station.Position())
        refusals.push_back(
            "STATION_LOCATOR: the SatNOGS DB needs the station's position (a locator, or "
            "STATION_LATITUDE and STATION_LONGITUDE)");
    return refusals;
}

}  // namespace okris
