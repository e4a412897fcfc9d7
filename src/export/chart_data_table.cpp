#include "export/chart_data_table.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

#include "export/atomic_file_writer.h"
#include "export/channel_table.h"
#include "export/table_number.h"
#include "model/utc_time_argument.h"

namespace okris {
namespace {

// The channel table's separator and line end (export/channel_table.cpp).
// Rows per write: the sink gets a few hundred kilobytes at a time.
constexpr std::int64_t kRowsPerWrite = 4096;

std::string HeaderLine(const Session& session, const ChartDescription& chart) {
    std::string header = "time (UTC);record;";
    for (int k = 0; k < chart.series_count; ++k) {
        const ChannelControls& controls = session.display.channels[static_cast<std::size_t>(
            chart.series[static_cast<std::size_t>(k)].channel)];
        header += controls.caption;
        if (!controls.unit.empty()) header += " (" + controls.unit + ")";
        header += kTableSeparator;
    }
    header += kTableLineEnd;
    return header;
}

}  // namespace

void WriteChartDataBytes(const Session& session, ByteSink& sink) {
    const ChartDescription& chart = session.display.chart;
    if (chart.kind == ChartKind::None) return;
    sink.Write(HeaderLine(session, chart));

    const RecordStore& store = session.store;
    const std::int64_t rows = std::min(chart.row_count, store.RecordCount());
    const auto series = static_cast<std::size_t>(chart.series_count);
    TableNumberTexts numbers(series, session.decimal_separator);
    std::string text;
    std::int64_t pending = 0;
    for (std::int64_t n = 1; n <= rows; ++n) {
        const std::string_view reception = store.CaptureTime(n);
        if (PlaceInRange(chart.range, reception) != RangePlace::kInside) continue;
        if (const std::optional<std::chrono::sys_seconds> time = ParseReceptionTime(reception))
            text += UtcIsoText(*time);
        text += kTableSeparator;
        text += std::to_string(n);
        text += kTableSeparator;
        for (std::size_t k = 0; k < series; ++k) {
            std::array<char, kMaxTableNumberChars> number;
            const char* end =
                numbers.Write(number.data(), k, store.Value(n, chart.series[k].channel));
            text.append(std::string_view(number.data(), end));
            text += kTableSeparator;
        }
        text += kTableLineEnd;
        if (++pending == kRowsPerWrite) {
            sink.Write(text);
            text.clear();
            pending = 0;
        }
    }
    sink.Write(text);
}

bool WriteChartData(const Session& session, const std::string& path, std::string& error) {
    if (session.display.chart.kind == ChartKind::None) {
        error = "no chart is drawn";
        return false;
    }
    AtomicFileWriter writer(path);
    WriteChartDataBytes(session, writer);
    if (writer.Commit()) return true;
    error = writer.Error();
    return false;
}

}  // namespace okris
