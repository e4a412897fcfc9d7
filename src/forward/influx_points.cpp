#include "forward/influx_points.h"

#include <charconv>
#include <cmath>

#include "url/url_encoding.h"

namespace okris {
namespace {

constexpr std::string_view kMeasurement = "okris";

// Line protocol escapes with a backslash: measurements their commas and blanks; tag keys, tag
// values and field keys also their equals signs.
std::string Escaped(std::string_view text, std::string_view specials) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (specials.find(c) != std::string_view::npos) out.push_back('\\');
        out.push_back(c);
    }
    return out;
}
std::string EscapedKey(std::string_view text) {
    return Escaped(text, ", =");
}

std::array<std::string, kChannelCount> MakeFieldKeys() {
    std::array<std::string, kChannelCount> keys;
    for (ChannelIndex i = 0; i < kChannelCount; ++i) {
        bool shared = false;
        for (ChannelIndex earlier = 0; earlier < i; ++earlier)
            shared = shared || Caption(earlier) == Caption(i);
        std::string name(Caption(i));
        // Channels are numbered from 0 for the user, as the report and the window number them.
        if (shared) name += " (" + std::to_string(i) + ")";
        keys[static_cast<std::size_t>(i)] = EscapedKey(name);
    }
    return keys;
}

void AppendNumber(std::string& out, double value) {
    char digits[32];
    // The shortest text that reads back as the same double.
    const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
    if (ec == std::errc()) out.append(digits, end);
}

}  // namespace

const std::array<std::string, kChannelCount>& InfluxFieldKeys() {
    static const std::array<std::string, kChannelCount> keys = MakeFieldKeys();
    return keys;
}

std::string InfluxLine(std::string_view station, const InfluxPoint& point) {
    std::array<double, kChannelCount> values{};
    DecodeFrameValues(point.frame, values);
    const auto& keys = InfluxFieldKeys();

    std::string line = Escaped(kMeasurement, ", ");
    line += ",satellite=";
    line += EscapedKey(SatelliteName(point.satellite));
    // The protocol has no empty tag value: a station without a callsign goes without the tag.
    if (!station.empty()) {
        line += ",station=";
        line += EscapedKey(station);
    }
    char separator = ' ';
    for (std::size_t k = 0; k < values.size(); ++k) {
        // No NaN or infinity in line protocol: such a value is left out of the point.
        if (!std::isfinite(values[k])) continue;
        line.push_back(separator);
        separator = ',';
        line += keys[k];
        line.push_back('=');
        AppendNumber(line, values[k]);
    }
    if (separator == ' ') return {};  // no field: no point
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(
                            point.reception_time.time_since_epoch())
                            .count() +
                        point.same_second_index;
    line.push_back(' ');
    line += std::to_string(millis);
    return line;
}

HttpRequest InfluxRequest(const StationSettings& station, std::span<const std::string> lines) {
    // Our timestamps are milliseconds, whatever precision the user's URL asks for.
    const std::string_view url = station.influx_url;
    constexpr std::array<std::string_view, 1> kPrecision = {"precision"};
    std::string target = WithoutQueryParameters(url.substr(0, url.find('#')), kPrecision);
    if (target.find('?') == std::string::npos)
        target.push_back('?');
    else if (!target.ends_with('?') && !target.ends_with('&'))
        target.push_back('&');
    target += "precision=ms";

    HttpRequest request;
    request.method = "POST";
    request.url = std::move(target);
    request.headers = {{"Content-Type", "text/plain; charset=utf-8"}};
    if (!station.influx_token.empty())
        request.headers.emplace_back("Authorization", "Token " + station.influx_token);
    std::size_t size = 0;
    for (const std::string& line : lines) size += line.size() + 1;
    request.body.reserve(size);
    for (std::size_t k = 0; k < lines.size(); ++k) {
        if (k > 0) request.body.push_back('\n');
        request.body += lines[k];
    }
    return request;
}

std::string InfluxDatabase(std::string_view url) {
    const std::optional<std::string_view> db = QueryParameter(url, "db");
    return db ? PercentDecoded(*db) : std::string();
}

}  // namespace okris
