/*
 * Keeps the chart description in the session's display state in step with the record store and the
 * user's chart choices. Drawing a single-channel or triple chart resets the series, copies the
 * axis, range and satellite choices in, and bumps the revision. Extra channels join after the
 * kind's own series, each placed on value axis 0 or 1 by its unit, and DrawAgain re-adds them
 * after any redraw. Read-side helpers turn a row into a value, a label or hover text, and name the
 * time span the chart covers.
 */
#include "model/channel_chart.h"

#include <array>
#include <chrono>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "model/display_forms.h"
#include "model/utc_time_argument.h"
#include "model/windows1252_utf8.h"

namespace okris {

namespace {

// RowLabel takes characters 12 to 19 of a capture time. From a text of 15 characters it gets only
// the last 4.
constexpr std::size_t kRowLabelStart = 11;  // character 12, counted from 1
constexpr std::size_t kRowLabelLength = 8;

const std::string& OptionCaption(const Session& session, ChannelIndex channel) {
    return session.display.channels[static_cast<std::size_t>(channel)].caption;
}

const std::string& UnitOf(const Session& session, ChannelIndex channel) {
    return session.display.channels[static_cast<std::size_t>(channel)].unit;
}

// Copies the display's axis, range and satellite choices into the chart so that OnlyRowsAdded can
// compare them. A step of 0 leaves the category axis automatic; any other step sets both tick and
// label spacing to it.
void SetRowsAndAxis(const Session& session, ChartDescription& chart, ChartKind kind,
                    std::int64_t rows) {
    chart.kind = kind;
    chart.row_count = rows;
    chart.legend = LegendLocation::BottomLeft;
    chart.axis = session.display.chart_axis;
    chart.range = session.display.chart_range;
    chart.satellites = session.display.chart_satellites;
    const std::int64_t step = CategoryStep(kind, rows);
    chart.category_axis.automatic = step == 0;
    if (step != 0) {
        chart.category_axis.divisions_per_tick = step;
        chart.category_axis.divisions_per_label = step;
    }
}

// Series the chart kind itself draws; those after them were added by Ctrl+click.
int OwnSeriesCount(ChartKind kind) {
    switch (kind) {
        case ChartKind::SingleChannel:
            return 1;
        case ChartKind::Triple:
            return kTripleSeries;
        case ChartKind::None:
            break;
    }
    return 0;
}

// "<caption> is in <unit>", or "<caption> has no unit"; UTF-8 for the status line.
std::string ChannelUnitText(const Session& session, ChannelIndex channel) {
    const std::string caption = Utf8FromWindows1252(OptionCaption(session, channel));
    const std::string& unit = UnitOf(session, channel);
    return unit.empty() ? caption + " has no unit"
                        : caption + " is in " + Utf8FromWindows1252(unit);
}

std::string UnitName(const std::string& unit) {
    return unit.empty() ? "values without a unit" : Utf8FromWindows1252(unit);
}

// Adds `channel` as the next series, or says why it cannot join (UTF-8).
std::optional<std::string> AppendSeries(Session& session, ChannelIndex channel) {
    ChartDescription& chart = session.display.chart;
    // Only the first series_count entries are live; entries beyond them are not charted.
    const auto charted =
        std::span(chart.series).first(static_cast<std::size_t>(chart.series_count));
    for (const ChartSeries& s : charted)
        if (s.channel == channel)
            return "Chart: " + Utf8FromWindows1252(OptionCaption(session, channel)) +
                   " is already on the chart";
    // The duplicate test comes first, so a channel already on the chart is reported as such even
    // when the chart is full.
    if (chart.series_count >= kMaxChartSeries)
        return "Chart: it already shows " + std::to_string(kMaxChartSeries) +
               " channels, the most it can; " +
               Utf8FromWindows1252(OptionCaption(session, channel)) + " was not added";
    const std::string& unit = UnitOf(session, channel);
    // A series with series 0's unit goes on axis 0; any other unit goes on axis 1, which holds one
    // unit only. Example: with series 0 in V, an mA channel goes on axis 1, and a later °C channel
    // is then refused because axis 1 already shows mA.
    int value_axis = 0;
    if (unit != chart.series[0].unit) {
        value_axis = 1;
        for (const ChartSeries& s : charted)
            if (s.value_axis == 1 && s.unit != unit)
                return "Chart: " + ChannelUnitText(session, channel) +
                       "; the chart already shows " + UnitName(chart.series[0].unit) + " and " +
                       UnitName(s.unit);
    }
    const auto k = static_cast<std::size_t>(chart.series_count);
    // Slot k is the next free one and takes colour k, so colours follow the order in which
    // channels were added.
    chart.series[k] = ChartSeries{.channel = channel,
                                  .legend_text = OptionCaption(session, channel),
                                  .fill = kSeriesColours[k],
                                  .unit = unit,
                                  .value_axis = value_axis};
    ++chart.series_count;
    return std::nullopt;
}

// The channels added to the drawn chart beyond those of its kind.
std::vector<ChannelIndex> AddedChannels(const ChartDescription& chart) {
    // Starts after the kind's own series: for a single-channel chart with three series, these are
    // the channels in slots 1 and 2.
    std::vector<ChannelIndex> added;
    for (int k = OwnSeriesCount(chart.kind); k < chart.series_count; ++k)
        added.push_back(chart.series[static_cast<std::size_t>(k)].channel);
    return added;
}

// The drawn chart again, as the store and display state now stand, with its added channels.
void DrawAgain(Session& session) {
    const ChartDescription& chart = session.display.chart;
    // Collected before redrawing, because the Draw functions reset the series array. A
    // single-channel chart is redrawn for the workspace's selected channel.
    const std::vector<ChannelIndex> added = AddedChannels(chart);
    if (chart.kind == ChartKind::SingleChannel)
        DrawChannelChart(session, session.workspace.SelectedChannel);
    else if (chart.kind == ChartKind::Triple)
        DrawTripleChart(session, chart.series[0].channel, chart.series[1].channel,
                        chart.series[2].channel);
    // They were accepted once, and units do not change: none is refused now.
    for (ChannelIndex channel : added) AppendSeries(session, channel);
}

void NameTimeSpan(Session& session) {
    if (session.store.RecordCount() > 0)
        session.display.chart_time_span = TimeSpanText(session.store, session.display.chart_range);
}

// A range bound as short as it can be said: its date alone at midnight, no seconds when they are 0.
std::string BoundText(std::chrono::sys_seconds time) {
    // Keeps the first 10 characters for a time at midnight and the first 16 for a time on a whole
    // minute. Any other time keeps the full text.
    std::string text = ReceptionTimeText(time);
    const auto day = std::chrono::floor<std::chrono::days>(time);
    if (time == day)
        text.resize(10);
    else if (time == std::chrono::floor<std::chrono::minutes>(time))
        text.resize(16);
    return text;
}

// The records with the earliest and the latest full reception time inside `range` (the first of
// equals); 0 when none has one. Records come in any order: an older capture may follow live ones.
RecordStore::TimeExtent ExtentOf(const RecordStore& store, const TimeRange& range) {
    if (!range.Bounded()) return store.ReceptionTimeExtent();
    RecordStore::TimeExtent extent;
    std::chrono::sys_seconds earliest{}, latest{};
    // Records are numbered from 1. Those whose capture time does not parse, or lies outside the
    // range, are skipped.
    for (std::int64_t n = 1; n <= store.RecordCount(); ++n) {
        const auto time = ParseReceptionTime(store.CaptureTime(n));
        if (!time || !range.Contains(*time)) continue;
        // The 0 test seeds each bound with the first match. The strict < and > then keep the
        // lower-numbered record when times are equal.
        if (extent.earliest == 0 || *time < earliest) {
            extent.earliest = n;
            earliest = *time;
        }
        if (extent.latest == 0 || *time > latest) {
            extent.latest = n;
            latest = *time;
        }
    }
    return extent;
}

}  // namespace

// True when kind, type, pen width, legend, series count, axis, range, satellites and every live
// series are equal, and next has at least as many rows. A chart of kind None never qualifies.
bool OnlyRowsAdded(const ChartDescription& shown, const ChartDescription& next) {
    if (next.kind != shown.kind || next.kind == ChartKind::None || next.type != shown.type ||
        next.series1_pen_width != shown.series1_pen_width || next.legend != shown.legend ||
        next.series_count != shown.series_count || next.row_count < shown.row_count ||
        next.axis != shown.axis || next.range != shown.range || next.satellites != shown.satellites)
        return false;
    for (std::size_t k = 0; k < static_cast<std::size_t>(shown.series_count); ++k) {
        const ChartSeries& a = shown.series[k];
        const ChartSeries& b = next.series[k];
        if (a.channel != b.channel || a.legend_text != b.legend_text || a.fill != b.fill ||
            a.unit != b.unit || a.value_axis != b.value_axis)
            return false;
    }
    return true;
}

// Rounds numerator/denominator to the nearest integer, with halves going to the even one: 350/100
// gives 4, 250/100 gives 2, and 260/100 gives 3.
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
    // At or below the kind's threshold the step is 0, which leaves the category axis automatic.
    // Above it, the step is the row count divided by the kind's divisor, rounded half to even.
    if (rows <= threshold) return 0;
    return RoundHalfEven(rows, triple ? kTripleAxisDivisor : kSingleAxisDivisor);
}

