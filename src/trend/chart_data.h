// The points a chart draws, per series in x order, and what the view asks of them at any zoom:
// M4 columns, gaps, statistics over the span in view, the point under the pointer. x is the
// record number on the record axis and the reception time in UTC seconds since 1970 on the time
// axis. Only records inside the chart's range count; records without a number for a series
// (NaN) are no point of it; on the time axis records without a full reception time are left
// out and counted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "model/chart_description.h"
#include "model/record_store.h"
#include "model/session.h"
#include "trend/m4_aggregation.h"
#include "trend/min_max_pyramid.h"

namespace okris {

struct SpanStatistics {
    std::int64_t count = 0;  // points of the series in the span
    double min = 0;
    double max = 0;
    double mean = 0;
    friend bool operator==(const SpanStatistics&, const SpanStatistics&) = default;
};

class ChartData {
  public:
    // Reads rows 1 to chart.row_count of the store for the chart's series, axis and range.
    void Rebuild(const RecordStore& store, const ChartDescription& chart);
    // Rows after those read so far arrived and the chart only grew (OnlyRowsAdded): they are
    // appended, unless one goes back in time on the time axis, which rebuilds.
    void Extend(const RecordStore& store, const ChartDescription& chart);

    int SeriesCount() const;
    // Series k's points, x ascending (ties in record order), and the record each stands for.
    std::span<const double> Xs(int series) const;
    const MinMaxPyramid& Ys(int series) const;
    std::span<const std::int64_t> Rows(int series) const;

    // Records the time axis leaves out for lack of a full reception time (0 on the record axis).
    std::int64_t WithoutTime() const;
    // The x extent of every series' points; nullopt without any point.
    std::optional<std::pair<double, double>> XExtent() const;
    // The value extent of every series on one y axis (0 left, 1 right); nullopt without points.
    std::optional<std::pair<double, double>> YExtent(int value_axis) const;

    // M4 columns of series k's points inside the view (O(width log n)).
    std::vector<M4Column> Columns(int series, const PixelColumns& view) const;
    // Time axis: indices i of series k's points with a gap between point i and i + 1, among the
    // points in [x0, x1] (a pause more than ten times the median pause in view).
    std::vector<std::size_t> GapsIn(int series, double x0, double x1) const;
    // Series k's points with x0 <= x <= x1, in O(log n).
    SpanStatistics Statistics(int series, double x0, double x1) const;
    // The record whose point of any series lies nearest to x; nullopt without points.
    std::optional<std::int64_t> RowNear(double x) const;
};

// The statistics lines of the chart's tooltip: per series "<caption>: n <count>, min <v>, max <v>,
// mean <v> <unit>", values formatted as the value boxes format them; a series without points in
// the span says so.
std::string StatisticsText(const Session& session, const ChartDescription& chart,
                           const ChartData& data, double x0, double x1);

}  // namespace okris
