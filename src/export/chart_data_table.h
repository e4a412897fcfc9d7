// The chart's "Save data...": every record of the chart's range (not the points drawn), one line
// each: reception time in ISO 8601 UTC, record number, the source callsign, one column per series.
// On the time axis only the records of the satellites the chart shows (its SatelliteSelection);
// on the record axis every record, as the chart draws them.
//
// UTF-8 (the captions' "°" and "µ" as their two bytes, not Windows-1252), CR LF after every line
// and ";" between cells, none after the last. Header "time (UTC);record;callsign;" and per series
// its caption with the unit in parentheses (none without a unit); then per record
// "2019-06-01T12:00:00Z" (empty for a record without a full reception time, which only an
// unbounded range takes), its number, its callsign (trailing blanks dropped; a character that is
// not printable ASCII, or the separator, as "?") and its values in the channel table's number
// form with the session's decimal separator: the same text as that record's cells in the channel
// table.
#pragma once

#include <string>

#include "export/byte_sink.h"
#include "model/chart_description.h"
#include "model/session.h"

namespace okris {

// The drawn chart's data into a sink; nothing without a chart.
void WriteChartDataBytes(const Session& session, ByteSink& sink);

// Writes the drawn chart's data to `path`, replacing it only once complete. False, with `error`,
// when nothing was written (also when no chart is drawn).
bool WriteChartData(const Session& session, const std::string& path, std::string& error);

// The file name Save data proposes (UTF-8): "<first channel's caption>[+N]_<from>_<to>.csv", N
// the further channels charted, the range's bounds as YYYYMMDDTHHMMSSZ ("start" or "end" for an
// open one) and "all" in place of both without a range: "Battery 1 Volt+2_all.csv". Characters a
// file name cannot hold on Linux or Windows (/ \ : * ? " < > | and control characters) become
// "_"; a chart without a caption is "chart". Empty without a chart.
std::string ChartDataFileName(const ChartDescription& chart);

}  // namespace okris
