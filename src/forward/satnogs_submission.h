// The SatNOGS DB telemetry submission ("SiDS"): one form-encoded POST per frame.
//   noradID=43803&source=DL1ABC&timestamp=2021-03-15T13:14:04.000Z&frame=8E84...&locator=longLat
//   &longitude=13.40E&latitude=52.52N&version=okris-decoder%200.3
// 201 is success; 400 names a bad field.
#pragma once

#include <chrono>
#include <span>
#include <string>
#include <string_view>

#include "forward/http_exchange.h"
#include "forward/station_settings.h"

namespace okris {

// "2021-03-15T13:14:04.000Z".
std::string SatnogsTimestamp(std::chrono::sys_time<std::chrono::milliseconds> time);
// Uppercase hex, no spaces.
std::string UpperHex(std::span<const std::uint8_t> bytes);

struct SatnogsSubmission {
    int norad = 0;
    std::chrono::sys_seconds reception_time{};
    std::span<const std::uint8_t> frame;
};

// The request for one frame; the station must have a callsign and a position.
HttpRequest SatnogsRequest(const StationSettings& station, const SatnogsSubmission& submission);

}  // namespace okris
