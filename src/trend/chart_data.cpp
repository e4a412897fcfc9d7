/*
 * Turns the record store's rows into per-group point lists that a chart draws, and answers the
 * view's queries over them. Rebuild either keeps what an earlier call read or resets. ReadRows
 * then passes each new row through Admit (satellite, time, range) and appends its x and row to its
 * group's ChartPoints, falling back to SortAll when an x goes backwards. Arrange matches the
 * chart's series slots to existing Series by group and channel, and FillSeries appends only the
 * rows each one has not yet taken. The queries index series_ and points_ by series number, and the
 * free functions format legend and tooltip text from them.
 */
#include "trend/chart_data.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <type_traits>
#include <utility>

#include "model/channel_chart.h"
#include "model/display_forms.h"
#include "model/utc_time_argument.h"
#include "trend/time_gaps.h"

namespace okris {
namespace {

// A row with its sort key: its x minus the earliest x, truncated to whole units by SortAll.
struct Keyed {
    std::uint64_t key;  // seconds after the earliest time
    std::int64_t row;
};

// Stable, so records of the same second keep their order: least significant digit first, 16 bits
// a pass, as many passes as the largest key needs (two for any span under 136 years).
void SortStably(std::vector<Keyed>& items) {
    // Example: keys up to 100,000 need two passes (shifts 0 and 16), since 100,000 >> 32 is 0.
    // All-zero keys need no pass and leave the order as it was.
    std::uint64_t largest = 0;
    for (const Keyed& item : items) largest = std::max(largest, item.key);
    std::vector<Keyed> spare(items.size());
    for (int shift = 0; shift < 64 && (largest >> shift) != 0; shift += 16) {
        // Counts per 16-bit digit, which the next loop turns in place into each digit's starting
        // position.
        std::vector<std::size_t> starts(std::size_t{1} << 16, 0);
        for (const Keyed& item : items) ++starts[(item.key >> shift) & 0xFFFF];
        std::size_t at = 0;
        // Exclusive prefix sum: counts 3, 0, 2 become starts 0, 3, 3.
        for (std::size_t& start : starts) at += std::exchange(start, at);
        // Scattering in input order keeps items with equal digits in their order, which is what
        // makes the whole sort stable.
        for (const Keyed& item : items) spare[starts[(item.key >> shift) & 0xFFFF]++] = item;
        items.swap(spare);
    }
}

// Room for `extra` more without moving a million points twice on the way, nor on every live
// record.
template <typename T>
void MakeRoom(std::vector<T>& values, std::size_t extra) {
    // Example: 1,000 points with capacity 1,000 and 10 extra reserves 2,000. Repeated small live
    // appends then grow geometrically instead of by 10 each time.
    if (values.size() + extra > values.capacity())
        values.reserve(std::max(values.size() + extra, 2 * values.capacity()));
}

// Series move, never copy, when the chart's list of them is rearranged.
static_assert(std::is_nothrow_move_constructible_v<SeriesPoints>);

// Shared empty results for out-of-range series numbers, so the accessors can still return
// references.
const SeriesPoints& NoPoints() {
    static const SeriesPoints none;
    return none;
}

const ChartPoints& NoGroup() {
    static const ChartPoints none;
    return none;
}

}  // namespace

void ChartData::Rebuild(const RecordStore& store, const ChartDescription& chart) {
    // Clamped to what the store holds, so a chart asking for more rows reads only the rows
    // present.
    const std::int64_t row_count =
        std::clamp<std::int64_t>(chart.row_count, 0, store.RecordCount());
    const bool split = SplitsBySatellite(chart);
    // Anything that changes which rows are admitted, or their x, forces a Reset. So does asking
    // for fewer rows than were read, since points are only ever appended. The satellite selection
    // matters only when split.
    if (!read_ || generation_ != store.Generation() || axis_ != chart.axis ||
        range_ != chart.range || split_ != split || (split && satellites_ != chart.satellites) ||
        rows_read_ > row_count)
        Reset(store, chart);
    // Order matters: FillSeries in Arrange reads the rows ReadRows has just added to points_.
    ReadRows(store, row_count);
    Arrange(store, chart);
}

// Series of channels still charted are kept and read on; a new one reads its group's records.
void ChartData::Arrange(const RecordStore& store, const ChartDescription& chart) {
    // At most kMaxChartSeries slots. Each slot yields one series per group that has points, so up
    // to kGroups series per slot.
    const int count = std::clamp(chart.series_count, 0, kMaxChartSeries);
    std::vector<Series> arranged;
    std::vector<bool> kept(series_.size(), false);
    for (int k = 0; k < count; ++k) {
        const ChartSeries& wanted = chart.series[static_cast<std::size_t>(k)];
        for (std::size_t group = 0; group < (split_ ? kGroups : 1); ++group) {
            // A group with no admitted rows gets no series, so SeriesCount grows when a
            // satellite's first record is admitted.
            if (points_[group].rows.empty()) continue;
            std::size_t j = 0;
            // kept[j] stops two slots charting the same channel from taking the same old series;
            // the second slot gets a fresh Series.
            while (j < series_.size() && (kept[j] || series_[j].group != group ||
                                          series_[j].identity.channel != wanted.channel))
                ++j;
            if (j < series_.size()) {
                kept[j] = true;
                arranged.push_back(std::move(series_[j]));
            } else {
                arranged.emplace_back();
                arranged.back().group = group;
            }
            Series& series = arranged.back();
            // The identity is rewritten even for a kept series, since its slot number or value
            // axis may have changed.
            series.identity = {
                k, wanted.channel,
                split_ ? std::optional<RecordSatellite>(kRecordSatellites[group]) : std::nullopt,
                wanted.value_axis};
            // A kept series appends only the group's rows it has not yet taken. A new one reads
            // the whole group.
            FillSeries(store, series);
        }
    }
    // Series of channels no longer charted are dropped here along with the old vector.
    series_ = std::move(arranged);
}

void ChartData::Reserve(std::size_t rows) {
    for (std::size_t group = 0; group < (split_ ? kGroups : 1); ++group) {
        // Groups the selection hides never get points, so no memory is reserved for them.
        if (split_ && !satellites_.Shows(kRecordSatellites[group])) continue;
        points_[group].xs.reserve(rows);
        points_[group].rows.reserve(rows);
    }
    for (Series& series : series_) series.points.Reserve(rows);
}

void ChartData::Reset(const RecordStore& store, const ChartDescription& chart) {
    read_ = true;
    generation_ = store.Generation();
    axis_ = chart.axis;
    range_ = chart.range;
    split_ = SplitsBySatellite(chart);
    satellites_ = chart.satellites;
    rows_read_ = 0;
    // Every group's points and every series go, and with rows_read_ at 0 the next ReadRows starts
    // again from row 1.
    points_ = {};
    without_time_ = 0;
    hidden_by_satellite_ = 0;
    series_.clear();
}

bool ChartData::NeedsTimes() const {
    // Times are needed on the time axis, and on the record axis only when a bounded range has to
    // test them.
    return axis_ == ChartAxis::Time || range_.Bounded();
}

std::optional<ChartData::Admitted> ChartData::Admit(std::int64_t row) {
    std::size_t group = 0;
    if (split_) {
        // The satellite's enumerator value is used directly as its group index into points_.
        const RecordSatellite satellite = satellite_of_.At(row);
        if (!satellites_.Shows(satellite)) {
            ++hidden_by_satellite_;
            return std::nullopt;
        }
        group = static_cast<std::size_t>(satellite);
    }
    // No times needed: the row is admitted with its row number as x, and nothing is counted as
    // lacking a time.
    if (!NeedsTimes()) return Admitted{static_cast<double>(row), group};
    const double time = times_.At(row);
    // NaN marks a record without a full reception time; it is counted and left out.
    if (std::isnan(time)) {
        ++without_time_;
        return std::nullopt;
    }
    using std::chrono::seconds;
    // The range is tested on whole seconds: the time is truncated toward zero first, so 12.7 is
    // tested as 12.
    if (!range_.Contains(std::chrono::sys_seconds{seconds{static_cast<seconds::rep>(time)}}))
        return std::nullopt;
    // With a bounded range on the record axis, the time served only for the range check; x is
    // still the row number.
    return Admitted{axis_ == ChartAxis::Time ? time : static_cast<double>(row), group};
}

double ChartData::XOf(std::int64_t row) const {
    return axis_ == ChartAxis::Time ? times_.At(row) : static_cast<double>(row);
}

void ChartData::ReadRows(const RecordStore& store, std::int64_t row_count) {
    // No new rows means nothing to do. Fewer rows were already turned into a Reset by Rebuild.
    if (row_count <= rows_read_) return;
    if (NeedsTimes()) times_.Update(store, row_count);
    if (split_) satellite_of_.Update(store, row_count);
    const auto extra = static_cast<std::size_t>(row_count - rows_read_);
    std::array<double, kGroups> last;
    for (std::size_t group = 0; group < kGroups; ++group) {
        ChartPoints& points = points_[group];
        // -INFINITY lets the first point of an empty group pass the back-in-time test.
        last[group] = points.xs.empty() ? -INFINITY : points.xs.back();
        // Address space only: pages a group does not fill are never touched.
        if (split_ ? satellites_.Shows(kRecordSatellites[group]) : group == 0) {
            MakeRoom(points.xs, extra);
            MakeRoom(points.rows, extra);
        }
    }
    // Rows are numbered from 1, so row_count rows are rows 1 to row_count.
    for (std::int64_t row = rows_read_ + 1; row <= row_count; ++row) {
        const std::optional<Admitted> admitted = Admit(row);
        if (!admitted) continue;
        // Example: a group ending at x 1000 and a new row at 998 triggers SortAll. An equal x
        // passes and keeps record order.
        if (admitted->x < last[admitted->group]) {
            // Back in time: the new records go somewhere among the old ones.
            SortAll(row_count);
            return;
        }
        last[admitted->group] = admitted->x;
        points_[admitted->group].xs.push_back(admitted->x);
        points_[admitted->group].rows.push_back(row);
    }
    rows_read_ = row_count;
}

void ChartData::SortAll(std::int64_t row_count) {
    // The counters restart because Admit counts again for every row from 1.
    points_ = {};
    without_time_ = 0;
    hidden_by_satellite_ = 0;
    series_.clear();
    std::vector<Keyed> items;
    std::vector<Admitted> admitted;
    for (std::int64_t row = 1; row <= row_count; ++row) {
        const std::optional<Admitted> taken = Admit(row);
        if (!taken) continue;
        admitted.push_back(*taken);
        // Keys stay 0 unless sorting is needed. When the x are already in order, items keep row
        // order.
        items.push_back({0, row});
    }
    const bool sorted =
        std::is_sorted(admitted.begin(), admitted.end(),
                       [](const Admitted& a, const Admitted& b) { return a.x < b.x; });
    // A single sorted sequence across all groups implies each group is sorted. Example otherwise:
    // x 1005, 1003, 1005 give keys 2, 0, 2, and the stable sort yields rows 2, 1, 3.
    if (!sorted) {
        double earliest = INFINITY;
        for (const Admitted& a : admitted) earliest = std::min(earliest, a.x);
        for (std::size_t k = 0; k < items.size(); ++k)
            items[k].key = static_cast<std::uint64_t>(admitted[k].x - earliest);
        SortStably(items);
    }
    std::array<std::size_t, kGroups> sizes{};
    // Exact sizes per group, so each vector allocates once.
    for (const Admitted& a : admitted) ++sizes[a.group];
    for (std::size_t group = 0; group < kGroups; ++group) {
        points_[group].xs.reserve(sizes[group]);
        points_[group].rows.reserve(sizes[group]);
    }
    for (const Keyed& item : items) {
        // The group is looked up again from the row, because items may have been reordered while
        // admitted was not.
        const std::size_t group = split_ ? static_cast<std::size_t>(satellite_of_.At(item.row)) : 0;
        points_[group].xs.push_back(XOf(item.row));
        points_[group].rows.push_back(item.row);
    }
    rows_read_ = row_count;
}

void ChartData::FillSeries(const RecordStore& store, Series& series) {
    const ChannelIndex channel = series.identity.channel;
    const ChartPoints& all = points_[series.group];
    // Only the group's rows after the first SharedRead() are fetched and appended to this series.
    const std::span<const std::int64_t> rows =
        std::span(all.rows).subspan(series.points.SharedRead());
    if (rows.empty()) return;
    values_.resize(rows.size());
    for (std::size_t k = 0; k < rows.size(); ++k)
        values_[k] = IsValidChannel(channel) ? store.Value(rows[k], channel)
                                             : std::numeric_limits<double>::quiet_NaN();
    series.points.Append(all, values_);
}

const SeriesPoints& ChartData::PointsOf(int series) const {
    // Out-of-range series numbers get the shared empty points rather than an out-of-bounds access.
    if (series < 0 || series >= SeriesCount()) return NoPoints();
    return series_[static_cast<std::size_t>(series)].points;
}

const ChartPoints& ChartData::GroupOf(int series) const {
    if (series < 0 || series >= SeriesCount()) return NoGroup();
    return points_[series_[static_cast<std::size_t>(series)].group];
}

DataSeries ChartData::SeriesOf(int series) const {
    if (series < 0 || series >= SeriesCount()) return {};
    return series_[static_cast<std::size_t>(series)].identity;
}

std::span<const double> ChartData::Xs(int series) const {
    return PointsOf(series).Xs(GroupOf(series));
}

const MinMaxPyramid& ChartData::Ys(int series) const {
    return PointsOf(series).Ys();
}

std::span<const std::int64_t> ChartData::Rows(int series) const {
    return PointsOf(series).Rows(GroupOf(series));
}

std::optional<std::pair<double, double>> ChartData::XExtent() const {
    std::optional<std::pair<double, double>> extent;
    for (int k = 0; k < SeriesCount(); ++k) {
        const std::span<const double> xs = Xs(k);
        if (xs.empty()) continue;
        // xs is ascending, so its front and back are each series' extremes.
        extent = extent ? std::pair{std::min(extent->first, xs.front()),
                                    std::max(extent->second, xs.back())}
                        : std::pair{xs.front(), xs.back()};
    }
    return extent;
}

std::optional<std::pair<double, double>> ChartData::YExtent(int value_axis) const {
    std::optional<std::pair<double, double>> extent;
    for (const Series& series : series_) {
        const MinMaxPyramid& ys = series.points.Ys();
        if (series.identity.value_axis != value_axis || ys.size() == 0) continue;
        // Over on the whole pyramid gives the indices of the smallest and largest values.
        const ExtremeIndices extremes = ys.Over(0, ys.size());
        const double low = ys.values()[extremes.min];
        const double high = ys.values()[extremes.max];
        extent = extent ? std::pair{std::min(extent->first, low), std::max(extent->second, high)}
                        : std::pair{low, high};
    }
    return extent;
}

std::vector<M4Column> ChartData::Columns(int series, const PixelColumns& view) const {
    return AggregateM4(Xs(series), Ys(series), view);
}

namespace {

// The indices [first, second) of the points in pixel column `column`, as AggregateM4 groups them.
std::pair<std::size_t, std::size_t> ColumnIndices(std::span<const double> xs,
                                                  const PixelColumns& view, int column) {
    // An empty view, or a column outside 0 to width - 1, has no points.
    if (view.Empty() || column < 0 || column >= view.width) return {0, 0};
    // Only points with x0 <= x < x1 are in the view, matching the half-open range.
    const auto in_view = std::lower_bound(xs.begin(), xs.end(), view.x0);
    const auto view_end = std::lower_bound(in_view, xs.end(), view.x1);
    // Both partition points assume ColumnOf does not decrease over ascending xs; they bound the
    // column in O(log n).
    const auto begin = std::partition_point(in_view, view_end,
                                            [&](double x) { return view.ColumnOf(x) < column; });
    const auto end =
        std::partition_point(begin, view_end, [&](double x) { return view.ColumnOf(x) <= column; });
    return {static_cast<std::size_t>(begin - xs.begin()),
            static_cast<std::size_t>(end - xs.begin())};
}

}  // namespace

SpanStatistics ChartData::ColumnStatistics(int series, const PixelColumns& view, int column) const {
    const auto [begin, end] = ColumnIndices(Xs(series), view, column);
    // A column with no points gives default statistics.
    if (begin >= end) return {};
    const MinMaxPyramid& ys = Ys(series);
    const ExtremeIndices extremes = ys.Over(begin, end);
    const auto count = static_cast<std::int64_t>(end - begin);
    // The mean is the pyramid's range sum divided by the count, which is at least 1 here.
    return {count, ys.values()[extremes.min], ys.values()[extremes.max],
            ys.Sum(begin, end) / static_cast<double>(count)};
}

std::optional<std::pair<double, double>> ChartData::ColumnExtent(const PixelColumns& view,
                                                                 int column) const {
    std::optional<std::pair<double, double>> extent;
    for (int k = 0; k < SeriesCount(); ++k) {
        const std::span<const double> xs = Xs(k);
        const auto [begin, end] = ColumnIndices(xs, view, column);
        if (begin >= end) continue;
        extent = extent ? std::pair{std::min(extent->first, xs[begin]),
                                    std::max(extent->second, xs[end - 1])}
                        : std::pair{xs[begin], xs[end - 1]};
    }
    return extent;
}

std::vector<std::size_t> ChartData::GapsIn(int series, double x0, double x1) const {
    // Gaps are looked for only on the time axis.
    if (axis_ != ChartAxis::Time) return {};
    const SeriesPoints& points = PointsOf(series);
    const ChartPoints& group = GroupOf(series);
    const auto [begin, end] = points.IndicesIn(group, x0, x1);
    std::vector<std::size_t> gaps = GapsAfter(points.Xs(group).subspan(begin, end - begin));
    // GapsAfter counts indices within the subspan; adding begin makes them refer to the whole
    // series.
    for (std::size_t& gap : gaps) gap += begin;
    return gaps;
}

SpanStatistics ChartData::Statistics(int series, double x0, double x1) const {
    return PointsOf(series).Statistics(GroupOf(series), x0, x1);
}

std::optional<std::int64_t> ChartData::RowNear(double x) const {
    std::optional<std::int64_t> row;
    double distance = INFINITY;
    double x_of_row = INFINITY;
    for (const Series& series : series_) {
        const SeriesPoints& points = series.points;
        const ChartPoints& group = points_[series.group];
        // Each series offers only its own nearest point, and the best one across all series wins
        // by the rule below.
        const std::optional<std::size_t> k = points.Nearest(group, x);
        if (!k) continue;
        const double at = points.Xs(group)[*k];
        const double d = std::abs(at - x);
        const std::int64_t candidate = points.Rows(group)[*k];
        // The earlier of two equally near points, then of equal x the earlier record.
        if (!row || d < distance || (d == distance && at < x_of_row) ||
            (d == distance && at == x_of_row && candidate < *row)) {
            row = candidate;
            distance = d;
            x_of_row = at;
        }
    }
    return row;
}

std::string SeriesCaption(std::string_view caption, std::optional<RecordSatellite> satellite) {
    // Example: caption "Temp" with a satellite gives "Temp - " followed by the satellite's name;
    // without one, "Temp".
    std::string text(caption);
    if (satellite) {
        text += " - ";
        text += RecordSatelliteName(*satellite);
    }
    return text;
}

std::string SeriesLegendText(const ChartDescription& chart, const DataSeries& series) {
    // A slot outside the chart's array gives an empty legend.
    if (series.slot < 0 || series.slot >= kMaxChartSeries) return {};
    const ChartSeries& slot = chart.series[static_cast<std::size_t>(series.slot)];
    std::string text = SeriesCaption(slot.legend_text, series.satellite);
    if (!slot.unit.empty()) text += " [" + slot.unit + "]";
    return text;
}

namespace {

// One series' line of the tooltips: "<caption>: n .., min .., max .., mean .. <unit>", or the
// caption with `none` when the series has no point there.
std::string StatisticsLine(const Session& session, const DataSeries& series,
                           const SpanStatistics& statistics, std::string_view none) {
    const ChannelIndex channel = series.channel;
    // A copy, so the satellite suffix changes this line's caption only and the session's controls
    // stay as they are.
    ChannelControls controls = session.display.channels[static_cast<std::size_t>(channel)];
    controls.caption = SeriesCaption(controls.caption, series.satellite);
    if (statistics.count == 0) return controls.caption + ": " + std::string(none);
    const char separator = session.decimal_separator;
    std::string span = "n " + std::to_string(statistics.count);
    span += ", min " + FormatValue(channel, statistics.min, separator);
    span += ", max " + FormatValue(channel, statistics.max, separator);
    span += ", mean " + FormatValue(channel, statistics.mean, separator);
    return SeriesLineText(controls, span);
}

// The data series of the chart's slots whose channel the session can name, in order.
template <typename Line>
std::string SeriesLines(const ChartDescription& chart, const ChartData& data, Line line) {
    std::string text;
    for (int k = 0; k < data.SeriesCount(); ++k) {
        const DataSeries series = data.SeriesOf(k);
        // A series whose slot is beyond series_count, or whose channel is invalid, gets no line.
        if (series.slot >= chart.series_count || !IsValidChannel(series.channel)) continue;
        if (!text.empty()) text += "\n";
        text += line(k, series);
    }
    return text;
}

std::string XText(ChartAxis axis, double x) {
    // On the record axis x is a record number, written as an integer.
    if (axis != ChartAxis::Time) return std::to_string(static_cast<std::int64_t>(x));
    using std::chrono::seconds;
    // Truncated to whole seconds before formatting.
    return ReceptionTimeText(std::chrono::sys_seconds{seconds{static_cast<seconds::rep>(x)}});
}

}  // namespace

std::string StatisticsText(const Session& session, const ChartDescription& chart,
                           const ChartData& data, double x0, double x1) {
    return SeriesLines(chart, data, [&](int k, const DataSeries& series) {
        return StatisticsLine(session, series, data.Statistics(k, x0, x1), "no values in view");
    });
}

std::string ColumnText(const Session& session, const ChartDescription& chart, const ChartData& data,
                       const PixelColumns& view, int column) {
    const std::optional<std::pair<double, double>> extent = data.ColumnExtent(view, column);
    // No point in the column means an empty tooltip, without even the span line.
    if (!extent) return {};
    const auto [first, last] = *extent;
    // Example on the record axis with points of records 120 to 180: "records 120 -> 180"; a single
    // record gives "record 120". The time axis has no prefix.
    std::string text =
        chart.axis == ChartAxis::Time ? "" : (first == last ? "record " : "records ");
    text += XText(chart.axis, first);
    if (last != first) text += " -> " + XText(chart.axis, last);
    text += "\n";
    text += SeriesLines(chart, data, [&](int k, const DataSeries& series) {
        return StatisticsLine(session, series, data.ColumnStatistics(k, view, column),
                              "no values in this column");
    });
    return text;
}

}  // namespace okris
