// The chart's data: points per series in x order from the store, the time axis and the range
// deciding which records count, M4 columns, statistics and gaps over a view, growth with live
// records. Expectations come from brute force over the store's records.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "model/beacon_builder.h"
#include "model/display_state.h"
#include "model/record_store.h"
#include "model/session.h"
#include "model/time_range.h"
#include "model/utc_time_argument.h"
#include "trend/chart_data.h"

namespace okris {
namespace {

using std::chrono::seconds;
using std::chrono::sys_seconds;

// Unbounded view edges: a view from -kInf to kInf covers every point, and one starting past the
// last x covers none.
constexpr double kInf = std::numeric_limits<double>::infinity();
// A NaN value handed to SeriesPoints is not kept as a point, so NaN stands for a value with no
// point in the series tests below.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Int16 channels without scaling: values are the raw fields. 9: "Bus Curr 1" (mA, two
// decimals), 30: "ACB MRM X" (general form, no unit).
constexpr ChannelIndex kCurrent = 9;
constexpr ChannelIndex kMagnet = 30;
// AddRandomRecords never gives kOther a value, so where it is charted after random records every
// point has y 0.
constexpr ChannelIndex kOther = 10;

// Midnight UTC on 1 June 2019. Every generated time is an offset in seconds from here, and on the
// time axis x is the count of seconds since the epoch.
const sys_seconds kStart =
    sys_seconds{std::chrono::sys_days{std::chrono::year{2019} / std::chrono::June / 1}};

// Gives a time in the text form the records carry, so records made from it get a usable time and
// fall on the time axis.
std::string TimeText(sys_seconds time) {
    return ReceptionTimeText(time);
}

// Record with these values on the given channels (others 0).
void Add(RecordStore& store, std::string_view time,
         std::vector<std::pair<ChannelIndex, int>> values) {
    // Channels not listed keep the content's default raw values; raw is indexed by channel number.
    BeaconContent content;
    for (const auto& [channel, value] : values)
        content.raw[static_cast<std::size_t>(channel)] = value;
    AppendRecord(store, time, content);
}

// Builds a single-channel chart with one series per channel, the first on value axis 0 and every
// other on axis 1.
ChartDescription ChartOf(const RecordStore& store, std::vector<ChannelIndex> channels,
                         ChartAxis axis = ChartAxis::Records, TimeRange range = {}) {
    ChartDescription chart;
    chart.kind = ChartKind::SingleChannel;
    // row_count is the store's record count at this moment, so records appended later are charted
    // only once a new description is built. The growth tests call ChartOf again before each
    // Rebuild for that reason.
    chart.row_count = store.RecordCount();
    chart.series_count = static_cast<int>(channels.size());
    for (std::size_t k = 0; k < channels.size(); ++k) {
        chart.series[k].channel = channels[k];
        chart.series[k].value_axis = k == 0 ? 0 : 1;
    }
    chart.axis = axis;
    chart.range = range;
    return chart;
}

// --- Independent reading of the store --------------------------------------------------------

struct Point {
    // x is the point's place on the chart: seconds since the epoch on the time axis, the record
    // number on the record axis. row is the 1-based record number and y the store's value for the
    // channel.
    double x;
    std::int64_t row;
    double y;
};

// The points of `channel` as the rules say, from the store alone: a stable sort by x.
std::vector<Point> BrutePoints(const RecordStore& store, ChannelIndex channel, ChartAxis axis,
                               const TimeRange& range, std::int64_t* without_time = nullptr) {
    // A reading kept apart from ChartData so the two can be compared. Each record is checked
    // against the range and, on the time axis, for a parseable time before it becomes a point.
    std::vector<Point> points;
    std::int64_t missing = 0;
    // Record numbers run from 1 to RecordCount inclusive.
    for (std::int64_t row = 1; row <= store.RecordCount(); ++row) {
        const std::string_view text = store.CaptureTime(row);
        const RangePlace place = PlaceInRange(range, text);
        const std::optional<sys_seconds> time = ParseReceptionTime(text);
        // A record whose text has no full time is counted as missing whatever the axis. Per the
        // kMixed cases this happens only when a range is set: with no range the record axis takes
        // all eight records and counts none. On the time axis an unparseable time is also counted
        // as missing.
        if (place == RangePlace::kNoFullTime || (axis == ChartAxis::Time && !time)) {
            ++missing;
            continue;
        }
        // Records outside the range are left out without being counted as missing.
        if (place == RangePlace::kOutside) continue;
        const double x = axis == ChartAxis::Time
                             ? static_cast<double>(time->time_since_epoch().count())
                             : static_cast<double>(row);
        points.push_back({x, row, store.Value(row, channel)});
    }
    // A stable sort keeps records of equal x in record order: records 2, 3 and 5 all at 00:00:05
    // stay 2, 3, 5. On the record axis x already rises with row, so the order is unchanged.
    std::stable_sort(points.begin(), points.end(),
                     [](const Point& a, const Point& b) { return a.x < b.x; });
    if (without_time) *without_time = missing;
    return points;
}

// Compares lengths first, then each point's row, x and y exactly. Exact equality holds because
// both sides take x and y from the same integers.
void ExpectSeriesIs(const ChartData& data, int series, const std::vector<Point>& expected) {
    ASSERT_EQ(data.Xs(series).size(), expected.size());
    ASSERT_EQ(data.Ys(series).size(), expected.size());
    ASSERT_EQ(data.Rows(series).size(), expected.size());
    for (std::size_t k = 0; k < expected.size(); ++k) {
        ASSERT_EQ(data.Rows(series)[k], expected[k].row) << "point " << k;
        ASSERT_EQ(data.Xs(series)[k], expected[k].x) << "point " << k;
        ASSERT_EQ(data.Ys(series).values()[k], expected[k].y) << "point " << k;
    }
}

// Records at random seconds over `span` (some sharing a second), in random order, a share of them
// without a usable time, random values on kCurrent and kMagnet.
void AddRandomRecords(RecordStore& store, std::mt19937& random, int count, int span,
                      double without_time_share) {
    // Seconds are drawn from the closed span [0, span]. With thousands of records over days,
    // several land in one second and exercise ties.
    std::uniform_int_distribution<int> second(0, span);
    std::uniform_int_distribution<int> value(-3000, 3000);
    // All draws come from one seeded generator in a fixed order: time choice, the second if
    // needed, then the two values. Each seed therefore gives the same store on every run.
    std::bernoulli_distribution no_time(without_time_share);
    // A record chosen to lack a time takes the next of these strings in turn, by n modulo five.
    const std::vector<std::string> broken = {"", "2019-06-01", "2019-02-29 10:00:00",
                                             "2019-06-01T10:00:00", "garbage"};
    for (int n = 0; n < count; ++n) {
        const std::string time = no_time(random)
                                     ? broken[static_cast<std::size_t>(n) % broken.size()]
                                     : TimeText(kStart + seconds{second(random)});
        Add(store, time, {{kCurrent, value(random)}, {kMagnet, value(random)}});
    }
}

// --- M4 columns ------------------------------------------------------------------------------

struct ColumnCase {
    const char* name;
    unsigned seed;
    int records;
    ChartAxis axis;
    // Number of pixel columns the view is split into.
    int width;
    double from_share;  // the view as shares of the points' x extent
    double to_share;
};

class ChartColumns : public testing::TestWithParam<ColumnCase> {};

TEST_P(ChartColumns, ExtremesPerColumnAreThoseOfThePointsInIt) {
    const ColumnCase c = GetParam();
    std::mt19937 random(c.seed);
    RecordStore store;
    // Five percent of records lack a time, so on the time axis some records have no point and
    // record number and point index differ.
    AddRandomRecords(store, random, c.records, 20 * 86400, 0.05);
    ChartData data;
    data.Rebuild(store, ChartOf(store, {kCurrent, kMagnet}, c.axis));

    for (int series = 0; series < 2; ++series) {
        const ChannelIndex channel = series == 0 ? kCurrent : kMagnet;
        const std::vector<Point> points = BrutePoints(store, channel, c.axis, {});
        ASSERT_FALSE(points.empty());
        // lo and hi are the first and last x, since the brute points come sorted.
        const double lo = points.front().x, hi = points.back().x;
        // A to_share of 1.01 ends the view past the last point. This is needed because the view is
        // half open, so a view ending exactly at hi would drop the last point.
        const PixelColumns view{lo + (hi - lo) * c.from_share, lo + (hi - lo) * c.to_share,
                                c.width};
        struct Expected {
            double first, last, min, max;
        };
        // Expected extremes are keyed by column number, so the comparison does not depend on the
        // order Columns returns them in.
        std::map<int, Expected> expected;
        for (const Point& p : points) {
            // Half-open view: x0 is included, x1 excluded.
            if (p.x < view.x0 || p.x >= view.x1) continue;
            const int column = view.ColumnOf(p.x);
            // The first point of a column seeds all four values; later ones move last, min and
            // max. first stays put because points arrive in x order.
            auto [at, fresh] = expected.try_emplace(column, Expected{p.y, p.y, p.y, p.y});
            if (fresh) continue;
            at->second.last = p.y;
            at->second.min = std::min(at->second.min, p.y);
            at->second.max = std::max(at->second.max, p.y);
        }
        // Columns returns indices into the series' values, one entry per column holding at least
        // one point, as the size check requires.
        const std::vector<M4Column> columns = data.Columns(series, view);
        ASSERT_EQ(columns.size(), expected.size()) << "series " << series;
        const auto ys = data.Ys(series).values();
        for (const M4Column& column : columns) {
            const auto found = expected.find(column.column);
            ASSERT_NE(found, expected.end()) << "column " << column.column;
            // Values rather than indices are compared, so when several points in a column share
            // the minimum or maximum, any of them is accepted.
            EXPECT_EQ(ys[column.first], found->second.first) << "column " << column.column;
            EXPECT_EQ(ys[column.last], found->second.last) << "column " << column.column;
            EXPECT_EQ(ys[column.min], found->second.min) << "column " << column.column;
            EXPECT_EQ(ys[column.max], found->second.max) << "column " << column.column;
        }
    }
}

// On the record axis x runs 1 to 5000, so RecordAxisZoomed's view from 0.61 to 0.62 spans about
// 3050.4 to 3100.4: some 50 points over 33 columns. FewerPointsThanColumns leaves most of its 700
// columns empty, and OneColumn puts every point in column 0.
INSTANTIATE_TEST_SUITE_P(
    RandomSeries, ChartColumns,
    testing::Values(ColumnCase{"TimeAxisWhole", 1, 3000, ChartAxis::Time, 200, 0, 1.01},
                    ColumnCase{"TimeAxisZoomed", 2, 3000, ChartAxis::Time, 97, 0.3, 0.45},
                    ColumnCase{"TimeAxisFewerPointsThanColumns", 3, 300, ChartAxis::Time, 700, 0.1,
                               0.9},
                    ColumnCase{"RecordAxisWhole", 4, 5000, ChartAxis::Records, 640, 0, 1.01},
                    ColumnCase{"RecordAxisZoomed", 5, 5000, ChartAxis::Records, 33, 0.61, 0.62},
                    ColumnCase{"OneColumn", 6, 2000, ChartAxis::Time, 1, 0, 1.01}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Which records are points ----------------------------------------------------------------

struct TimeCase {
    const char* name;
    std::vector<std::string> times;  // record 1, 2, ...
    ChartAxis axis;
    TimeRange range;
    std::vector<std::int64_t> rows;  // charted, in x order
    // Records counted by WithoutTime, which must equal BrutePoints' missing count.
    std::int64_t without_time;
};

class ChartRecords : public testing::TestWithParam<TimeCase> {};

TEST_P(ChartRecords, AreTheRecordsWithATimeInRangeInTimeOrder) {
    const TimeCase c = GetParam();
    RecordStore store;
    for (std::size_t k = 0; k < c.times.size(); ++k)
        Add(store, c.times[k], {{kCurrent, static_cast<int>(k) * 7 - 20}});
    ChartData data;
    data.Rebuild(store, ChartOf(store, {kCurrent}, c.axis, c.range));
    // Rows are checked against the hand-written list, and the brute reading against the same case,
    // so both readings are pinned to the listed expectations.
    EXPECT_EQ(std::vector<std::int64_t>(data.Rows(0).begin(), data.Rows(0).end()), c.rows);
    EXPECT_EQ(data.WithoutTime(), c.without_time);
    std::int64_t brute_without = 0;
    ExpectSeriesIs(data, 0, BrutePoints(store, kCurrent, c.axis, c.range, &brute_without));
    EXPECT_EQ(brute_without, c.without_time);
}

// A null argument leaves that side of the range open. The cases pass both date-only and
// date-T-time forms.
TimeRange RangeOf(const char* from, const char* to) {
    TimeRange range;
    if (from) range.from = ParseUtcTimeArgument(from);
    if (to) range.to = ParseUtcTimeArgument(to);
    return range;
}

// Rows 2, 4, 5 and 7 lack a usable time: empty, date only, a day that does not exist, and hour 24.
// Rows 3 and 6 share 09:00.
const std::vector<std::string> kMixed = {"2019-06-01 10:00:00", "",
                                         "2019-06-01 09:00:00", "2019-06-01",
                                         "2019-02-29 12:00:00",  // no such day
                                         "2019-06-01 09:00:00", "2019-06-01 24:00:00",
                                         "2019-06-02 00:00:00"};

// On the time axis kMixed gives rows 3 and 6 at 09:00 in record order, then row 1 at 10:00 and row
// 8 on the next day, with four records without time. A range's from is inclusive and its to
// exclusive: from 09:30 to 2 June keeps only row 1, since row 8 sits exactly on the end. A range
// ending at 10:00 drops row 1. The four records without time are still counted when nothing is in
// range.
INSTANTIATE_TEST_SUITE_P(
    Records, ChartRecords,
    testing::Values(
        TimeCase{"RecordAxisTakesEveryRecord",
                 kMixed,
                 ChartAxis::Records,
                 {},
                 {1, 2, 3, 4, 5, 6, 7, 8},
                 0},
        TimeCase{"TimeAxisLeavesOutAndCountsRecordsWithoutATime",
                 kMixed,
                 ChartAxis::Time,
                 {},
                 {3, 6, 1, 8},
                 4},
        TimeCase{"NewestFirstIsSorted",
                 {"2020-01-03 00:00:00", "2020-01-02 00:00:00", "2020-01-01 00:00:00"},
                 ChartAxis::Time,
                 {},
                 {3, 2, 1},
                 0},
        TimeCase{"TiesKeepRecordOrder",
                 {"2020-01-02 00:00:00", "2020-01-01 00:00:05", "2020-01-01 00:00:05",
                  "2020-01-01 00:00:00", "2020-01-01 00:00:05"},
                 ChartAxis::Time,
                 {},
                 {4, 2, 3, 5, 1},
                 0},
        TimeCase{"TwoFilesNewestFirst",
                 {"2020-05-02 00:00:00", "2020-05-01 00:00:00", "2019-01-02 00:00:00",
                  "2019-01-01 00:00:00", "2020-05-01 00:00:00"},
                 ChartAxis::Time,
                 {},
                 {4, 3, 2, 5, 1},
                 0},
        TimeCase{"YearsApartNeedMoreThanOneSortPass",
                 {"2030-01-01 00:00:00", "1990-01-01 00:00:01", "1990-01-01 00:00:00",
                  "2010-07-01 12:00:00"},
                 ChartAxis::Time,
                 {},
                 {3, 2, 4, 1},
                 0},
        TimeCase{"RangeOnTheTimeAxis",
                 kMixed,
                 ChartAxis::Time,
                 RangeOf("2019-06-01T09:30:00", "2019-06-02"),
                 {1},
                 4},
        TimeCase{"RangeFromInclusive",
                 kMixed,
                 ChartAxis::Time,
                 RangeOf("2019-06-01T09:00:00", nullptr),
                 {3, 6, 1, 8},
                 4},
        TimeCase{"RangeToExclusive",
                 kMixed,
                 ChartAxis::Time,
                 RangeOf(nullptr, "2019-06-01T10:00:00"),
                 {3, 6},
                 4},
        TimeCase{"RangeOnTheRecordAxisLeavesOutRecordsWithoutATime",
                 kMixed,
                 ChartAxis::Records,
                 RangeOf("2019-06-01", "2019-06-01T09:59:59"),
                 {3, 6},
                 4},
        TimeCase{
            "NothingInRange", kMixed, ChartAxis::Records, RangeOf("2021-01-01", nullptr), {}, 4}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Statistics ------------------------------------------------------------------------------

struct StatisticsCase {
    const char* name;
    unsigned seed;
    int records;
    ChartAxis axis;
    TimeRange range;
};

class ChartStatistics : public testing::TestWithParam<StatisticsCase> {};

// Brute force over the store: records in range (PlaceInRange) with a point inside [x0, x1].
SpanStatistics BruteStatistics(const RecordStore& store, ChannelIndex channel, ChartAxis axis,
                               const TimeRange& range, double x0, double x1) {
    // The view is closed, [x0, x1], unlike the half-open columns above, so a point exactly on
    // either edge counts.
    SpanStatistics result;
    // Summing in long double keeps the expected mean at least as exact as the one under test.
    long double sum = 0;
    for (const Point& p : BrutePoints(store, channel, axis, range)) {
        if (p.x < x0 || p.x > x1) continue;
        // The first point in view seeds min and max, and mean is set only when a point was found.
        // An empty view therefore keeps SpanStatistics' defaults, and Statistics must return those
        // same defaults.
        result.min = result.count == 0 ? p.y : std::min(result.min, p.y);
        result.max = result.count == 0 ? p.y : std::max(result.max, p.y);
        sum += p.y;
        ++result.count;
    }
    if (result.count > 0) result.mean = static_cast<double>(sum / result.count);
    return result;
}

TEST_P(ChartStatistics, EqualThoseOfThePointsInView) {
    const StatisticsCase c = GetParam();
    std::mt19937 random(c.seed);
    RecordStore store;
    AddRandomRecords(store, random, c.records, 10 * 86400, 0.1);
    ChartData data;
    data.Rebuild(store, ChartOf(store, {kCurrent, kMagnet}, c.axis, c.range));
    // lo and hi bound where points can lie: the generated time span on the time axis, records 1 to
    // records on the record axis.
    const double lo =
        c.axis == ChartAxis::Time ? static_cast<double>(kStart.time_since_epoch().count()) : 1;
    const double hi = c.axis == ChartAxis::Time ? lo + 10 * 86400 : c.records;
    std::uniform_real_distribution<double> share(0, 1);
    // Three fixed views. The first covers everything. The second is the single x lo, holding only
    // points exactly at lo. The third starts past hi and holds no point.
    std::vector<std::pair<double, double>> views = {{-kInf, kInf}, {lo, lo}, {hi + 1, kInf}};
    for (int k = 0; k < 30; ++k) {
        double a = lo + (hi - lo) * share(random), b = lo + (hi - lo) * share(random);
        // Every point's x is a whole number, so a rounded lower edge can coincide with points and
        // checks that points on the edge count.
        if (k % 3 == 0) a = std::round(a);  // on a point's x
        views.emplace_back(std::min(a, b), std::max(a, b));
    }
    for (int series = 0; series < 2; ++series) {
        const ChannelIndex channel = series == 0 ? kCurrent : kMagnet;
        for (const auto& [x0, x1] : views) {
            const SpanStatistics expected =
                BruteStatistics(store, channel, c.axis, c.range, x0, x1);
            const SpanStatistics got = data.Statistics(series, x0, x1);
            EXPECT_EQ(got.count, expected.count) << x0 << " .. " << x1;
            EXPECT_EQ(got.min, expected.min) << x0 << " .. " << x1;
            EXPECT_EQ(got.max, expected.max) << x0 << " .. " << x1;
            // The mean is compared within 1e-9 since the two sums may be added in different
            // orders.
            EXPECT_NEAR(got.mean, expected.mean, 1e-9) << x0 << " .. " << x1;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    RandomSeries, ChartStatistics,
    testing::Values(StatisticsCase{"RecordAxis", 11, 6000, ChartAxis::Records, {}},
                    StatisticsCase{"TimeAxis", 12, 6000, ChartAxis::Time, {}},
                    StatisticsCase{"RangeOnTheTimeAxis", 13, 6000, ChartAxis::Time,
                                   RangeOf("2019-06-03", "2019-06-07T12:00:00")},
                    StatisticsCase{"RangeOnTheRecordAxis", 14, 6000, ChartAxis::Records,
                                   RangeOf("2019-06-02T06:00:00", "2019-06-05")}),
    [](const auto& info) { return std::string(info.param.name); });

// Values the store cannot hold: NaN (no point) and magnitudes whose million-value prefix sums
// would swallow a short span's sum in plain double arithmetic.
struct SeriesStatisticsCase {
    const char* name;
    unsigned seed;
    // Total values appended; three values share each x.
    int points;
    double nan_share;
    int nan_from;   // values before this index are numbers
    double base;    // every value is base + a random part
    double spread;  // of the random part
};

class SeriesStatistics : public testing::TestWithParam<SeriesStatisticsCase> {};

TEST_P(SeriesStatistics, EqualABruteForceOverTheValuesThatAreNumbers) {
    const SeriesStatisticsCase c = GetParam();
    std::mt19937 random(c.seed);
    std::bernoulli_distribution is_nan(c.nan_share);
    std::uniform_real_distribution<double> part(-c.spread, c.spread);
    // One ChartPoints holds the xs and rows of the whole series. SeriesPoints is fed only the ys,
    // and keeps just the points whose value is a number.
    ChartPoints all;
    std::vector<double> ys;
    for (int k = 0; k < c.points; ++k) {
        // Integer division: k = 0, 1, 2 give x 0 and k = 3, 4, 5 give x 1. A view edge on an x
        // therefore takes or drops three values at once.
        all.xs.push_back(k / 3);  // three points share each x
        all.rows.push_back(k + 1);
        // NaN is drawn only from index nan_from on, so in NaNOnlyLate the first 15000 values are
        // all numbers.
        ys.push_back(k >= c.nan_from && is_nan(random) ? kNaN : c.base + part(random));
    }
    // Read in pieces, as live records arrive.
    SeriesPoints points;
    // Piece sizes run from 0 to points / 5 + 1, which is 0 to 101 for 500 points, so empty appends
    // occur as well as large ones.
    std::uniform_int_distribution<int> piece(0, c.points / 5 + 1);
    for (std::size_t at = 0; at < ys.size();) {
        // The last piece is cut to what is left.
        const std::size_t n = std::min<std::size_t>(ys.size() - at, piece(random));
        points.Append(all, std::span(ys).subspan(at, n));
        at += n;
    }
    std::vector<double> kept_xs;
    std::vector<std::int64_t> kept_rows;
    for (std::size_t k = 0; k < ys.size(); ++k) {
        if (std::isnan(ys[k])) continue;
        kept_xs.push_back(all.xs[k]);
        kept_rows.push_back(all.rows[k]);
    }
    // Only numbers survive: the kept xs and rows are those of the non-NaN values, in order.
    ASSERT_EQ(points.size(), kept_xs.size());
    EXPECT_TRUE(std::ranges::equal(points.Xs(all), kept_xs));
    EXPECT_TRUE(std::ranges::equal(points.Rows(all), kept_rows));

    // last is (points - 1) / 3, which is 333333 for a million points.
    const double last = all.xs.back();
    std::vector<std::pair<double, double>> views = {{-kInf, kInf}, {last, last}, {0, 0}};
    std::uniform_real_distribution<double> at(0, last);
    for (int k = 0; k < 20; ++k) {
        const double a = std::floor(at(random));
        // Even k divide by 300, giving spans of at most last / 300 xs: about 1111 xs, or some 3333
        // values, for a million points. Odd k allow spans up to the whole series, cut at last.
        const double b = a + std::floor(at(random) / (k % 2 ? 1 : 300));
        views.emplace_back(a, std::min(b, last));
    }
    views.emplace_back(last - 2000, last);  // just over a directly summed span
    views.emplace_back(last - 1000, last);
    for (const auto& [x0, x1] : views) {
        std::int64_t count = 0;
        double low = kInf, high = -kInf;
        long double sum = 0;  // of y - base: exact differences, small sums
        for (std::size_t k = 0; k < ys.size(); ++k) {
            if (std::isnan(ys[k]) || all.xs[k] < x0 || all.xs[k] > x1) continue;
            ++count;
            low = std::min(low, ys[k]);
            high = std::max(high, ys[k]);
            sum += ys[k] - c.base;
        }
        const SpanStatistics got = points.Statistics(all, x0, x1);
        ASSERT_EQ(got.count, count) << x0 << " .. " << x1;
        // When no value is in view, only the count is checked.
        if (count == 0) continue;
        EXPECT_EQ(got.min, low) << x0 << " .. " << x1;
        EXPECT_EQ(got.max, high) << x0 << " .. " << x1;
        // The expected mean is base plus the mean of the differences, formed in long double before
        // rounding to double. For MillionLargeValues it is near 4e9, so the tolerance below comes
        // to about 3.2e-6.
        const double mean = static_cast<double>(c.base + sum / count);
        // A few units in the last place; plain double running sums miss by a millionth here.
        EXPECT_NEAR(got.mean, mean, std::abs(mean) * 8e-16 + 1e-12) << x0 << " .. " << x1;
    }
}

// AllNaN leaves no points, so every view must report count 0. MillionAroundZero mixes signs up to
// a million in magnitude over a million values.
INSTANTIATE_TEST_SUITE_P(
    Values, SeriesStatistics,
    testing::Values(SeriesStatisticsCase{"Small", 21, 500, 0, 0, 0, 100},
                    SeriesStatisticsCase{"WithNaN", 22, 20000, 0.2, 0, 3.3, 10},
                    SeriesStatisticsCase{"NaNOnlyLate", 27, 20000, 0.3, 15000, 3.3, 10},
                    SeriesStatisticsCase{"MostlyNaN", 23, 3000, 0.97, 0, -5, 1},
                    SeriesStatisticsCase{"AllNaN", 24, 50, 1, 0, 0, 1},
                    SeriesStatisticsCase{"MillionLargeValues", 25, 1000000, 0, 0, 4.0e9, 0.01},
                    SeriesStatisticsCase{"MillionAroundZero", 26, 1000000, 0.01, 0, 0, 1.0e6}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Gaps ------------------------------------------------------------------------------------

struct ChartGapCase {
    const char* name;
    std::vector<std::pair<int, int>> passes;  // beacons, pause before in seconds
    // Seconds between beacons within a pass.
    int interval;
    bool newest_first;
    double from_share, to_share;          // of the charted time span
    std::vector<std::size_t> gaps_after;  // indices into the series' points
};

class ChartGaps : public testing::TestWithParam<ChartGapCase> {};

TEST_P(ChartGaps, LieWhereTheReceptionPaused) {
    const ChartGapCase c = GetParam();
    std::vector<sys_seconds> times;
    sys_seconds t = kStart;
    for (const auto& [beacons, pause] : c.passes) {
        // The first pass's pause is ignored. Each later pass starts pause seconds after the
        // previous pass's last beacon.
        if (!times.empty()) t += seconds{pause};
        for (int k = 0; k < beacons; ++k) {
            // Within a pass beacons are interval seconds apart, so a pass of n beacons spans (n -
            // 1) * interval.
            if (k > 0) t += seconds{c.interval};
            times.push_back(t);
        }
    }
    // Newest-first stores the records in reverse time. The points are sorted by time, so the gap
    // indices stay the same.
    if (c.newest_first) std::reverse(times.begin(), times.end());
    RecordStore store;
    for (std::size_t k = 0; k < times.size(); ++k) {
        Add(store, TimeText(times[k]), {{kCurrent, 5}});
        // These records shift record numbers but not point indices, which are what GapsIn reports.
        if (k % 7 == 3) Add(store, "", {{kCurrent, 5}});  // no time, no point, no gap
    }
    ChartData data;
    data.Rebuild(store, ChartOf(store, {kCurrent}, ChartAxis::Time));
    const auto [first, last] = *data.XExtent();
    // The view is a share of the charted span. In InsideOnePass the span is 39 * 10 + 18000 + 29 *
    // 10 = 18680 s. Its last 1% covers about 187 s, roughly the last 19 points of the second pass,
    // with no pause among them.
    EXPECT_EQ(
        data.GapsIn(0, first + (last - first) * c.from_share, first + (last - first) * c.to_share),
        c.gaps_after);

    ChartData records;
    records.Rebuild(store, ChartOf(store, {kCurrent}, ChartAxis::Records));
    EXPECT_TRUE(records.GapsIn(0, -kInf, kInf).empty()) << "the record axis has no gaps";
}

// Each expected index is the last point before a pause. Passes of 40 then 30 beacons give 39; 12,
// 30 and 7 give 11 and 41; five passes of 2000 give 1999, 3999, 5999 and 7999.
INSTANTIATE_TEST_SUITE_P(
    Passes, ChartGaps,
    testing::Values(
        ChartGapCase{"TwoPassesHoursApart", {{40, 0}, {30, 5 * 3600}}, 10, false, 0, 1, {39}},
        ChartGapCase{"NewestFirst", {{40, 0}, {30, 5 * 3600}}, 10, true, 0, 1, {39}},
        ChartGapCase{"ThreePasses", {{12, 0}, {30, 6000}, {7, 90000}}, 8, false, 0, 1, {11, 41}},
        // Only the end of the second pass in view: nothing to lift the pen for.
        ChartGapCase{"InsideOnePass", {{40, 0}, {30, 5 * 3600}}, 10, false, 0.99, 1, {}},
        // Many points: the median pause comes from a sample and must still be the interval.
        ChartGapCase{"FivePassesOfTwoThousand",
                     {{2000, 0}, {2000, 5400}, {2000, 5400}, {2000, 86400}, {2000, 5400}},
                     10,
                     false,
                     0,
                     1,
                     {1999, 3999, 5999, 7999}}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Growth ----------------------------------------------------------------------------------

struct GrowthCase {
    const char* name;
    ChartAxis axis;
    TimeRange range;
    std::vector<std::string> later;  // times of the records that arrive
    std::size_t reserve = 0;         // room asked for after the first read (0: none)
};

class ChartDataGrowth : public testing::TestWithParam<GrowthCase> {};

TEST_P(ChartDataGrowth, ReadingTheNewRowsEqualsReadingAllAnew) {
    const GrowthCase c = GetParam();
    RecordStore store;
    // Fifty records 30 s apart, from kStart to kStart + 1470 s, with repeating values on kCurrent
    // and falling ones on kMagnet.
    for (int k = 0; k < 50; ++k)
        Add(store, TimeText(kStart + seconds{k * 30}), {{kCurrent, k % 13}, {kMagnet, -k}});
    ChartData grown;
    grown.Rebuild(store, ChartOf(store, {kCurrent, kMagnet}, c.axis, c.range));
    // Room is asked for after the first read, before any new record arrives.
    if (c.reserve > 0) grown.Reserve(c.reserve);
    for (std::size_t k = 0; k < c.later.size(); ++k) {
        Add(store, c.later[k], {{kCurrent, static_cast<int>(k) * 3}, {kMagnet, 100}});
        // Rebuilding after every other arrival means some rebuilds meet one new record and some
        // two. The final Rebuild picks up the rest.
        if (k % 2 == 0) grown.Rebuild(store, ChartOf(store, {kCurrent, kMagnet}, c.axis, c.range));
    }
    grown.Rebuild(store, ChartOf(store, {kCurrent, kMagnet}, c.axis, c.range));
    ChartData fresh;
    // fresh reads the final store in one go, so any state carried wrongly across grown's rebuilds
    // shows as a difference.
    fresh.Rebuild(store, ChartOf(store, {kCurrent, kMagnet}, c.axis, c.range));
    for (int series = 0; series < 2; ++series) {
        ASSERT_EQ(grown.Xs(series).size(), fresh.Xs(series).size());
        EXPECT_TRUE(
            std::equal(grown.Xs(series).begin(), grown.Xs(series).end(), fresh.Xs(series).begin()));
        EXPECT_TRUE(std::equal(grown.Rows(series).begin(), grown.Rows(series).end(),
                               fresh.Rows(series).begin()));
        EXPECT_TRUE(std::equal(grown.Ys(series).values().begin(), grown.Ys(series).values().end(),
                               fresh.Ys(series).values().begin()));
        EXPECT_EQ(grown.Statistics(series, -kInf, kInf), fresh.Statistics(series, -kInf, kInf));
        // The value summary over the whole series, from Over(0, size), must also agree.
        EXPECT_EQ(grown.Ys(series).Over(0, grown.Ys(series).size()),
                  fresh.Ys(series).Over(0, fresh.Ys(series).size()));
        // Ending the view one past the last x puts the last point inside the half-open view, split
        // into 7 columns.
        const PixelColumns view{fresh.XExtent()->first, fresh.XExtent()->second + 1, 7};
        EXPECT_EQ(grown.Columns(series, view), fresh.Columns(series, view));
    }
    EXPECT_EQ(grown.WithoutTime(), fresh.WithoutTime());
    // Besides matching fresh, series 0 must match the brute reading.
    ExpectSeriesIs(grown, 0, BrutePoints(store, kCurrent, c.axis, c.range));
}

// Turns offsets in seconds from kStart into record times.
std::vector<std::string> Later(std::vector<int> seconds_after_start) {
    std::vector<std::string> times;
    for (const int s : seconds_after_start) times.push_back(TimeText(kStart + seconds{s}));
    return times;
}

// The initial records end at 1470 s. TimeGoesBack's 200 and 15 therefore land among earlier
// points, and SameSecondAsTheLast ties with the last one. With the range from 300 s to 3600 s,
// initial records 10 to 49 are in range. Of the later ones, 400, 500 and 1000 are in and 4000 and
// 100 are out. On the record axis the empty time counts as without time.
INSTANTIATE_TEST_SUITE_P(
    LiveRecords, ChartDataGrowth,
    testing::Values(
        GrowthCase{"Onwards", ChartAxis::Time, {}, Later({1500, 1500, 1530, 9000, 9001})},
        GrowthCase{"TimeGoesBack", ChartAxis::Time, {}, Later({1600, 200, 1700, 15, 1470})},
        GrowthCase{"SameSecondAsTheLast", ChartAxis::Time, {}, Later({1470, 1470})},
        GrowthCase{"WithoutTime", ChartAxis::Time, {}, {"", "2019-06-01", "2019-06-01 23:00:00"}},
        GrowthCase{"RecordAxis", ChartAxis::Records, {}, Later({10, 20000, 5})},
        GrowthCase{"RecordAxisRoomForMore", ChartAxis::Records, {}, Later({10, 20000, 5}), 1000},
        GrowthCase{"RecordAxisRoomForFewer", ChartAxis::Records, {}, Later({10, 20000, 5}), 10},
        GrowthCase{"TimeGoesBackRoomForMore",
                   ChartAxis::Time,
                   {},
                   Later({1600, 200, 1700, 15, 1470}),
                   1000},
        GrowthCase{"WithoutTimeRoomForMore",
                   ChartAxis::Time,
                   {},
                   {"", "2019-06-01", "2019-06-01 23:00:00"},
                   1000},
        GrowthCase{"RangeOnTheRecordAxis",
                   ChartAxis::Records,
                   RangeOf("2019-06-01T00:05:00", "2019-06-01T01:00:00"),
                   {"", TimeText(kStart + seconds{400}), TimeText(kStart + seconds{4000})}},
        GrowthCase{"RangeOnTheTimeAxis", ChartAxis::Time,
                   RangeOf("2019-06-01T00:05:00", "2019-06-01T01:00:00"),
                   Later({500, 4000, 100, 1000})}),
    [](const auto& info) { return std::string(info.param.name); });

// One ChartData is rebuilt through changing descriptions. After each rebuild, every series must
// match a brute reading of the store, as if charted anew.
TEST(ChartDataReuse, AChannelAddedLaterEqualsOneChartedFromTheStart) {
    std::mt19937 random(31);
    RecordStore store;
    AddRandomRecords(store, random, 3000, 86400, 0.1);
    ChartData data;
    data.Rebuild(store, ChartOf(store, {kCurrent}, ChartAxis::Time));
    // A second channel is added while the first stays in place.
    data.Rebuild(store, ChartOf(store, {kCurrent, kMagnet}, ChartAxis::Time));
    ExpectSeriesIs(data, 0, BrutePoints(store, kCurrent, ChartAxis::Time, {}));
    ExpectSeriesIs(data, 1, BrutePoints(store, kMagnet, ChartAxis::Time, {}));
    // The series swap places and the first goes.
    data.Rebuild(store, ChartOf(store, {kMagnet, kOther}, ChartAxis::Time));
    ExpectSeriesIs(data, 0, BrutePoints(store, kMagnet, ChartAxis::Time, {}));
    ExpectSeriesIs(data, 1, BrutePoints(store, kOther, ChartAxis::Time, {}));
    // Another axis, then a range: the points follow.
    data.Rebuild(store, ChartOf(store, {kMagnet}, ChartAxis::Records));
    ExpectSeriesIs(data, 0, BrutePoints(store, kMagnet, ChartAxis::Records, {}));
    // Keeps only records from 03:00 up to, but not including, 05:00 on 1 June, in record order.
    const TimeRange range = RangeOf("2019-06-01T03:00:00", "2019-06-01T05:00:00");
    data.Rebuild(store, ChartOf(store, {kMagnet}, ChartAxis::Records, range));
    ExpectSeriesIs(data, 0, BrutePoints(store, kMagnet, ChartAxis::Records, range));
}

TEST(ChartDataReuse, AClearedStoreIsReadAgain) {
    RecordStore store;
    for (int k = 0; k < 20; ++k) Add(store, TimeText(kStart + seconds{k}), {{kCurrent, k}});
    ChartData data;
    data.Rebuild(store, ChartOf(store, {kCurrent}, ChartAxis::Time));
    store.Clear();
    for (int k = 0; k < 30; ++k)
        Add(store, k % 4 == 0 ? "" : TimeText(kStart + seconds{3600 - k}), {{kCurrent, 100 + k}});
    data.Rebuild(store, ChartOf(store, {kCurrent}, ChartAxis::Time));
    std::int64_t without_time = 0;
    ExpectSeriesIs(data, 0, BrutePoints(store, kCurrent, ChartAxis::Time, {}, &without_time));
    EXPECT_EQ(data.WithoutTime(), without_time);
}

TEST(ChartDataReuse, AChartOfFewerRowsIsReadAgain) {
    RecordStore store;
    for (int k = 0; k < 20; ++k) Add(store, TimeText(kStart + seconds{k}), {{kCurrent, k}});
    ChartData data;
    data.Rebuild(store, ChartOf(store, {kCurrent}, ChartAxis::Time));
    ChartDescription fewer = ChartOf(store, {kCurrent}, ChartAxis::Time);
    // A row_count below the store's 20 records limits the chart to the first five. Their times
    // rise, so rows 1 to 5 result.
    fewer.row_count = 5;
    data.Rebuild(store, fewer);
    EXPECT_EQ(std::vector<std::int64_t>(data.Rows(0).begin(), data.Rows(0).end()),
              (std::vector<std::int64_t>{1, 2, 3, 4, 5}));
}

// --- Extents and the point under the pointer --------------------------------------------------

TEST(ChartDataExtent, PerValueAxisAndOverEverySeries) {
    // Times 10, 20 and 5 s after kStart, in record order.
    RecordStore store;
    Add(store, "2019-06-01 00:00:10", {{kCurrent, 5}, {kMagnet, -40}, {kOther, 7}});
    Add(store, "2019-06-01 00:00:20", {{kCurrent, -3}, {kMagnet, 90}, {kOther, 1}});
    Add(store, "2019-06-01 00:00:05", {{kCurrent, 8}, {kMagnet, 0}, {kOther, 2}});
    ChartDescription chart = ChartOf(store, {kCurrent, kMagnet, kOther}, ChartAxis::Time);
    // kOther's values 7, 1 and 2 lie inside kCurrent's -3 to 8. Axis 0's extent stays -3 to 8,
    // while axis 1 holds only kMagnet's -40 to 90.
    chart.series[2].value_axis = 0;  // kOther shares kCurrent's axis
    ChartData data;
    // Before any Rebuild there is no extent and no row near any x.
    EXPECT_FALSE(data.XExtent());
    EXPECT_FALSE(data.YExtent(0));
    EXPECT_FALSE(data.RowNear(0));
    data.Rebuild(store, chart);
    const double t0 = static_cast<double>(kStart.time_since_epoch().count());
    EXPECT_EQ(data.XExtent(), std::pair(t0 + 5, t0 + 20));
    EXPECT_EQ(data.YExtent(0), std::pair(-3.0, 8.0));
    EXPECT_EQ(data.YExtent(1), std::pair(-40.0, 90.0));
    data.Rebuild(store, ChartOf(store, {kCurrent}, ChartAxis::Records));
    // On the record axis x is the record number, 1 to 3. With a single series, nothing is on value
    // axis 1.
    EXPECT_EQ(data.XExtent(), std::pair(1.0, 3.0));
    EXPECT_FALSE(data.YExtent(1));
}

struct NearCase {
    const char* name;
    double x;  // seconds after the first time
    std::optional<std::int64_t> row;
};

class ChartRowNear : public testing::TestWithParam<NearCase> {};

TEST_P(ChartRowNear, IsTheRecordOfTheNearestPoint) {
    // Sorted points: record 2 at 0 s, records 1 and 4 at 10 s in record order, record 6 at 30 s
    // and record 5 at 31 s.
    RecordStore store;
    // Points at 0, 10 (records 2 and 4), 30 and 31; record 3 has no time.
    Add(store, "2019-06-01 00:00:10", {{kCurrent, 1}});
    Add(store, "2019-06-01 00:00:00", {{kCurrent, 1}});
    Add(store, "", {{kCurrent, 1}});
    Add(store, "2019-06-01 00:00:10", {{kCurrent, 1}});
    Add(store, "2019-06-01 00:00:31", {{kCurrent, 1}});
    Add(store, "2019-06-01 00:00:30", {{kCurrent, 1}});
    ChartData data;
    data.Rebuild(store, ChartOf(store, {kCurrent}, ChartAxis::Time));
    const double t0 = static_cast<double>(kStart.time_since_epoch().count());
    EXPECT_EQ(data.RowNear(t0 + GetParam().x), GetParam().row);
}

// At 5 s, halfway, the earlier point wins: record 2. At 10 s the first tied record wins: record 1.
// 20.5 s is 9.5 from 30 and 10.5 from 10, giving record 6. An x outside the points goes to the
// first or last point.
INSTANTIATE_TEST_SUITE_P(
    Pointer, ChartRowNear,
    testing::Values(NearCase{"BeforeTheFirst", -100, 2}, NearCase{"OnTheFirst", 0, 2},
                    NearCase{"NearerTheFirst", 4.9, 2}, NearCase{"HalfwayTakesTheEarlier", 5, 2},
                    NearCase{"SameTimeTakesTheEarlierRecord", 10, 1},
                    NearCase{"JustBeforeSameTime", 9, 1}, NearCase{"BetweenLaterOnes", 20.5, 6},
                    NearCase{"OnTheLast", 31, 5}, NearCase{"AfterTheLast", 1e9, 5}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Statistics text -------------------------------------------------------------------------

struct TextCase {
    const char* name;
    char separator;
    double x0, x1;  // record numbers
    std::string text;
};

class ChartStatisticsText : public testing::TestWithParam<TextCase> {};

TEST_P(ChartStatisticsText, NamesEachSeriesWithItsFormattedFigures) {
    // The session supplies the channel catalogue's names, units and formats, and the decimal
    // separator.
    Session session;
    InitChannelCatalogue(session.display);
    session.decimal_separator = GetParam().separator;
    // Bus Curr 1 (mA, two decimals): 10, -4, 7; ACB MRM X (general form, no unit): 3, 4, 4.
    Add(session.store, "2019-06-01 00:00:00", {{kCurrent, 10}, {kMagnet, 3}});
    Add(session.store, "2019-06-01 00:00:10", {{kCurrent, -4}, {kMagnet, 4}});
    Add(session.store, "2019-06-01 00:00:20", {{kCurrent, 7}, {kMagnet, 4}});
    // Default record axis, so x0 and x1 are record numbers.
    const ChartDescription chart = ChartOf(session.store, {kCurrent, kMagnet});
    ChartData data;
    data.Rebuild(session.store, chart);
    EXPECT_EQ(StatisticsText(session, chart, data, GetParam().x0, GetParam().x1), GetParam().text);
}

// Bus Curr 1's mean 13 / 3 shows as 4.33 with two decimals, while ACB MRM X's 11 / 3 prints to 15
// significant digits. From 1.5 to 3 only records 2 and 3 count: -4 and 7 give a mean of 1.50. From
// 4 to 9 no record is in view.
INSTANTIATE_TEST_SUITE_P(
    Texts, ChartStatisticsText,
    testing::Values(TextCase{"AllRecords", '.', 1, 3,
                             "Bus Curr 1: n 3, min -4.00, max 10.00, mean 4.33 mA\n"
                             "ACB MRM X: n 3, min 3, max 4, mean 3.66666666666667"},
                    TextCase{"DecimalComma", ',', 1, 3,
                             "Bus Curr 1: n 3, min -4,00, max 10,00, mean 4,33 mA\n"
                             "ACB MRM X: n 3, min 3, max 4, mean 3,66666666666667"},
                    TextCase{"TwoRecords", '.', 1.5, 3,
                             "Bus Curr 1: n 2, min -4.00, max 7.00, mean 1.50 mA\n"
                             "ACB MRM X: n 2, min 4, max 4, mean 4"},
                    TextCase{"NothingInView", '.', 4, 9,
                             "Bus Curr 1: no values in view\nACB MRM X: no values in view"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace okris
