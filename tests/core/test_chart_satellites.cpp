// The chart per satellite: on the time axis each channel is one series per satellite shown that
// sent records, on the record axis one series over every record; the band tooltip's column
// statistics; the legend's names. Expectations come from brute force over the store.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "model/beacon_builder.h"
#include "model/display_state.h"
#include "model/record_satellite.h"
#include "model/record_store.h"
#include "model/session.h"
#include "model/utc_time_argument.h"
#include "trend/chart_data.h"

namespace okris {
namespace {

using std::chrono::seconds;
using std::chrono::sys_seconds;

// Int16 channels without scaling. 9: "Bus Curr 1" (mA, two decimals); 30: "ACB MRM X" (no unit).
constexpr ChannelIndex kCurrent = 9;
constexpr ChannelIndex kMagnet = 30;

// Midnight UTC starting 2019-06-01. kT0 is the same instant as a double, because on the time axis
// x is seconds since the epoch.
const sys_seconds kStart =
    sys_seconds{std::chrono::sys_days{std::chrono::year{2019} / std::chrono::June / 1}};
const double kT0 = static_cast<double>(kStart.time_since_epoch().count());

// A callsign matching neither OKRIS satellite, so its records count as others.
constexpr std::string_view kOtherCall = "DL1ABC";

// The Others case leaves the switch to reach the final return, so every enumerator gets a
// callsign.
std::string_view CallOf(RecordSatellite satellite) {
    switch (satellite) {
        case RecordSatellite::OkrisA:
            return "QT7KVA";
        case RecordSatellite::OkrisB:
            return "QT7KVB";
        case RecordSatellite::Others:
            break;
    }
    return kOtherCall;
}

// Sets only the two channels the tests chart. Every other cell keeps BeaconContent's defaults.
void Add(RecordStore& store, RecordSatellite satellite, std::string_view time, int current,
         int magnet) {
    BeaconContent content;
    content.source_callsign = CallOf(satellite);
    content.raw[static_cast<std::size_t>(kCurrent)] = current;
    content.raw[static_cast<std::size_t>(kMagnet)] = magnet;
    AppendRecord(store, time, content);
}

// Records of the satellites in `mix` (shares of A, B, others) at random seconds, in random order,
// some without a time.
void AddMixedRecords(RecordStore& store, std::mt19937& random, int count, std::vector<double> mix) {
    // The weights in mix pick an index into kRecordSatellites, so the order A, B, others must
    // match that array. For example, {1, 0, 0} yields only OKRIS-A.
    std::discrete_distribution<int> which(mix.begin(), mix.end());
    std::uniform_int_distribution<int> second(0, 5 * 86400), value(-3000, 3000);
    std::bernoulli_distribution no_time(0.05);
    for (int n = 0; n < count; ++n) {
        // About one record in twenty gets the date "2019-06-01" without a clock time. Such records
        // have no point on the time axis but still count for hiding and on the record axis.
        const std::string time = no_time(random)
                                     ? std::string("2019-06-01")
                                     : ReceptionTimeText(kStart + seconds{second(random)});
        Add(store, kRecordSatellites[static_cast<std::size_t>(which(random))], time, value(random),
            value(random));
    }
}

// row_count is the store's size now, so the chart covers only records existing at this call.
// Series k gets value axis k, and a default selection is used unless one is given.
ChartDescription ChartOf(const RecordStore& store, std::vector<ChannelIndex> channels,
                         ChartAxis axis, SatelliteSelection satellites = {}) {
    ChartDescription chart;
    chart.kind = ChartKind::SingleChannel;
    chart.row_count = store.RecordCount();
    chart.series_count = static_cast<int>(channels.size());
    for (std::size_t k = 0; k < channels.size(); ++k) {
        chart.series[k].channel = channels[k];
        chart.series[k].value_axis = static_cast<int>(k);
    }
    chart.axis = axis;
    chart.satellites = satellites;
    return chart;
}

struct Point {
    double x;
    std::int64_t row;
    double y;
};

// The points of `channel` of one satellite (none: every record), stably sorted by x.
std::vector<Point> BrutePoints(const RecordStore& store, ChannelIndex channel, ChartAxis axis,
                               std::optional<RecordSatellite> satellite) {
    std::vector<Point> points;
    for (std::int64_t row = 1; row <= store.RecordCount(); ++row) {
        if (satellite && RecordSatelliteOf(store.Cells(row)) != *satellite) continue;
        const std::optional<sys_seconds> time = ParseReceptionTime(store.CaptureTime(row));
        if (axis == ChartAxis::Time && !time) continue;
        // On the time axis x is seconds since the epoch. On the record axis it is the record
        // number, which keeps records without a time.
        const double x = axis == ChartAxis::Time
                             ? static_cast<double>(time->time_since_epoch().count())
                             : static_cast<double>(row);
        points.push_back({x, row, store.Value(row, channel)});
    }
    // The stable sort leaves records with equal x in record order. ChartData must break such ties
    // the same way for the exact comparison to pass.
    std::stable_sort(points.begin(), points.end(),
                     [](const Point& a, const Point& b) { return a.x < b.x; });
    return points;
}

// ASSERT_ inside this helper ends the helper at the first mismatch, not the calling test. x and y
// are compared exactly, not within a tolerance.
void ExpectSeriesIs(const ChartData& data, int series, const std::vector<Point>& expected) {
    ASSERT_EQ(data.Xs(series).size(), expected.size()) << "series " << series;
    for (std::size_t k = 0; k < expected.size(); ++k) {
        ASSERT_EQ(data.Rows(series)[k], expected[k].row) << "series " << series << " point " << k;
        ASSERT_EQ(data.Xs(series)[k], expected[k].x) << "series " << series << " point " << k;
        ASSERT_EQ(data.Ys(series).values()[k], expected[k].y)
            << "series " << series << " point " << k;
    }
}

// --- Which series there are ------------------------------------------------------------------

struct SplitCase {
    const char* name;
    std::vector<double> mix;  // shares of OKRIS-A, OKRIS-B, others among the records
    ChartAxis axis;
    SatelliteSelection satellites;
    // Empty when no series is expected at all. std::nullopt means one series over every record.
    std::vector<std::optional<RecordSatellite>> expected;  // per channel, in order
};

class ChartSatelliteSplit : public testing::TestWithParam<SplitCase> {};

TEST_P(ChartSatelliteSplit, GivesOneSeriesPerChannelAndSatelliteShownThatSentRecords) {
    const SplitCase& c = GetParam();
    // A fixed seed makes the 3000 records the same on every run.
    std::mt19937 random(41);
    RecordStore store;
    AddMixedRecords(store, random, 3000, c.mix);
    ChartData data;
    data.Rebuild(store, ChartOf(store, {kCurrent, kMagnet}, c.axis, c.satellites));

    const std::vector<ChannelIndex> channels = {kCurrent, kMagnet};
    ASSERT_EQ(data.SeriesCount(), static_cast<int>(2 * c.expected.size()));
    std::int64_t hidden = 0;
    // Only the time axis hides records. There, every record of a satellite not shown counts, with
    // or without a time. On the record axis the count must be 0.
    for (std::int64_t row = 1; row <= store.RecordCount(); ++row)
        if (c.axis == ChartAxis::Time && !c.satellites.Shows(RecordSatelliteOf(store.Cells(row))))
            ++hidden;
    EXPECT_EQ(data.HiddenBySatellite(), hidden);
    int k = 0;
    // Series are ordered by channel first, then by satellite within each channel: k = slot *
    // satellites + satellite position.
    for (int slot = 0; slot < 2; ++slot) {
        for (const std::optional<RecordSatellite>& satellite : c.expected) {
            const DataSeries series = data.SeriesOf(k);
            EXPECT_EQ(series,
                      (DataSeries{slot, channels[static_cast<std::size_t>(slot)], satellite, slot}))
                << "series " << k;
            ExpectSeriesIs(
                data, k,
                BrutePoints(store, channels[static_cast<std::size_t>(slot)], c.axis, satellite));
            ++k;
        }
    }
}

constexpr RecordSatellite kA = RecordSatellite::OkrisA;
constexpr RecordSatellite kB = RecordSatellite::OkrisB;
constexpr RecordSatellite kOthers = RecordSatellite::Others;

// OnlyOthersSentRecords gives no series because no shown satellite sent a record. EveryCallsign
// orders A, B, others. On the record axis the kOkrisAOnly selection makes no difference.
INSTANTIATE_TEST_SUITE_P(
    Mixes, ChartSatelliteSplit,
    testing::Values(
        SplitCase{"BothByDefault", {1, 1, 1}, ChartAxis::Time, kBothOkris, {kA, kB}},
        SplitCase{"OkrisAAlone", {1, 1, 1}, ChartAxis::Time, kOkrisAOnly, {kA}},
        SplitCase{"OkrisBAlone", {1, 1, 1}, ChartAxis::Time, kOkrisBOnly, {kB}},
        SplitCase{"OthersAlone", {1, 1, 1}, ChartAxis::Time, kOthersOnly, {kOthers}},
        SplitCase{
            "EveryCallsign", {1, 1, 1}, ChartAxis::Time, {true, true, true}, {kA, kB, kOthers}},
        SplitCase{"OnlyASentRecords", {1, 0, 0}, ChartAxis::Time, kBothOkris, {kA}},
        SplitCase{"OnlyOthersSentRecords", {0, 0, 1}, ChartAxis::Time, kBothOkris, {}},
        SplitCase{"RecordAxisTakesEveryRecord",
                  {1, 1, 1},
                  ChartAxis::Records,
                  kOkrisAOnly,
                  {std::nullopt}}),
    [](const auto& info) { return std::string(info.param.name); });

// Live records: a satellite's first record adds its series, and the grown data equals a fresh
// read of the same records.
TEST(ChartSatelliteGrowth, ASatellitesFirstRecordAddsItsSeries) {
    RecordStore store;
    // 40 OKRIS-A records ten seconds apart, from 0 s to 390 s. Only A has sent records, hence two
    // series.
    for (int k = 0; k < 40; ++k) Add(store, kA, ReceptionTimeText(kStart + seconds{10 * k}), k, -k);
    ChartData grown;
    grown.Rebuild(store, ChartOf(store, {kCurrent, kMagnet}, ChartAxis::Time));
    EXPECT_EQ(grown.SeriesCount(), 2);
    // B arrives, partly earlier than A's last record; then more of both.
    Add(store, kB, ReceptionTimeText(kStart + seconds{395}), 7, 8);
    Add(store, kB, ReceptionTimeText(kStart + seconds{15}), 9, 10);
    // Rebuilding the same ChartData after B's first records must add B's series. It must also
    // place the record at 15 s among A's earlier points.
    grown.Rebuild(store, ChartOf(store, {kCurrent, kMagnet}, ChartAxis::Time));
    Add(store, kA, ReceptionTimeText(kStart + seconds{400}), 1, 2);
    Add(store, kB, ReceptionTimeText(kStart + seconds{401}), 3, 4);
    Add(store, kOthers, ReceptionTimeText(kStart + seconds{402}), 5, 6);
    grown.Rebuild(store, ChartOf(store, {kCurrent, kMagnet}, ChartAxis::Time));
    ChartData fresh;
    fresh.Rebuild(store, ChartOf(store, {kCurrent, kMagnet}, ChartAxis::Time));
    ASSERT_EQ(grown.SeriesCount(), 4);
    ASSERT_EQ(fresh.SeriesCount(), 4);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(grown.SeriesOf(k), fresh.SeriesOf(k));
        EXPECT_TRUE(std::ranges::equal(grown.Rows(k), fresh.Rows(k))) << "series " << k;
        EXPECT_EQ(grown.Statistics(k, -INFINITY, INFINITY),
                  fresh.Statistics(k, -INFINITY, INFINITY));
        const DataSeries series = fresh.SeriesOf(k);
        ExpectSeriesIs(grown, k,
                       BrutePoints(store, series.channel, ChartAxis::Time, series.satellite));
    }
    // With the default selection, the one others record is the only record hidden.
    EXPECT_EQ(grown.HiddenBySatellite(), 1);
    // Another selection reads the records again.
    grown.Rebuild(store, ChartOf(store, {kCurrent}, ChartAxis::Time, kOkrisBOnly));
    ASSERT_EQ(grown.SeriesCount(), 1);
    ExpectSeriesIs(grown, 0, BrutePoints(store, kCurrent, ChartAxis::Time, kB));
    // Of the 45 records, B sent 3 (at 395 s, 15 s and 401 s), so 42 are hidden.
    EXPECT_EQ(grown.HiddenBySatellite(), 42);
}

// --- A pixel column's statistics -------------------------------------------------------------

struct ColumnCase {
    const char* name;
    unsigned seed;
    int width;
    // A share of 1.01 reaches past the last possible second at 5 * 86400 s, which keeps that point
    // inside the view's exclusive right edge.
    double from_share, to_share;  // the view, as shares of five days
};

class ChartColumnStatistics : public testing::TestWithParam<ColumnCase> {};

TEST_P(ChartColumnStatistics, AreThoseOfThePointsM4PutsInTheColumn) {
    const ColumnCase& c = GetParam();
    std::mt19937 random(c.seed);
    RecordStore store;
    // No others records, so both channels get one series each for A and for B: four in all.
    AddMixedRecords(store, random, 20000, {1, 1, 0});
    ChartData data;
    data.Rebuild(store, ChartOf(store, {kCurrent, kMagnet}, ChartAxis::Time));
    const double span = 5 * 86400;
    // A point belongs to a column when it lies in [x0, x1) and ColumnOf maps it there. The brute
    // force below checks both conditions.
    const PixelColumns view{kT0 + c.from_share * span, kT0 + c.to_share * span, c.width};
    ASSERT_EQ(data.SeriesCount(), 4);
    for (int k = 0; k < data.SeriesCount(); ++k) {
        const DataSeries series = data.SeriesOf(k);
        const std::vector<Point> points =
            BrutePoints(store, series.channel, ChartAxis::Time, series.satellite);
        const std::vector<M4Column> columns = data.Columns(k, view);
        for (int column = 0; column < c.width; ++column) {
            SpanStatistics expected;
            // A long double sum keeps rounding well below the 1e-9 tolerance on the mean.
            long double sum = 0;
            for (const Point& p : points) {
                if (p.x < view.x0 || p.x >= view.x1 || view.ColumnOf(p.x) != column) continue;
                // The first point of a column sets min and max. Later points only widen them.
                expected.min = expected.count == 0 ? p.y : std::min(expected.min, p.y);
                expected.max = expected.count == 0 ? p.y : std::max(expected.max, p.y);
                sum += p.y;
                ++expected.count;
            }
            const SpanStatistics got = data.ColumnStatistics(k, view, column);
            ASSERT_EQ(got.count, expected.count) << "series " << k << " column " << column;
            // An empty column is checked only for its zero count.
            if (expected.count == 0) continue;
            const double mean = static_cast<double>(sum / expected.count);
            EXPECT_EQ(got.min, expected.min) << "series " << k << " column " << column;
            EXPECT_EQ(got.max, expected.max) << "series " << k << " column " << column;
            EXPECT_NEAR(got.mean, mean, 1e-9) << "series " << k << " column " << column;
            // M4 gives the same mean for the column.
            const auto m4 = std::ranges::find(columns, column, &M4Column::column);
            ASSERT_NE(m4, columns.end());
            EXPECT_EQ(static_cast<std::int64_t>(m4->Count()), expected.count);
            EXPECT_NEAR(m4->mean, mean, 1e-9) << "series " << k << " column " << column;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Views, ChartColumnStatistics,
                         testing::Values(ColumnCase{"Whole", 51, 300, 0, 1.01},
                                         ColumnCase{"Zoomed", 52, 80, 0.4, 0.45},
                                         ColumnCase{"WideColumns", 53, 7, 0, 1.01},
                                         ColumnCase{"NarrowerThanASecond", 54, 500, 0.5, 0.5001}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Texts -----------------------------------------------------------------------------------

struct LegendCase {
    const char* name;
    ChannelIndex channel;
    std::optional<RecordSatellite> satellite;
    std::string text;
};

class ChartSeriesLegend : public testing::TestWithParam<LegendCase> {};

TEST_P(ChartSeriesLegend, NamesCaptionSatelliteAndUnit) {
    Session session;
    InitChannelCatalogue(session.display);
    ChartDescription chart;
    chart.kind = ChartKind::SingleChannel;
    chart.series_count = 1;
    const ChannelControls& controls =
        session.display.channels[static_cast<std::size_t>(GetParam().channel)];
    // Caption and unit come from the channel catalogue. The legend adds " - " and the satellite
    // name when there is a satellite, and the unit in brackets when there is one.
    chart.series[0] = {GetParam().channel, controls.caption, std::nullopt, controls.unit, 0};
    EXPECT_EQ(SeriesLegendText(chart, {0, GetParam().channel, GetParam().satellite, 0}),
              GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Names, ChartSeriesLegend,
    testing::Values(LegendCase{"OkrisA", 5, kA, "Battery 1 Volt - OKRIS-A [V]"},
                    LegendCase{"OkrisB", 5, kB, "Battery 1 Volt - OKRIS-B [V]"},
                    LegendCase{"Others", 5, kOthers, "Battery 1 Volt - others [V]"},
                    LegendCase{"EveryRecord", 5, std::nullopt, "Battery 1 Volt [V]"},
                    LegendCase{"WithoutUnit", kMagnet, kA, "ACB MRM X - OKRIS-A"},
                    LegendCase{"Windows1252Unit", 12, kB,
                               "Batt 1 Temp - OKRIS-B [\xB0"
                               "C]"}),
    [](const auto& info) { return std::string(info.param.name); });

struct ColumnTextCase {
    const char* name;
    ChartAxis axis;
    int width;
    int column;
    std::string text;
};

class ChartColumnText : public testing::TestWithParam<ColumnTextCase> {};

TEST_P(ChartColumnText, GivesTheSpanThenEachSeriesFigures) {
    Session session;
    InitChannelCatalogue(session.display);
    session.decimal_separator = '.';
    // Four records in the first ten seconds, one at 30 s.
    Add(session.store, kA, "2019-06-01 00:00:01", 10, 3);
    Add(session.store, kB, "2019-06-01 00:00:02", 20, 5);
    Add(session.store, kA, "2019-06-01 00:00:09", -4, 4);
    // The others record at 5 s is hidden on the time axis by the default selection but is record 4
    // on the record axis.
    Add(session.store, kOthers, "2019-06-01 00:00:05", 99, 99);
    Add(session.store, kA, "2019-06-01 00:00:30", 7, 1);
    const ChartAxis axis = GetParam().axis;
    ChartDescription chart = ChartOf(session.store, {kCurrent, kMagnet}, axis);
    ChartData data;
    data.Rebuild(session.store, chart);
    // Columns over the first 40 seconds, or over records 1 to 5.
    const int width = GetParam().width;
    // Time columns of 40 / width seconds, or record columns of 5 / width records. With width 4,
    // column 0 covers 0–10 s and gets A's records at 1 s and 9 s and B's at 2 s. Column 3 covers
    // 30–40 s.
    const PixelColumns view =
        axis == ChartAxis::Time ? PixelColumns{kT0, kT0 + 40, width} : PixelColumns{1, 6, width};
    EXPECT_EQ(ColumnText(session, chart, data, view, GetParam().column), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ChartColumnText,
    testing::Values(
        ColumnTextCase{"TimeAxisPerSatellite", ChartAxis::Time, 4, 0,
                       "2019-06-01 00:00:01 -> 2019-06-01 00:00:09\n"
                       "Bus Curr 1 - OKRIS-A: n 2, min -4.00, max 10.00, mean 3.00 mA\n"
                       "Bus Curr 1 - OKRIS-B: n 1, min 20.00, max 20.00, mean 20.00 mA\n"
                       "ACB MRM X - OKRIS-A: n 2, min 3, max 4, mean 3.5\n"
                       "ACB MRM X - OKRIS-B: n 1, min 5, max 5, mean 5"},
        ColumnTextCase{"OneTimeAlone", ChartAxis::Time, 4, 3,
                       "2019-06-01 00:00:30\n"
                       "Bus Curr 1 - OKRIS-A: n 1, min 7.00, max 7.00, mean 7.00 mA\n"
                       "Bus Curr 1 - OKRIS-B: no values in this column\n"
                       "ACB MRM X - OKRIS-A: n 1, min 1, max 1, mean 1\n"
                       "ACB MRM X - OKRIS-B: no values in this column"},
        ColumnTextCase{"EmptyColumn", ChartAxis::Time, 4, 1, ""},
        ColumnTextCase{"RecordAxisEveryRecord", ChartAxis::Records, 2, 1,
                       "records 4 -> 5\n"
                       "Bus Curr 1: n 2, min 7.00, max 99.00, mean 53.00 mA\n"
                       "ACB MRM X: n 2, min 1, max 99, mean 50"},
        ColumnTextCase{"RecordAxisOneRecord", ChartAxis::Records, 5, 0,
                       "record 1\n"
                       "Bus Curr 1: n 1, min 10.00, max 10.00, mean 10.00 mA\n"
                       "ACB MRM X: n 1, min 3, max 3, mean 3"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace okris
