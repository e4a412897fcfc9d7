// What keeps station settings from being saved: each invalid value, and a SatNOGS DB forwarding
// that could not send (the DB needs the station's callsign and position with every frame).
#pragma once

#include <string>
#include <vector>

#include "forward/station_settings.h"

namespace okris {

// "KEY: reason" each, invalid values first in file order; none: the settings may be saved.
std::vector<std::string> StationSettingsRefusals(const StationSettings& station);

}  // namespace okris
