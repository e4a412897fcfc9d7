#include "model/channel_chart.h"

#include <array>
#include <limits>

#include "model/display_forms.h"

namespace okris {

namespace {

constexpr std::size_t kRowLabelStart = 11;  // character 12, counted from 1
constexpr std::size_t kRowLabelLength = 8;

const std::string& OptionCaption(const Session& session, ChannelIndex channel) {
    return session.display.channels[static_cast<std::size_t>(channel)].caption;
}

void SetRowsAndAxis(ChartDescription& chart, ChartKind kind, std::int64_t rows) {
    chart.kind = kind;
    chart.row_count = rows;
    chart.legend = LegendLocation::BottomLeft;
    const std::int64_t step = CategoryStep(kind, rows);
    chart.category_axis.automatic = step == 0;
    if (step != 0) {
        chart.category_axis.divisions_per_tick = step;
        chart.category_axis.divisions_per_label = step;
    }
}

}  // namespace

bool OnlyRowsAdded(const ChartDescription& shown, const ChartDescription& next) {
    if (next.kind != shown.kind || next.kind == ChartKind::None || next.type != shown.type ||
        next.series1_pen_width != shown.series1_pen_width || next.legend != shown.legend ||
        next.series_count != shown.series_count || next.row_count < shown.row_count)
        return false;
    for (std::size_t k = 0; k < static_cast<std::size_t>(shown.series_count); ++k) {
        const ChartSeries& a = shown.series[k];
        const ChartSeries& b = next.series[k];
        if (a.channel != b.channel || a.legend_text != b.legend_text || a.fill != b.fill)
            return false;
    }
    return true;
}

std::int64_t RoundHalfEven(std::int64_t numerator, std::int64_t denominator) {
    const std::int64_t quotient = numerator / denominator;
    const std::int64_t twice_remainder = 2 * (numerator % denominator);
    if (twice_remainder > denominator) return quotient + 1;
    if (twice_remainder == denominator) return quotient + (quotient % 2);
    return quotient;
}

std::int64_t CategoryStep(ChartKind kind, std::int64_t rows) {
    const bool triple = kind == ChartKind::Triple;
    const std::int64_t threshold = triple ? kTripleAxisThreshold : kSingleAxisThreshold;
    if (rows <= threshold) return 0;
    return RoundHalfEven(rows, triple ? kTripleAxisDivisor : kSingleAxisDivisor);
}

void DrawChannelChart(Session& session, ChannelIndex channel) {
    if (!IsValidChannel(channel)) return;
    ChartDescription& chart = session.display.chart;
    const std::int64_t rows = session.store.RecordCount();
    SetRowsAndAxis(chart, ChartKind::SingleChannel, rows);
    chart.series_count = 1;
    chart.series = {};
    chart.series[0].channel = channel;
    chart.series[0].legend_text = OptionCaption(session, channel);
    if (session.display.chart_as_bars) {
        chart.type = ChartType::Bars;
        chart.series1_pen_width = kBarPenWidth;
    } else {
        chart.type = ChartType::Line;
        chart.series1_pen_width = kLinePenWidth;
    }
    ++chart.revision;
    // Without records there is no first record for the span: the label keeps its text.
    if (rows > 0) session.display.chart_time_span = TimeSpanText(session.store);
}

void DrawTripleChart(Session& session, ChannelIndex x, ChannelIndex y, ChannelIndex z) {
    const std::array<ChannelIndex, kTripleSeries> channels = {x, y, z};
    for (ChannelIndex c : channels)
        if (!IsValidChannel(c)) return;
    ChartDescription& chart = session.display.chart;
    SetRowsAndAxis(chart, ChartKind::Triple, session.store.RecordCount());
    chart.series_count = kTripleSeries;
    for (std::size_t k = 0; k < channels.size(); ++k) {
        chart.series[k].channel = channels[k];
        chart.series[k].legend_text = OptionCaption(session, channels[k]);
        chart.series[k].fill = kTripleFillColours[k];
    }
    ++chart.revision;
}

void RedrawChart(Session& session) {
    const ChartDescription& chart = session.display.chart;
    if (chart.kind == ChartKind::SingleChannel)
        DrawChannelChart(session, session.workspace.SelectedChannel);
    else if (chart.kind == ChartKind::Triple)
        DrawTripleChart(session, chart.series[0].channel, chart.series[1].channel,
                        chart.series[2].channel);
}

double ChartValue(const RecordStore& store, const ChartDescription& chart, std::int64_t row,
                  int series) {
    if (row > chart.row_count || !store.Holds(row) || series < 1 || series > chart.series_count)
        return std::numeric_limits<double>::quiet_NaN();
    return store.Value(row, chart.series[static_cast<std::size_t>(series - 1)].channel);
}

std::string_view RowLabel(const RecordStore& store, std::int64_t row) {
    if (!store.Holds(row)) return {};
    const std::string_view time = store.CaptureTime(row);
    if (time.size() <= kRowLabelStart) return {};
    return time.substr(kRowLabelStart, kRowLabelLength);
}

std::string TimeSpanText(const RecordStore& store) {
    std::string text = "time span: ";
    text += store.CaptureTime(1);
    text += " -> ";
    text += store.CaptureTime(store.RecordCount());
    return text;
}

std::string ChartPointText(const Session& session, const ChartDescription& chart,
                           std::int64_t row) {
    const RecordStore& store = session.store;
    if (row > chart.row_count || !store.Holds(row)) return {};
    std::string text = "Record " + std::to_string(row) + "\n";
    text += store.CaptureTime(row);
    for (int k = 0; k < chart.series_count; ++k) {
        const ChannelIndex channel = chart.series[static_cast<std::size_t>(k)].channel;
        const ChannelControls& controls =
            session.display.channels[static_cast<std::size_t>(channel)];
        text += "\n";
        text += controls.caption;
        text += ": ";
        text += FormatValue(channel, store.Value(row, channel), session.decimal_separator);
        if (!controls.unit.empty()) {
            text += " ";
            text += controls.unit;
        }
    }
    return text;
}

}  // namespace okris
