#include "trend/chart_data.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <type_traits>
#include <utility>

#include "model/channel_chart.h"
#include "model/display_forms.h"
#include "trend/time_gaps.h"

namespace okris {
namespace {

struct Keyed {
    std::uint64_t key;  // seconds after the earliest time
    std::int64_t row;
};

// Stable, so records of the same second keep their order: least significant digit first, 16 bits
// a pass, as many passes as the largest key needs (two for any span under 136 years).
void SortStably(std::vector<Keyed>& items) {
    std::uint64_t largest = 0;
    for (const Keyed& item : items) largest = std::max(largest, item.key);
    std::vector<Keyed> spare(items.size());
    for (int shift = 0; shift < 64 && (largest >> shift) != 0; shift += 16) {
        std::vector<std::size_t> starts(std::size_t{1} << 16, 0);
        for (const Keyed& item : items) ++starts[(item.key >> shift) & 0xFFFF];
        std::size_t at = 0;
        for (std::size_t& start : starts) at += std::exchange(start, at);
        for (const Keyed& item : items) spare[starts[(item.key >> shift) & 0xFFFF]++] = item;
        items.swap(spare);
    }
}

// Room for `extra` more without moving a million points twice on the way, nor on every live
// record.
template <typename T>
void MakeRoom(std::vector<T>& values, std::size_t extra) {
    if (values.size() + extra > values.capacity())
        values.reserve(std::max(values.size() + extra, 2 * values.capacity()));
}

// Series move, never copy, when the chart's list of them is rearranged.
static_assert(std::is_nothrow_move_constructible_v<SeriesPoints>);

const SeriesPoints& NoPoints() {
    static const SeriesPoints none;
    return none;
}

}  // namespace

void ChartData::Rebuild(const RecordStore& store, const ChartDescription& chart) {
    const std::int64_t row_count =
        std::clamp<std::int64_t>(chart.row_count, 0, store.RecordCount());
    if (!read_ || generation_ != store.Generation() || axis_ != chart.axis ||
        range_ != chart.range || rows_read_ > row_count)
        Reset(store, chart);

    // Series of channels still charted are kept; a new channel reads the records read so far.
    const int count = std::clamp(chart.series_count, 0, kMaxChartSeries);
    std::vector<ChannelIndex> channels;
    std::vector<int> value_axes;
    std::vector<SeriesPoints> series;
    series.reserve(static_cast<std::size_t>(count));
    std::vector<bool> kept(series_.size(), false);
    std::vector<std::size_t> fresh;
    for (int k = 0; k < count; ++k) {
        const ChartSeries& wanted = chart.series[static_cast<std::size_t>(k)];
        channels.push_back(wanted.channel);
        value_axes.push_back(wanted.value_axis);
        std::size_t j = 0;
        while (j < channels_.size() && (kept[j] || channels_[j] != wanted.channel)) ++j;
        if (j < channels_.size()) {
            kept[j] = true;
            series.push_back(std::move(series_[j]));
        } else {
            series.emplace_back();
            fresh.push_back(series.size() - 1);
        }
    }
    channels_ = std::move(channels);
    value_axes_ = std::move(value_axes);
    series_ = std::move(series);
    for (const std::size_t k : fresh) FillSeries(store, k, 0);
    ReadRows(store, row_count);
}

void ChartData::Reserve(std::size_t rows) {
    points_.xs.reserve(rows);
    points_.rows.reserve(rows);
    for (SeriesPoints& series : series_) series.Reserve(rows);
}

void ChartData::Reset(const RecordStore& store, const ChartDescription& chart) {
    read_ = true;
    generation_ = store.Generation();
    axis_ = chart.axis;
    range_ = chart.range;
    rows_read_ = 0;
    points_ = {};
    without_time_ = 0;
    channels_.clear();
    value_axes_.clear();
    series_.clear();
}

bool ChartData::NeedsTimes() const {
    return axis_ == ChartAxis::Time || range_.Bounded();
}

std::optional<double> ChartData::Admit(std::int64_t row) {
    if (!NeedsTimes()) return static_cast<double>(row);
    const double time = times_.At(row);
    if (std::isnan(time)) {
        ++without_time_;
        return std::nullopt;
    }
    using std::chrono::seconds;
    if (!range_.Contains(std::chrono::sys_seconds{seconds{static_cast<seconds::rep>(time)}}))
        return std::nullopt;
    return axis_ == ChartAxis::Time ? time : static_cast<double>(row);
}

double ChartData::XOf(std::int64_t row) const {
    return axis_ == ChartAxis::Time ? times_.At(row) : static_cast<double>(row);
}

void ChartData::ReadRows(const RecordStore& store, std::int64_t row_count) {
    if (row_count <= rows_read_) return;
    if (NeedsTimes()) times_.Update(store, row_count);
    const std::size_t from = points_.rows.size();
    MakeRoom(points_.xs, static_cast<std::size_t>(row_count - rows_read_));
    MakeRoom(points_.rows, static_cast<std::size_t>(row_count - rows_read_));
    double last = from == 0 ? -INFINITY : points_.xs.back();
    for (std::int64_t row = rows_read_ + 1; row <= row_count; ++row) {
        const std::optional<double> x = Admit(row);
        if (!x) continue;
        if (*x < last) {
            // Back in time: the new records go somewhere among the old ones.
            SortAll(store, row_count);
            return;
        }
        last = *x;
        points_.xs.push_back(*x);
        points_.rows.push_back(row);
    }
    rows_read_ = row_count;
    for (std::size_t k = 0; k < series_.size(); ++k) FillSeries(store, k, from);
}

void ChartData::SortAll(const RecordStore& store, std::int64_t row_count) {
    points_ = {};
    without_time_ = 0;
    std::vector<Keyed> items;
    std::vector<double> xs;
    for (std::int64_t row = 1; row <= row_count; ++row) {
        const std::optional<double> x = Admit(row);
        if (!x) continue;
        xs.push_back(*x);
        items.push_back({0, row});
    }
    if (!std::is_sorted(xs.begin(), xs.end())) {
        const double earliest = *std::min_element(xs.begin(), xs.end());
        for (std::size_t k = 0; k < items.size(); ++k)
            items[k].key = static_cast<std::uint64_t>(xs[k] - earliest);
        SortStably(items);
    }
    points_.xs.reserve(items.size());
    points_.rows.reserve(items.size());
    for (const Keyed& item : items) {
        points_.xs.push_back(XOf(item.row));
        points_.rows.push_back(item.row);
    }
    rows_read_ = row_count;
    for (std::size_t k = 0; k < series_.size(); ++k) {
        series_[k] = SeriesPoints{};
        FillSeries(store, k, 0);
    }
}

void ChartData::FillSeries(const RecordStore& store, std::size_t series, std::size_t from) {
    const ChannelIndex channel = channels_[series];
    const std::span<const std::int64_t> rows = std::span(points_.rows).subspan(from);
    values_.resize(rows.size());
    for (std::size_t k = 0; k < rows.size(); ++k)
        values_[k] = IsValidChannel(channel) ? store.Value(rows[k], channel)
                                             : std::numeric_limits<double>::quiet_NaN();
    series_[series].Append(points_, values_);
}

const SeriesPoints& ChartData::Series(int series) const {
    if (series < 0 || series >= SeriesCount()) return NoPoints();
    return series_[static_cast<std::size_t>(series)];
}

std::span<const double> ChartData::Xs(int series) const {
    return Series(series).Xs(points_);
}

const MinMaxPyramid& ChartData::Ys(int series) const {
    return Series(series).Ys();
}

std::span<const std::int64_t> ChartData::Rows(int series) const {
    return Series(series).Rows(points_);
}

std::optional<std::pair<double, double>> ChartData::XExtent() const {
    std::optional<std::pair<double, double>> extent;
    for (const SeriesPoints& points : series_) {
        if (points.size() == 0) continue;
        const double first = points.Xs(points_).front(), last = points.Xs(points_).back();
        extent = extent ? std::pair{std::min(extent->first, first), std::max(extent->second, last)}
                        : std::pair{first, last};
    }
    return extent;
}

std::optional<std::pair<double, double>> ChartData::YExtent(int value_axis) const {
    std::optional<std::pair<double, double>> extent;
    for (std::size_t k = 0; k < series_.size(); ++k) {
        const SeriesPoints& points = series_[k];
        if (value_axes_[k] != value_axis || points.size() == 0) continue;
        const ExtremeIndices extremes = points.Ys().Over(0, points.size());
        const double low = points.Ys().values()[extremes.min];
        const double high = points.Ys().values()[extremes.max];
        extent = extent ? std::pair{std::min(extent->first, low), std::max(extent->second, high)}
                        : std::pair{low, high};
    }
    return extent;
}

std::vector<M4Column> ChartData::Columns(int series, const PixelColumns& view) const {
    const SeriesPoints& points = Series(series);
    return AggregateM4(points.Xs(points_), points.Ys(), view);
}

std::vector<std::size_t> ChartData::GapsIn(int series, double x0, double x1) const {
    if (axis_ != ChartAxis::Time) return {};
    const SeriesPoints& points = Series(series);
    const auto [begin, end] = points.IndicesIn(points_, x0, x1);
    std::vector<std::size_t> gaps = GapsAfter(points.Xs(points_).subspan(begin, end - begin));
    for (std::size_t& gap : gaps) gap += begin;
    return gaps;
}

SpanStatistics ChartData::Statistics(int series, double x0, double x1) const {
    return Series(series).Statistics(points_, x0, x1);
}

std::optional<std::int64_t> ChartData::RowNear(double x) const {
    std::optional<std::int64_t> row;
    double distance = INFINITY;
    double x_of_row = INFINITY;
    for (const SeriesPoints& points : series_) {
        const std::optional<std::size_t> k = points.Nearest(points_, x);
        if (!k) continue;
        const double at = points.Xs(points_)[*k];
        const double d = std::abs(at - x);
        // The earlier of two equally near points, then of equal x the earlier record.
        if (!row || d < distance || (d == distance && at < x_of_row) ||
            (d == distance && at == x_of_row && points.Rows(points_)[*k] < *row)) {
            row = points.Rows(points_)[*k];
            distance = d;
            x_of_row = at;
        }
    }
    return row;
}

std::string StatisticsText(const Session& session, const ChartDescription& chart,
                           const ChartData& data, double x0, double x1) {
    std::string text;
    const int count =
        std::min(std::clamp(chart.series_count, 0, kMaxChartSeries), data.SeriesCount());
    for (int k = 0; k < count; ++k) {
        const ChannelIndex channel = chart.series[static_cast<std::size_t>(k)].channel;
        if (!IsValidChannel(channel)) continue;
        const ChannelControls& controls =
            session.display.channels[static_cast<std::size_t>(channel)];
        if (!text.empty()) text += "\n";
        const SpanStatistics statistics = data.Statistics(k, x0, x1);
        if (statistics.count == 0) {
            text += controls.caption + ": no values in view";
            continue;
        }
        const char separator = session.decimal_separator;
        std::string span = "n " + std::to_string(statistics.count);
        span += ", min " + FormatValue(channel, statistics.min, separator);
        span += ", max " + FormatValue(channel, statistics.max, separator);
        span += ", mean " + FormatValue(channel, statistics.mean, separator);
        text += SeriesLineText(controls, span);
    }
    return text;
}

}  // namespace okris
