// The single-channel and the X/Y/Z triple chart over all records, and what a view needs to read
// the description back: values, row labels, the axis rule for any range and the hover text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "model/channel_catalogue.h"
#include "model/chart_description.h"
#include "model/record_store.h"
#include "model/session.h"

namespace okris {

// Every chart drawn takes its x axis and range from the display state (chart_axis, chart_range)
// and each series' unit from its channel's unit label.

// One series from `channel`, bars or line as the chart style says, and the chart's time span. With
// no records the chart is left empty and the time span keeps its text. A channel without an option
// button leaves the chart as it was.
void DrawChannelChart(Session& session, ChannelIndex channel);
// Series 1, 2, 3 from x, y, z in their fixed fill colours, in the style of the last
// single-channel chart. The time span is left alone.
void DrawTripleChart(Session& session, ChannelIndex x, ChannelIndex y, ChannelIndex z);
// The chart that is drawn, again over every record the store now holds (live records arrived),
// with the channels added to it. No chart stays no chart. A bounded range's time span is named
// afresh, for new records may lie in it.
void RedrawChart(Session& session);

// Ctrl+click on an option button: `channel` joins the drawn chart as a further series (at most
// kMaxChartSeries) in colour kSeriesColours[k], on the left y axis with the first series' unit,
// else on the right one, which takes a second unit. A channel of a third unit, a fifth series or
// one already charted is refused with a status line text and the chart stays as it is. The
// selected channel (caption, report, snapshot) stays the first series'. With no chart drawn
// nothing changes. True when the channel was added (a new revision).
bool AddChartChannel(Session& session, ChannelIndex channel);
// The x axis of the drawn chart (redrawn, channels added kept) and of every later one (the "T"
// box, remembered in conf.ini).
void SetChartAxis(Session& session, ChartAxis axis);
// The satellites of the drawn chart (redrawn, channels added kept) and of every later one: the
// view's "Satellites" menu. Only the time axis is split and filtered by them.
void SetChartSatellites(Session& session, const SatelliteSelection& satellites);
// Limits the drawn chart (redrawn, channels added kept) and every later one, their statistics and
// data export to `range`, and names it on the time-span caption. The unbounded range charts every
// record again and gives the caption back its usual text.
void SetChartRange(Session& session, const TimeRange& range);

// Whether `next` charts what `shown` charts over at least as many rows: same kind, style, axis,
// range, satellites, series, captions, colours, units, value axes and legend; only the row count,
// and with it the axis scale, grew. A view can then append the new rows instead of reading every
// record again. Whether the rows `shown` covers still hold the same records (an import clears the
// store) is for the view to check.
bool OnlyRowsAdded(const ChartDescription& shown, const ChartDescription& next);

// numerator / denominator (both positive) to the nearest whole number, a half to the even one.
std::int64_t RoundHalfEven(std::int64_t numerator, std::int64_t denominator);

// The category spacing for `rows` categories of this kind of chart: 0 while the axis scales
// itself, else a tick and a label every that many categories. A view applies it to the rows in
// sight so that zooming keeps the labels apart.
std::int64_t CategoryStep(ChartKind kind, std::int64_t rows);

// Cell (row, series) of the data, both counted from 1; NaN outside the chart or the store.
double ChartValue(const RecordStore& store, const ChartDescription& chart, std::int64_t row,
                  int series);

// Characters 12 to 19 of the record's CaptureTime: its time of day; fewer when the text is
// shorter, none below 12 characters or for a record the store does not hold.
std::string_view RowLabel(const RecordStore& store, std::int64_t row);

// "time span: <earliest CaptureTime> -> <latest CaptureTime>" of the records with a full reception
// time, whatever their order; without any, the first and the last record's texts. The store must
// hold a record.
std::string TimeSpanText(const RecordStore& store);
// The time span under `range`: the text above while it is unbounded, else "range: <earliest> ->
// <latest>" from the reception times of the records inside it, or,
// with none inside, "range empty: <from> -> <to>" ("from <from>", "before <to>" for an open end; a
// bound is written without its seconds when they are 0 and as its date alone at midnight). The
// label fits the usual text's 53 characters; only an empty range whose two bounds both carry
// seconds takes 55.
std::string TimeSpanText(const RecordStore& store, const TimeRange& range);

// Hover text for a row: "Record n", the full CaptureTime, then one SeriesLineText per series
// with the value as its box shows it. Empty outside the chart.
std::string ChartPointText(const Session& session, const ChartDescription& chart, std::int64_t row);

// A series' line in the chart's texts: "<caption>: <what>", then the channel's unit when it has
// one.
std::string SeriesLineText(const ChannelControls& controls, std::string_view what);

}  // namespace okris
