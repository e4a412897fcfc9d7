// InfluxDB line protocol, one point per beacon:
//   okris,satellite=OKRIS-A,station=DL1ABC Battery\ 1\ Volt=7.81,...,Battery\ 1\ Volt\ (66)=...
//   1600000000123
// Measurement "okris"; tags satellite and station; one float field per channel named by its
// caption (a caption an earlier channel already has gets " (N)", N the channel number); time in
// milliseconds (POST .../write?...&precision=ms). Beacons of one satellite that share a reception
// second are kept apart by milliseconds: the k-th beacon of that second (k from 0, in the order
// they were queued) is stamped at second*1000 + k, so one series holds them all.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "forward/http_exchange.h"
#include "forward/received_beacon.h"
#include "forward/station_settings.h"

namespace okris {

// The field key of each channel, escaped as the protocol requires (commas, equals signs, blanks).
const std::array<std::string, kChannelCount>& InfluxFieldKeys();

struct InfluxPoint {
    Satellite satellite = Satellite::OkrisA;
    std::chrono::sys_seconds reception_time{};
    int same_second_index = 0;  // k above
    std::span<const std::uint8_t> frame;
};

// One line, without the line end.
std::string InfluxLine(std::string_view station, const InfluxPoint& point);

// The write request for these lines ("\n"-joined): the InfluxDB URL with precision=ms added, and
// "Authorization: Token ..." when a token is set.
HttpRequest InfluxRequest(const StationSettings& station, std::span<const std::string> lines);

// The database named in a /write URL's "db" parameter (for the 404 message), or empty.
std::string InfluxDatabase(std::string_view url);

}  // namespace okris
