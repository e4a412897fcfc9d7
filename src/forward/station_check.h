// What keeps station settings from being saved: each invalid value, and a SatNOGS DB forwarding
// that could not send (the DB needs the station's callsign and position with every frame).
#pragma once

#include <vector>

#include "forward/station_settings.h"

namespace okris {

// Invalid values first in file order; none: the settings may be saved.
std::vector<SettingError> StationSettingsRefusals(const StationSettings& station);

}  // namespace okris
