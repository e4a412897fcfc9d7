// The points a chart draws, per series in x order, and what the view asks of them at any zoom:
// M4 columns, gaps, statistics over the span in view, the point under the pointer. x is the
// record number on the record axis and the reception time in UTC seconds since 1970 on the time
// axis. Only records inside the chart's range count; records without a number for a series
// (NaN) are no point of it; on the time axis records without a full reception time are left
// out and counted.
//
// On the time axis (SplitsBySatellite) every charted channel is one series per satellite: OKRIS-A,
// OKRIS-B and other callsigns, each only when the chart's SatelliteSelection shows it and it sent
// a record the chart takes; records of satellites not shown are left out and counted. On the
// record axis every channel is one series over every record, as the chart always drew it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/chart_description.h"
#include "model/record_satellite.h"
#include "model/record_store.h"
#include "model/session.h"
#include "trend/m4_aggregation.h"
#include "trend/min_max_pyramid.h"
#include "trend/reception_time_column.h"
#include "trend/satellite_column.h"
#include "trend/series_points.h"

namespace okris {

// What one series of the data draws.
struct DataSeries {
    int slot = 0;  // its entry in ChartDescription::series: colour, caption, unit
    ChannelIndex channel = 0;
    std::optional<RecordSatellite> satellite;  // none where the chart is not split: every record
    int value_axis = 0;                        // 0 left, 1 right
    friend bool operator==(const DataSeries&, const DataSeries&) = default;
};

class ChartData {
  public:
    // Reads rows 1 to chart.row_count of the store for the chart's series, axis and range.
    // What an earlier call read from the same records (store generation, axis and range) is
    // kept: the parsed times, the points' order and the series of channels still charted, so
    // adding a channel reads that channel only, and rows that only arrived are all a grown chart
    // reads (one going back in time on the time axis sorts them again).
    void Rebuild(const RecordStore& store, const ChartDescription& chart);
    // Room for `rows` records in the points and the series charted now: a chart read a slice at
    // a time then allocates (and faults in) its memory once, not at every doubling.
    void Reserve(std::size_t rows);

    // Series by slot, and within a slot OKRIS-A, OKRIS-B, others. The count grows when a satellite
    // sends its first record to a chart that grows, so a view compares the list after Rebuild.
    int SeriesCount() const { return static_cast<int>(series_.size()); }
    // Series k's slot, channel and satellite; a default DataSeries outside 0 to SeriesCount() - 1.
    DataSeries SeriesOf(int series) const;
    // Series k's points, x ascending (ties in record order), and the record each stands for.
    std::span<const double> Xs(int series) const;
    const MinMaxPyramid& Ys(int series) const;
    std::span<const std::int64_t> Rows(int series) const;

    // Records left out for lack of a full reception time: on the time axis, and on either axis
    // when the range is bounded (it cannot place them). 0 on the record axis without a range.
    // A record of a satellite the selection does not show counts as hidden, not here.
    std::int64_t WithoutTime() const { return without_time_; }
    // Time axis: records left out because the selection does not show their satellite.
    std::int64_t HiddenBySatellite() const { return hidden_by_satellite_; }
    // The x extent of every series' points; nullopt without any point.
    std::optional<std::pair<double, double>> XExtent() const;
    // The value extent of every series on one y axis (0 left, 1 right); nullopt without points.
    std::optional<std::pair<double, double>> YExtent(int value_axis) const;

    // M4 columns of series k's points inside the view [x0, x1), with each column's mean
    // (O(width log n)).
    std::vector<M4Column> Columns(int series, const PixelColumns& view) const;
    // Series k's points that M4 puts into pixel column `column` of the view, in O(log n).
    SpanStatistics ColumnStatistics(int series, const PixelColumns& view, int column) const;
    // The x extent of the points of every series in that column; nullopt without any.
    std::optional<std::pair<double, double>> ColumnExtent(const PixelColumns& view,
                                                          int column) const;
    // Time axis: indices i of series k's points with a gap between point i and i + 1, among the
    // points in [x0, x1] (a pause more than ten times the median pause in view, see GapsAfter).
    // None on the record axis.
    std::vector<std::size_t> GapsIn(int series, double x0, double x1) const;
    // Series k's points with x0 <= x <= x1, in O(log n).
    SpanStatistics Statistics(int series, double x0, double x1) const;
    // The record whose point of any series lies nearest to x (of equally near ones the earlier
    // x, then the earlier record); nullopt without points.
    std::optional<std::int64_t> RowNear(double x) const;

  private:
    // Records of one satellite (or of all, where the chart is not split).
    static constexpr std::size_t kGroups = kRecordSatellites.size();
    struct Admitted {
        double x;
        std::size_t group;
    };
    struct Series {
        DataSeries identity;
        std::size_t group = 0;
        SeriesPoints points;
    };

    void Reset(const RecordStore& store, const ChartDescription& chart);
    bool NeedsTimes() const;
    // The row's x and group if it is charted; counts it when it is left out for lack of a time
    // or for its satellite.
    std::optional<Admitted> Admit(std::int64_t row);
    void ReadRows(const RecordStore& store, std::int64_t row_count);
    void SortAll(std::int64_t row_count);
    void Arrange(const RecordStore& store, const ChartDescription& chart);
    void FillSeries(const RecordStore& store, Series& series);
    double XOf(std::int64_t row) const;
    const SeriesPoints& PointsOf(int series) const;
    const ChartPoints& GroupOf(int series) const;

    // What the points below were read from.
    bool read_ = false;
    std::uint64_t generation_ = 0;
    ChartAxis axis_ = ChartAxis::Records;
    TimeRange range_;
    bool split_ = false;
    SatelliteSelection satellites_;
    std::int64_t rows_read_ = 0;

    ReceptionTimeColumn times_;
    SatelliteColumn satellite_of_;
    // The records charted (inside the range, with a time on the time axis, of a satellite shown)
    // per group, in x order: every series' points are its group's records less those without a
    // number for it. Unsplit, group 0 holds them all.
    std::array<ChartPoints, kGroups> points_;
    std::vector<double> values_;  // a series' values while read, kept for its capacity
    std::int64_t without_time_ = 0;
    std::int64_t hidden_by_satellite_ = 0;
    std::vector<Series> series_;
};

// "<caption> - OKRIS-A" for a series of one satellite, the caption alone for one of every record.
std::string SeriesCaption(std::string_view caption, std::optional<RecordSatellite> satellite);
// The legend's name of a data series: "Battery 1 Volt - OKRIS-A [V]", without brackets for a
// channel without a unit. Windows-1252, as the chart's captions and units are.
std::string SeriesLegendText(const ChartDescription& chart, const DataSeries& series);

// The statistics lines of the chart's tooltip: per data series "<caption>: n <count>, min <v>, max
// <v>, mean <v> <unit>" (the caption as SeriesCaption names the series), values formatted as the
// value boxes format them; a series without points in the span says "<caption>: no values in
// view". Lines end with '\n' except the last. Windows-1252, as the captions are.
std::string StatisticsText(const Session& session, const ChartDescription& chart,
                           const ChartData& data, double x0, double x1);

// The tooltip over pixel column `column` of the view drawn per column: first the span of the
// column's points ("2019-06-01 12:00:03 -> 2019-06-01 12:04:58" on the time axis, "records 120
// -> 180" on the record axis; one time or record alone when they are one), then per data series
// the line StatisticsText writes over that column's points ("no values in this column" for a
// series without one there). Empty when no series has a point in the column.
std::string ColumnText(const Session& session, const ChartDescription& chart, const ChartData& data,
                       const PixelColumns& view, int column);

}  // namespace okris
