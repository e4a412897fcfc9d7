// The telemetry report: what the window shows, as fixed-width text.
//
// Windows-1252 bytes (one per character, so columns line up in bytes), CR LF after every line:
// title, a rule of 55 "=", the satellite identification, an empty line, 50 pair lines for
// channels 0/1 to 98/99 (channel 100 has no place), an empty line, and the first 11 lines of the
// log list (the block of the first frame decoded since start-up; a missing line is written
// empty, so the report always has 66 lines). A pair line is caption, value and unit of two
// channels padded to 20, 10 and 8, joined by " |  ".
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "model/session.h"

namespace okris {

inline constexpr std::string_view kReportTitle = "OKRIS Telemetry Decoder";
inline constexpr std::string_view kReportCredit = "(c) OKRIS ground station software";

// The report's bytes for the display state as it stands.
std::string TelemetryReportText(const Session& session);
// With the log block of frame `log_frame` (0-based) in place of the first one; past the last
// frame the log lines are empty. okris-cli's --from/--to describe the first record in the range.
std::string TelemetryReportText(const Session& session, std::size_t log_frame);

// The report into `path`, replacing it only once complete; the status line as for the channel
// table.
bool WriteTelemetryReportTo(Session& session, const std::string& path);
bool WriteTelemetryReportTo(Session& session, const std::string& path, std::size_t log_frame);

// "Write TLM File": the report beside the input file (stem + ".tlm"); "no input file" in the status
// line when no file was read.
bool WriteTelemetryReport(Session& session);

}  // namespace okris