void DrawChannelChart(Session& session, ChannelIndex channel) {
    // An invalid channel leaves the chart and its revision untouched.
    if (!IsValidChannel(channel)) return;
    ChartDescription& chart = session.display.chart;
    const std::int64_t rows = session.store.RecordCount();
    SetRowsAndAxis(session, chart, ChartKind::SingleChannel, rows);
    chart.series_count = 1;
    // Clearing the series drops any added channels; DrawAgain adds them back.
    chart.series = {};
    chart.series[0].channel = channel;
    chart.series[0].legend_text = OptionCaption(session, channel);
    chart.series[0].unit = UnitOf(session, channel);
    if (session.display.chart_as_bars) {
        chart.type = ChartType::Bars;
        chart.series1_pen_width = kBarPenWidth;
    } else {
        chart.type = ChartType::Line;
        chart.series1_pen_width = kLinePenWidth;
    }
    ++chart.revision;
    // Without records there is no first record for the span: the label keeps its text.
    NameTimeSpan(session);
}

void DrawTripleChart(Session& session, ChannelIndex x, ChannelIndex y, ChannelIndex z) {
    const std::array<ChannelIndex, kTripleSeries> channels = {x, y, z};
    // All three channels are checked before anything changes, so one invalid channel leaves the
    // shown chart as it was.
    for (ChannelIndex c : channels)
        if (!IsValidChannel(c)) return;
    ChartDescription& chart = session.display.chart;
    SetRowsAndAxis(session, chart, ChartKind::Triple, session.store.RecordCount());
    chart.series_count = kTripleSeries;
    chart.series = {};
    for (std::size_t k = 0; k < channels.size(); ++k) {
        chart.series[k].channel = channels[k];
        chart.series[k].legend_text = OptionCaption(session, channels[k]);
        chart.series[k].fill = kTripleFillColours[k];
        chart.series[k].unit = UnitOf(session, channels[k]);
    }
    ++chart.revision;
}

