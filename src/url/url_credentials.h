// The user and password a URL may carry, found the way the masking and the checks of a settings
// value need them.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace okris {

// InfluxDB 1.x also takes its user and password as the query parameters u and p.
inline constexpr std::array<std::string_view, 2> kCredentialParameters = {"u", "p"};

// Where the host part of a URL starts: after "scheme://", else at the start.
std::size_t AuthorityStart(std::string_view url);
// Where the user and password end: after the last "@" before the query; npos when there is none.
// Qt, as RFC 3986, ends the host part at the first "/" and the user part at the first "@", so a
// "/" or "@" in a password sends the request elsewhere; read this way, all of such a password is
// still found, to be masked.
std::size_t UserinfoEnd(std::string_view url);
// "user:password", or empty.
std::string_view UserInfo(std::string_view url);
// The "host:port" part.
std::string_view UrlHost(std::string_view url);
// A user or password in the URL, or InfluxDB's "u" or "p" parameter.
bool HasCredentials(std::string_view url);

// `url` without a user or password in it ("http://u:p@host/..." -> "http://host/...", and without
// InfluxDB's "u" and "p" query parameters): what a status text, log line or stderr may show.
std::string UrlWithoutCredentials(std::string_view url);

}  // namespace okris
