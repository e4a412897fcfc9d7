// Times a user writes on the command line or in a dialog, always UTC: a date ("2019-06-01", its
// midnight) or a date and time ("2019-06-01T12:00:00", "Z" optional). An offset or any other form
// is refused.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace okris {

std::optional<std::chrono::sys_seconds> ParseUtcTimeArgument(std::string_view text);

// A record's reception time "YYYY-MM-DD hh:mm:ss" (a valid calendar date and time), or nothing.
std::optional<std::chrono::sys_seconds> ParseReceptionTime(std::string_view text);
// The other way: "YYYY-MM-DD hh:mm:ss" (years 0 to 9999).
std::string ReceptionTimeText(std::chrono::sys_seconds time);
// "YYYY-MM-DDThh:mm:ssZ": the ISO 8601 form servers are asked with.
std::string UtcIsoText(std::chrono::sys_seconds time);
// "YYYYMMDD-hhmmss": the time in a file name.
std::string UtcFileStampText(std::chrono::sys_seconds time);

}  // namespace okris
