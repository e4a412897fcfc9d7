/*
 * Writes the data behind the drawn chart as a delimited table. WriteChartDataBytes builds a header
 * from the charted channels' captions and units. It then walks the records, skipping those outside
 * the chart's range and, when the chart splits by satellite, those of satellites it hides. Rows
 * collect in one string that goes to the sink every kRowsPerWrite rows, and the rest goes at the
 * end. WriteChartData sends these bytes through an AtomicFileWriter and succeeds only when Commit
 * does. ChartDataFileName builds the proposed name from the first series' legend and the range
 * bounds.
 */
#include "export/chart_data_table.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

#include "export/atomic_file_writer.h"
#include "export/channel_table.h"
#include "export/table_number.h"
#include "model/record_satellite.h"
#include "model/utc_time_argument.h"
#include "model/windows1252_utf8.h"

namespace okris {
namespace {

// Rows per write: the sink gets a few hundred kilobytes at a time.
constexpr std::int64_t kRowsPerWrite = 4096;

std::string HeaderLine(const Session& session, const ChartDescription& chart) {
    std::string header = "time (UTC)";
    header += kTableSeparator;
    header += "record";
    header += kTableSeparator;
    header += "callsign";
    // There is one column per series, in series order. Caption and unit come from the controls of
    // the channel the series plots, so the header lines up with the values each row writes in the
    // same order.
    for (int k = 0; k < chart.series_count; ++k) {
        const ChannelControls& controls = session.display.channels[static_cast<std::size_t>(
            chart.series[static_cast<std::size_t>(k)].channel)];
        header += kTableSeparator;
        header += Utf8FromWindows1252(controls.caption);
        // A series without a unit gets its bare caption, e.g. "Temp" rather than "Temp ()".
        if (!controls.unit.empty()) header += " (" + Utf8FromWindows1252(controls.unit) + ")";
    }
    header += kTableLineEnd;
    return header;
}

// A callsign is any six bytes halved: only what a table cell can hold is kept as it is.
void AppendCallsignCell(std::string& text, const std::string& callsign) {
    // Trailing blanks are dropped: "AB12  " keeps "AB12". A callsign of only blanks gives npos and
    // so an empty cell.
    const std::size_t end = callsign.find_last_not_of(' ');
    const std::string_view kept = end == std::string::npos
                                      ? std::string_view()
                                      : std::string_view(callsign).substr(0, end + 1);
    for (const char c : kept) {
        // A byte of 0x80 or above also fails this test, since it is either negative as a signed
        // char or above 0x7E. So a cell never carries non-ASCII bytes or an extra separator that
        // would split the row.
        const bool printable = c >= 0x20 && c <= 0x7E && c != kTableSeparator;
        text += printable ? c : '?';
    }
}

// Characters that Linux or Windows refuse in a file name.
std::string FileNamePart(std::string_view text) {
    std::string part;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes of 0x80 and above pass unchanged, so the multibyte characters of a UTF-8 caption
        // survive.
        const bool refused = byte < 0x20 || byte == 0x7F ||
                             std::string_view("/\\:*?\"<>|").find(c) != std::string_view::npos;
        part += refused ? '_' : c;
    }
    return part;
}

// "YYYYMMDDTHHMMSSZ".
std::string CompactUtcText(std::chrono::sys_seconds time) {
    std::string text;
    // Dropping '-' and ':' turns 2019-06-01T12:00:00Z into 20190601T120000Z.
    for (const char c : UtcIsoText(time))
        if (c != '-' && c != ':') text += c;
    return text;
}

}  // namespace

void WriteChartDataBytes(const Session& session, ByteSink& sink) {
    const ChartDescription& chart = session.display.chart;
    // Without a chart nothing is written, not even the header.
    if (chart.kind == ChartKind::None) return;
    sink.Write(HeaderLine(session, chart));

    const RecordStore& store = session.store;
    // Records are numbered from 1, and the walk ends at the smaller of the chart's row count and
    // the store's record count.
    const std::int64_t rows = std::min(chart.row_count, store.RecordCount());
    const auto series = static_cast<std::size_t>(chart.series_count);
    const bool split = SplitsBySatellite(chart);
    // One cache serves the whole export, with one column per series, so a value repeated in a
    // column is copied rather than formatted again.
    TableNumberTexts numbers(series, session.decimal_separator);
    std::string text;
    std::int64_t pending = 0;
    for (std::int64_t n = 1; n <= rows; ++n) {
        const std::string_view reception = store.CaptureTime(n);
        // The range test works on the capture time text, and only records placed inside the range
        // are written.
        if (PlaceInRange(chart.range, reception) != RangePlace::kInside) continue;
        const std::string callsign = CallsignOf(store.Cells(n));
        // The satellite filter applies only to a chart that splits by satellite; otherwise every
        // record in range is written.
        if (split && !chart.satellites.Shows(RecordSatelliteOfCallsign(callsign))) continue;
        // A capture time that does not parse leaves the time cell empty, but the row is still
        // written and starts with the separator.
        if (const std::optional<std::chrono::sys_seconds> time = ParseReceptionTime(reception))
            text += UtcIsoText(*time);
        text += kTableSeparator;
        text += std::to_string(n);
        text += kTableSeparator;
        AppendCallsignCell(text, callsign);
        for (std::size_t k = 0; k < series; ++k) {
            // Write copies the whole fixed-size slot text into this buffer and returns the end of
            // the real text, so only the part before `end` is appended.
            std::array<char, kMaxTableNumberChars> number;
            const char* end =
                numbers.Write(number.data(), k, store.Value(n, chart.series[k].channel));
            text += kTableSeparator;
            text.append(std::string_view(number.data(), end));
        }
        text += kTableLineEnd;
        // For example, 10000 rows reach the sink as 4096, then 4096, then the last 1808 in the
        // final write.
        if (++pending == kRowsPerWrite) {
            sink.Write(text);
            text.clear();
            pending = 0;
        }
    }
    // The remainder, which may be empty, is always written last, even when no row passed the
    // filters.
    sink.Write(text);
}

bool WriteChartData(const Session& session, const std::string& path, std::string& error) {
    // This is checked before the writer is made, so the target path is not touched and the caller
    // gets a message.
    if (session.display.chart.kind == ChartKind::None) {
        error = "no chart is drawn";
        return false;
    }
    AtomicFileWriter writer(path);
    WriteChartDataBytes(session, writer);
    // Success rests on Commit alone; on failure the writer's own error text is passed back.
    if (writer.Commit()) return true;
    error = writer.Error();
    return false;
}

std::string ChartDataFileName(const ChartDescription& chart) {
    // A chart with no series gets no name either.
    if (chart.kind == ChartKind::None || chart.series_count <= 0) return {};
    std::string name = FileNamePart(Utf8FromWindows1252(chart.series[0].legend_text));
    if (name.empty()) name = "chart";
    // Three series give, e.g., "Battery 1 Volt+2".
    if (chart.series_count > 1) name += "+" + std::to_string(chart.series_count - 1);
    // When Bounded() is false, "_all" stands in for both bounds.
    if (!chart.range.Bounded()) return name + "_all.csv";
    // Each missing bound is written as a word, so a range with only a start gives
    // <name>_<from>_end.csv.
    name += "_" + (chart.range.from ? CompactUtcText(*chart.range.from) : std::string("start"));
    name += "_" + (chart.range.to ? CompactUtcText(*chart.range.to) : std::string("end"));
    return name + ".csv";
}

}  // namespace okris
