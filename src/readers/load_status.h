// The status line at the end of an open command.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "readers/read_summary.h"

namespace okris {

// `shown` (the last path read), or the files that could not be read (and what cut a recording
// short) when there are any; then
// how many records came from beacons of other callsigns than OKRIS-A/B, or how many such beacons
// the OKRIS-only filter left out.
std::string AfterLoadStatusText(std::span<const ReadSummary> files, std::string_view shown);

}  // namespace okris