void RedrawChart(Session& session) {
    if (session.display.chart.kind == ChartKind::None) return;
    DrawAgain(session);
    // For a bounded range, the label is renamed because the records inside it may have changed. A
    // single-channel redraw has already renamed it in DrawChannelChart.
    if (session.display.chart_range.Bounded()) NameTimeSpan(session);
}

bool AddChartChannel(Session& session, ChannelIndex channel) {
    ChartDescription& chart = session.display.chart;
    if (!IsValidChannel(channel) || chart.kind == ChartKind::None) return false;
    // A refusal is shown on the status line, and the chart, revision included, stays as it was.
    if (const std::optional<std::string> refused = AppendSeries(session, channel)) {
        session.display.status_line = *refused;
        return false;
    }
    ++chart.revision;
    return true;
}

void SetChartAxis(Session& session, ChartAxis axis) {
    session.display.chart_axis = axis;
    // Stored even when no chart is shown, so the next drawn chart picks it up through
    // SetRowsAndAxis. SetChartSatellites works the same way.
    if (session.display.chart.kind != ChartKind::None) DrawAgain(session);
}

void SetChartSatellites(Session& session, const SatelliteSelection& satellites) {
    session.display.chart_satellites = satellites;
    if (session.display.chart.kind != ChartKind::None) DrawAgain(session);
}

