// The station dialog's "Send test" for InfluxDB: one point that shows the URL, database and token
// work, written where the beacons go (measurement okris) but in a series of its own (tag test=1,
// no satellite tag), so a dashboard that picks a satellite never draws it.
//   okris,station=DL1ABC,test=1 value=1 1600000000123
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "forward/http_exchange.h"
#include "forward/station_settings.h"

namespace okris {

std::string InfluxTestLine(std::string_view station, std::chrono::system_clock::time_point now);

// The write request carrying that one line, made as beacons' requests are (precision=ms, token).
HttpRequest InfluxTestRequest(const StationSettings& station,
                              std::chrono::system_clock::time_point now);

}  // namespace okris
