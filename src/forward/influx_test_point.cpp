#include "forward/influx_test_point.h"

#include <array>

#include "forward/influx_points.h"

namespace okris {
namespace {

// A tag value as line protocol wants it: commas, equals signs and blanks escaped.
std::string EscapedTagValue(std::string_view value) {
    std::string escaped;
    for (char c : value) {
        if (c == ',' || c == '=' || c == ' ') escaped.push_back('\\');
        escaped.push_back(c);
    }
    return escaped;
}

}  // namespace

std::string InfluxTestLine(std::string_view station, std::chrono::system_clock::time_point now) {
    const auto ms = std::chrono::floor<std::chrono::milliseconds>(now).time_since_epoch().count();
    std::string line = "okris";
    if (!station.empty()) line += ",station=" + EscapedTagValue(station);
    // The field is not named "test": InfluxDB 3 refuses a tag and a field of one name.
    return line + ",test=1 value=1 " + std::to_string(ms);
}

HttpRequest InfluxTestRequest(const StationSettings& station,
                              std::chrono::system_clock::time_point now) {
    const std::array<std::string, 1> lines{InfluxTestLine(station.callsign, now)};
    return InfluxRequest(station, lines);
}

}  // namespace okris
