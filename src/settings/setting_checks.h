// How each conf.ini value is read: the checks the settings table names, and the typed readings
// the loaders keep. A check gives the reason a value is refused (never quoting a secret), or
// empty when the value is taken; `invalid` is the key's own text for a value of the wrong form.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace okris {

struct StationPosition {
    double latitude = 0;   // degrees, north positive
    double longitude = 0;  // degrees, east positive
};

// Only "YES", in any case, is yes.
bool IsYes(std::string_view value);
// Signed decimal degrees ("+" allowed, no exponent), or nothing.
std::optional<double> ParseDegrees(std::string_view text);
// A positive catalogue number, or nothing.
std::optional<int> ParseNorad(std::string_view text);
// The centre of a 4- or 6-character Maidenhead locator (letters in either case), or nothing.
std::optional<StationPosition> LocatorCentre(std::string_view locator);

std::string AcceptAny(std::string_view value, std::string_view invalid);
std::string CheckYesNo(std::string_view value, std::string_view invalid);
std::string CheckCallsign(std::string_view value, std::string_view invalid);
std::string CheckLocator(std::string_view value, std::string_view invalid);
std::string CheckLatitude(std::string_view value, std::string_view invalid);
std::string CheckLongitude(std::string_view value, std::string_view invalid);
std::string CheckNorad(std::string_view value, std::string_view invalid);
// An http(s) URL the carrier can send to; `invalid` is the reason for any other scheme.
std::string CheckUrl(std::string_view value, std::string_view invalid);
// A value sent in a header: no control characters.
std::string CheckHeaderValue(std::string_view value, std::string_view invalid);
// The window's live audio source: device:ID or udp:ADDRESS:PORT (ListenSource), or empty.
std::string CheckAudioSource(std::string_view value, std::string_view invalid);

}  // namespace okris
