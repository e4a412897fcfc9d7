// The chart's "Save data...": every record of the chart's range (not the points drawn), one line
// each: reception time in ISO 8601 UTC, record number, one column per series; separator, decimal
// separator, encoding and line ends as the channel table export writes them.
//
// Windows-1252 bytes, CR LF after every line, every cell followed by ";". Header "time (UTC);",
// "record;" and per series its caption with the unit in parentheses (none without a unit); then
// per record "2019-06-01T12:00:00Z" (empty for a record without a full reception time, which only
// an unbounded range takes), its number and its values in the channel table's number form with
// the session's decimal separator.
#pragma once

#include <string>

#include "export/byte_sink.h"
#include "model/session.h"

namespace okris {

// The drawn chart's data into a sink; nothing without a chart.
void WriteChartDataBytes(const Session& session, ByteSink& sink);

// Writes the drawn chart's data to `path`, replacing it only once complete. False, with `error`,
// when nothing was written (also when no chart is drawn).
bool WriteChartData(const Session& session, const std::string& path, std::string& error);

}  // namespace okris
