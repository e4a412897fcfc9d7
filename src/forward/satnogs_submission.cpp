/*
 * Builds the SatNOGS DB form POST for one frame. Each field is percent-encoded and appended to a
 * single body in a fixed order. The reception time is written as UTC with milliseconds, the frame
 * as uppercase hex, and the request goes to the station's configured SatNOGS URL.
 */
#include "forward/satnogs_submission.h"

#include "build_info.h"
#include "model/byte_fields.h"
#include "model/utc_time_argument.h"
#include "url/url_encoding.h"

namespace okris {
namespace {

void AppendField(std::string& body, std::string_view name, std::string_view value) {
    // The '&' goes only between fields, so the first field starts the body with no leading
    // separator.
    if (!body.empty()) body.push_back('&');
    body.append(name).push_back('=');
    body.append(PercentEncoded(value));
}

}  // namespace

std::string SatnogsTimestamp(std::chrono::sys_time<std::chrono::milliseconds> time) {
    const auto second = std::chrono::floor<std::chrono::seconds>(time);
    std::string text = ReceptionTimeText(second);
    // Index 10 holds the separator between date and time, which the DB wants as 'T'
    // ("2021-03-15T13:14:04").
    text[10] = 'T';
    // The difference from the floored second is always 0 to 999, so three digits suffice: 940 ms
    // gives '9', '4', '0' and so ".940Z".
    const auto millis = (time - second).count();
    text.push_back('.');
    text.push_back(static_cast<char>('0' + millis / 100));
    text.push_back(static_cast<char>('0' + millis / 10 % 10));
    text.push_back(static_cast<char>('0' + millis % 10));
    text.push_back('Z');
    return text;
}

std::string UpperHex(std::span<const std::uint8_t> bytes) {
    std::string hex;
    hex.reserve(2 * bytes.size());
    for (std::uint8_t b : bytes) AppendHexByte2(hex, b);
    return hex;
}

HttpRequest SatnogsRequest(const StationSettings& station, const SatnogsSubmission& submission) {
    const std::optional<StationPosition> position = station.Position();
    std::string body;
    AppendField(body, "noradID", std::to_string(submission.norad));
    AppendField(body, "source", station.callsign);
    // reception_time holds whole seconds, so after the conversion to milliseconds the text always
    // ends in ".000Z".
    AppendField(body, "timestamp", SatnogsTimestamp(submission.reception_time));
    AppendField(body, "frame", UpperHex(submission.frame));
    AppendField(body, "locator", "longLat");
    // Without a position the fields go empty and the server's 400 names them: a settings error.
    AppendField(body, "longitude", position ? LongitudeText(position->longitude) : "");
    AppendField(body, "latitude", position ? LatitudeText(position->latitude) : "");
    AppendField(body, "version", "okris-decoder " + std::string(kProgramVersion));

    HttpRequest request;
    request.method = "POST";
    request.url = station.satnogs_url;
    request.headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
    request.body = std::move(body);
    return request;
}

}  // namespace okris
