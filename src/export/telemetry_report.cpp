/*
 * Renders the display state as fixed-width report text and writes it out. TelemetryReportText lays
 * out the title, rule, satellite identification, channel pairs and a block of log lines chosen by
 * frame. The writers pass that text to WriteFileAtomically and set the status line from the
 * result. WriteTelemetryReport also needs an input path, because the file is named after it.
 */
#include "export/telemetry_report.h"

#include "export/atomic_file_writer.h"
#include "export/export_paths.h"

namespace okris {
namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::size_t kCaptionWidth = 20;
constexpr std::size_t kValueWidth = 10;
constexpr std::size_t kUnitWidth = 8;
constexpr std::string_view kPairSeparator = " |  ";
constexpr std::size_t kRuleLength = 55;
constexpr std::size_t kLogLinesShown = 11;

void AppendPadded(std::string& out, std::string_view text, std::size_t width) {
    out += text;
    // Longer text is never cut, so an over-long caption pushes the rest of its line to the right.
    if (text.size() < width) out.append(width - text.size(), ' ');
}

void AppendChannel(std::string& out, const ChannelControls& c) {
    AppendPadded(out, c.caption, kCaptionWidth);
    AppendPadded(out, c.value, kValueWidth);
    AppendPadded(out, c.unit, kUnitWidth);
}

}  // namespace

std::string TelemetryReportText(const Session& session) {
    return TelemetryReportText(session, 0);
}

std::string TelemetryReportText(const Session& session, std::size_t log_frame) {
    const DisplayState& d = session.display;
    std::string out;
    // Reserving space once suits the many small appends that follow.
    out.reserve(8192);
    out += kReportTitle;
    out += "   ";
    out += kReportCredit;
    out += kLineEnd;
    out.append(kRuleLength, '=');
    out += kLineEnd;
    out += d.satellite_identification;
    out += kLineEnd;
    out += kLineEnd;
    // Pairs 0/1 .. 98/99: the 101st channel has no partner and is left out.
    for (std::size_t i = 0; i + 1 < d.channels.size(); i += 2) {
        AppendChannel(out, d.channels[i]);
        out += kPairSeparator;
        AppendChannel(out, d.channels[i + 1]);
        out += kLineEnd;
    }
    out += kLineEnd;
    // A missing log line stays as an empty line: readers of the report count lines.
    const std::size_t first_line = log_frame * kLogLinesPerFrame;
    for (std::size_t k = first_line; k < first_line + kLogLinesShown; ++k) {
        if (k < d.log.LogLineCount()) d.log.AppendLogLine(out, k);
        out += kLineEnd;
    }
    return out;
}

bool WriteTelemetryReportTo(Session& session, const std::string& path) {
    return WriteTelemetryReportTo(session, path, 0);
}

bool WriteTelemetryReportTo(Session& session, const std::string& path, std::size_t log_frame) {
    std::string error;
    const bool ok = WriteFileAtomically(path, TelemetryReportText(session, log_frame), error);
    // The status line reports both outcomes, and a failure carries the writer's error text.
    session.display.status_line = ok ? WrittenText(path) : NotWrittenText(path, error);
    return ok;
}

bool WriteTelemetryReport(Session& session) {
    // Without an input path there is no stem to name the file, so nothing is written.
    if (session.workspace.InputPath.empty()) {
        session.display.status_line = kNoInputFileText;
        return false;
    }
    return WriteTelemetryReportTo(session, TelemetryReportPath(session.workspace.InputPath));
}

}  // namespace okris