void SetChartRange(Session& session, const TimeRange& range) {
    session.display.chart_range = range;
    if (session.display.chart.kind == ChartKind::None) return;
    DrawAgain(session);
    // Named after the redraw, so a triple chart's label also follows the new range.
    NameTimeSpan(session);
}

double ChartValue(const RecordStore& store, const ChartDescription& chart, std::int64_t row,
                  int series) {
    // series is 1-based: series 1 is chart.series[0]. Rows past row_count, or not held by the
    // store, give NaN.
    if (row > chart.row_count || !store.Holds(row) || series < 1 || series > chart.series_count)
        return std::numeric_limits<double>::quiet_NaN();
    return store.Value(row, chart.series[static_cast<std::size_t>(series - 1)].channel);
}

std::string_view RowLabel(const RecordStore& store, std::int64_t row) {
    if (!store.Holds(row)) return {};
    const std::string_view time = store.CaptureTime(row);
    // A capture time of 11 characters or fewer has no label part.
    if (time.size() <= kRowLabelStart) return {};
    return time.substr(kRowLabelStart, kRowLabelLength);
}

std::string TimeSpanText(const RecordStore& store) {
    return TimeSpanText(store, TimeRange{});
}

std::string TimeSpanText(const RecordStore& store, const TimeRange& range) {
    const RecordStore::TimeExtent extent = ExtentOf(store, range);
    if (!range.Bounded()) {
        // Without any full reception time, the texts the first and the last record have.
        std::string text = "time span: ";
        text += store.CaptureTime(extent.earliest > 0 ? extent.earliest : 1);
        text += " -> ";
        text += store.CaptureTime(extent.latest > 0 ? extent.latest : store.RecordCount());
        return text;
    }
    if (extent.earliest == 0) {
        // An empty bounded range names the bounds it has: only an upper bound, only a lower bound,
        // or both.
        if (!range.from) return "range empty: before " + BoundText(*range.to);
        if (!range.to) return "range empty: from " + BoundText(*range.from);
        return "range empty: " + BoundText(*range.from) + " -> " + BoundText(*range.to);
    }
    std::string text = "range: ";
    text += store.CaptureTime(extent.earliest);
    text += " -> ";
    text += store.CaptureTime(extent.latest);
    return text;
}

std::string ChartPointText(const Session& session, const ChartDescription& chart,
                           std::int64_t row) {
    const RecordStore& store = session.store;
    // Gives empty text for rows beyond the chart or not held by the store.
    if (row > chart.row_count || !store.Holds(row)) return {};
    std::string text = "Record " + std::to_string(row) + "\n";
    text += store.CaptureTime(row);
    // One line per live series, each value formatted with the session's decimal separator.
    for (int k = 0; k < chart.series_count; ++k) {
        const ChannelIndex channel = chart.series[static_cast<std::size_t>(k)].channel;
        text += "\n";
        text += SeriesLineText(
            session.display.channels[static_cast<std::size_t>(channel)],
            FormatValue(channel, store.Value(row, channel), session.decimal_separator));
    }
    return text;
}

// Example: caption "Bus Curr 1", unit "mA" and what "12" give "Bus Curr 1: 12 mA"; an empty unit
// adds nothing after the value. Caption and unit are appended as held, without conversion.
std::string SeriesLineText(const ChannelControls& controls, std::string_view what) {
    std::string text = controls.caption;
    text += ": ";
    text += what;
    if (!controls.unit.empty()) {
        text += " ";
        text += controls.unit;
    }
    return text;
}

}  // namespace okris
