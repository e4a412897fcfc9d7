// The chart as a plain description computed from the store; the window only renders it.
//
// The values are not copied: column k of the data holds value `series[k].channel` of records 1
// to `row_count`, and row i is labelled from record i's CaptureTime (see channel_chart.h for the
// accessors). Records are never changed once decoded, so this describes the data exactly while
// the store keeps them; only clearing the store (the CSV import) invalidates it, and that import
// redraws the chart when it has finished.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "model/channel_catalogue.h"
#include "model/record_satellite.h"
#include "model/time_range.h"

namespace okris {

enum class ChartKind {
    None,           // nothing charted yet
    SingleChannel,  // one series, bars or line as the chart style says
    Triple,         // a magnetometer's X, Y and Z
};

enum class ChartType { Bars, Line };

// What the x axis stands for: one category per record (the chart as it always was), or the
// reception time (UTC), where records without one are left out.
enum class ChartAxis { Records, Time };

enum class LegendLocation { BottomLeft };

// The satellites the time axis shows (the view's "Satellites" menu): both OKRIS satellites unless
// the user asks for one alone or for other callsigns' records.
struct SatelliteSelection {
    bool okris_a = true;
    bool okris_b = true;
    bool others = false;

    bool Shows(RecordSatellite satellite) const {
        switch (satellite) {
            case RecordSatellite::OkrisA:
                return okris_a;
            case RecordSatellite::OkrisB:
                return okris_b;
            case RecordSatellite::Others:
                break;
        }
        return others;
    }
    friend bool operator==(const SatelliteSelection&, const SatelliteSelection&) = default;
};
inline constexpr SatelliteSelection kOkrisAOnly{.okris_a = true, .okris_b = false, .others = false};
inline constexpr SatelliteSelection kOkrisBOnly{.okris_a = false, .okris_b = true, .others = false};
inline constexpr SatelliteSelection kBothOkris{};
inline constexpr SatelliteSelection kOthersOnly{.okris_a = false, .okris_b = false, .others = true};

// Pen widths in points (1/72 inch): a hairline round the bars, a line two pixels wide at 96 dpi.
inline constexpr double kBarPenWidth = 0.05;
inline constexpr double kLinePenWidth = 1.5;

struct Rgb {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

// A magnetometer's triple, or the selected channel with channels added by Ctrl+click.
inline constexpr int kMaxChartSeries = 4;
inline constexpr int kTripleSeries = 3;
// Series k's colour; the first three are the triple's fill colours.
inline constexpr std::array<Rgb, kMaxChartSeries> kSeriesColours = {{
    {70, 130, 180},
    {34, 139, 34},
    {176, 48, 96},
    {210, 105, 30},
}};
inline constexpr std::array<Rgb, kTripleSeries> kTripleFillColours = {
    {kSeriesColours[0], kSeriesColours[1], kSeriesColours[2]}};

// Rows up to the threshold let the axis scale itself; above it the axis carries a tick and a
// label every d categories, d = rows / divisor rounded half to even.
inline constexpr std::int64_t kSingleAxisThreshold = 100;
inline constexpr std::int64_t kSingleAxisDivisor = 50;
inline constexpr std::int64_t kTripleAxisThreshold = 40;
inline constexpr std::int64_t kTripleAxisDivisor = 40;

struct CategoryAxisScale {
    bool automatic = true;
    // Left as they were when the axis is switched to automatic scaling.
    std::int64_t divisions_per_tick = 1;
    std::int64_t divisions_per_label = 1;
    friend bool operator==(const CategoryAxisScale&, const CategoryAxisScale&) = default;
};

struct ChartSeries {
    ChannelIndex channel = 0;  // data column: this channel's value of every record
    std::string legend_text;   // the option button's caption, without the unit
    std::optional<Rgb> fill;   // unset: the view's colour for that series
    std::string unit;          // the channel's unit label; the legend shows it
    int value_axis = 0;        // 0: left y axis, 1: right (a second unit)
};

struct ChartDescription {
    // Raised at every chart, so a view redraws only when needed.
    std::uint64_t revision = 0;

    ChartKind kind = ChartKind::None;
    std::int64_t row_count = 0;  // R: one category per record, row i is record i
    int series_count = 0;        // S: the first S entries of `series` are charted
    std::array<ChartSeries, kMaxChartSeries> series{};
    LegendLocation legend = LegendLocation::BottomLeft;
    CategoryAxisScale category_axis;

    // Set by the single-channel chart only: a triple chart keeps the style of the last one.
    ChartType type = ChartType::Bars;
    double series1_pen_width = kBarPenWidth;  // points

    ChartAxis axis = ChartAxis::Records;
    // Records whose reception time lies outside are not charted (nor counted in statistics or
    // the chart's data export). Unbounded: every record.
    TimeRange range;
    // On the time axis each channel is drawn as one series per satellite shown that sent records,
    // and the data export holds only the shown satellites' records. The record axis, whose
    // categories are the records themselves, draws and exports every record as one series per
    // channel whatever this says (as it always has, also beyond the category chart's 10,000
    // records, so a chart never changes its series when live records cross that count).
    SatelliteSelection satellites;
};

// Whether the chart is split and filtered by satellite (see ChartDescription::satellites).
inline bool SplitsBySatellite(const ChartDescription& chart) {
    return chart.axis == ChartAxis::Time;
}

}  // namespace okris
