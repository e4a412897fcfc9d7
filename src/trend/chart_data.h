// The points a chart draws, per series in x order, and what the view asks of them at any zoom:
// M4 columns, gaps, statistics over the span in view, the point under the pointer. x is the
// record number on the record axis and the reception time in UTC seconds since 1970 on the time
// axis. Only records inside the chart's range count; records without a number for a series
// (NaN) are no point of it; on the time axis records without a full reception time are left
// out and counted.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "model/chart_description.h"
#include "model/record_store.h"
#include "model/session.h"
#include "trend/m4_aggregation.h"
#include "trend/min_max_pyramid.h"
#include "trend/reception_time_column.h"
#include "trend/series_points.h"

namespace okris {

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

    int SeriesCount() const { return static_cast<int>(series_.size()); }
    // Series k's points, x ascending (ties in record order), and the record each stands for.
    std::span<const double> Xs(int series) const;
    const MinMaxPyramid& Ys(int series) const;
    std::span<const std::int64_t> Rows(int series) const;

    // Records left out for lack of a full reception time: on the time axis, and on either axis
    // when the range is bounded (it cannot place them). 0 on the record axis without a range.
    std::int64_t WithoutTime() const { return without_time_; }
    // The x extent of every series' points; nullopt without any point.
    std::optional<std::pair<double, double>> XExtent() const;
    // The value extent of every series on one y axis (0 left, 1 right); nullopt without points.
    std::optional<std::pair<double, double>> YExtent(int value_axis) const;

    // M4 columns of series k's points inside the view [x0, x1) (O(width log n)).
    std::vector<M4Column> Columns(int series, const PixelColumns& view) const;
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
    void Reset(const RecordStore& store, const ChartDescription& chart);
    bool NeedsTimes() const;
    // The row's x if it is charted; counts it when it is left out for lack of a time.
    std::optional<double> Admit(std::int64_t row);
    void ReadRows(const RecordStore& store, std::int64_t row_count);
    void SortAll(const RecordStore& store, std::int64_t row_count);
    void FillSeries(const RecordStore& store, std::size_t series, std::size_t from);
    double XOf(std::int64_t row) const;
    const SeriesPoints& Series(int series) const;

    // What the points below were read from.
    bool read_ = false;
    std::uint64_t generation_ = 0;
    ChartAxis axis_ = ChartAxis::Records;
    TimeRange range_;
    std::int64_t rows_read_ = 0;

    ReceptionTimeColumn times_;
    // The records charted (inside the range, with a time on the time axis), in x order: every
    // series' points are these records less those without a number for it.
    ChartPoints points_;
    std::vector<double> values_;  // a series' values while read, kept for its capacity
    std::int64_t without_time_ = 0;
    std::vector<ChannelIndex> channels_;
    std::vector<int> value_axes_;
    std::vector<SeriesPoints> series_;
};

// The statistics lines of the chart's tooltip: per series "<caption>: n <count>, min <v>, max <v>,
// mean <v> <unit>", values formatted as the value boxes format them; a series without points in
// the span says "<caption>: no values in view". Lines end with '\n' except the last.
std::string StatisticsText(const Session& session, const ChartDescription& chart,
                           const ChartData& data, double x0, double x1);

}  // namespace okris
