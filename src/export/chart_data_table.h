// The chart's "Save data...": every record of the chart's range (not the points drawn), one line
// each: reception time in ISO 8601 UTC, record number, one column per series; separator, decimal
// separator, encoding and line ends as the channel table export writes them.
#pragma once

#include <string>

#include "model/session.h"

namespace okris {

// Writes the drawn chart's data to `path`, replacing it only once complete. False, with `error`,
// when nothing was written (also when no chart is drawn).
bool WriteChartData(const Session& session, const std::string& path, std::string& error);

}  // namespace okris
