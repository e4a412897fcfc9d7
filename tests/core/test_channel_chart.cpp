// The chart description: axis rule, style, legend, colours, values, row labels and time span.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "capture_test_support.h"
#include "model/channel_chart.h"
#include "model/record_browser.h"

namespace okris {
namespace {

// A session whose record n carries n * 1000 + channel (n up to 32) as raw field of every 16- and
// 32-bit channel, and a distinct time.
class ChartFixture : public ::testing::Test {
  protected:
    // The catalogue is put on the display controls first, because legends are read back from those
    // controls.
    ChartFixture() { InitChannelCatalogue(session.display); }

    // Numbering continues after the records already stored. Only fields wider than 8 bits get a
    // value, n % 32 * 1000 + channel. For example, record 3 channel 94 holds 3094, and record 32
    // wraps to the channel number alone.
    void AddRecords(std::int64_t count) {
        for (std::int64_t i = 0; i < count; ++i) {
            const std::int64_t n = session.store.RecordCount() + 1;
            BeaconContent content;
            for (ChannelIndex c = 0; c < kChannelCount; ++c)
                if (ChannelAt(c).field.width != FieldWidth::UInt8)
                    content.raw[static_cast<std::size_t>(c)] = n % 32 * 1000 + c;
            AppendRecord(session.store, CaptureTimeOf(n), content);
        }
    }
    // Turns n into a time of day on a fixed date, with each part padded to two digits. For
    // example, 3725 gives 01:02:05.
    static std::string CaptureTimeOf(std::int64_t n) {
        const auto two = [](std::int64_t v) { return (v < 10 ? "0" : "") + std::to_string(v); };
        return "2018-09-26 " + two(n / 3600 % 24) + ":" + two(n / 60 % 60) + ":" + two(n % 60);
    }

    const ChartDescription& chart() const { return session.display.chart; }

    Session session;
};

// --- Category axis -------------------------------------------------------------------------

struct AxisCase {
    ChartKind kind;
    std::int64_t rows;
    std::int64_t step;  // 0: the axis scales itself
};

void PrintTo(const AxisCase& c, std::ostream* os) {
    *os << (c.kind == ChartKind::Triple ? "triple " : "single ") << c.rows << " rows";
}

class CategoryAxis : public ChartFixture, public ::testing::WithParamInterface<AxisCase> {};

// The drawn chart's axis must agree with CategoryStep for the same kind and row count. When a step
// applies, ticks and labels both use it.
TEST_P(CategoryAxis, FollowsTheRowCountOfTheDrawnChart) {
    const AxisCase c = GetParam();
    AddRecords(c.rows);
    if (c.kind == ChartKind::Triple)
        DrawTripleChart(session, 30, 31, 32);
    else
        DrawChannelChart(session, 5);

    EXPECT_EQ(chart().kind, c.kind);
    EXPECT_EQ(chart().row_count, c.rows);
    EXPECT_EQ(chart().category_axis.automatic, c.step == 0);
    if (c.step != 0) {
        EXPECT_EQ(chart().category_axis.divisions_per_tick, c.step);
        EXPECT_EQ(chart().category_axis.divisions_per_label, c.step);
    }
    EXPECT_EQ(CategoryStep(c.kind, c.rows), c.step);
}

// From the cases: a single chart scales itself up to 100 rows, and above that uses rows / 50
// rounded half to even, so 1000 rows give 20. A triple chart scales itself up to 40 rows, and
// above that uses rows / 40, so 41 rows give 1 and 1000 give 25.
INSTANTIATE_TEST_SUITE_P(
    Rows, CategoryAxis,
    ::testing::Values(AxisCase{ChartKind::SingleChannel, 1, 0},
                      AxisCase{ChartKind::SingleChannel, 100, 0},
                      AxisCase{ChartKind::SingleChannel, 101, 2},
                      AxisCase{ChartKind::SingleChannel, 125, 2},  // 2.5 rounds to 2
                      AxisCase{ChartKind::SingleChannel, 175, 4},  // 3.5 rounds to 4
                      AxisCase{ChartKind::SingleChannel, 1000, 20},
                      AxisCase{ChartKind::SingleChannel, 100000, 2000},  // no 1000-row limit
                      AxisCase{ChartKind::Triple, 40, 0}, AxisCase{ChartKind::Triple, 41, 1},
                      AxisCase{ChartKind::Triple, 60, 2},   // 1.5 rounds to 2
                      AxisCase{ChartKind::Triple, 100, 2},  // 2.5 rounds to 2
                      AxisCase{ChartKind::Triple, 1000, 25}));

// RoundHalfEven(a, b) rounds a / b. 5/2 = 2.5 gives 2, 7/2 = 3.5 gives 4 and 9/2 = 4.5 gives 4.
// The last case, 2000000 / 50 = 40000, is above the 32767 that a signed 16-bit count can hold.
TEST(CategoryStep, RoundsHalvesToEvenWithoutASixteenBitLimit) {
    EXPECT_EQ(RoundHalfEven(5, 2), 2);
    EXPECT_EQ(RoundHalfEven(7, 2), 4);
    EXPECT_EQ(RoundHalfEven(9, 2), 4);
    EXPECT_EQ(RoundHalfEven(149, 50), 3);  // 2.98
    EXPECT_EQ(RoundHalfEven(126, 50), 3);  // 2.52
    // 40,000 categories per tick no longer overflow a 16-bit count.
    EXPECT_EQ(CategoryStep(ChartKind::SingleChannel, 2000000), 40000);
}

// The 1000-row chart set the divisions to 20. Redrawing with 50 rows turns on automatic scaling
// but keeps those divisions.
TEST_F(ChartFixture, SwitchingToAutomaticLeavesTheDivisionsAlone) {
    AddRecords(1000);
    DrawChannelChart(session, 5);
    session.store.Clear();
    AddRecords(50);
    DrawChannelChart(session, 5);
    EXPECT_TRUE(chart().category_axis.automatic);
    EXPECT_EQ(chart().category_axis.divisions_per_tick, 20);
}

// --- Style, legend, colours ----------------------------------------------------------------

struct StyleCase {
    bool bars;
    ChartType type;
    double pen;
};

class ChartStyle : public ChartFixture, public ::testing::WithParamInterface<StyleCase> {};

TEST_P(ChartStyle, FollowsTheChartStyleAndCarriesOverToTheTripleChart) {
    const StyleCase c = GetParam();
    AddRecords(3);
    session.display.chart_as_bars = c.bars;
    DrawChannelChart(session, 12);
    EXPECT_EQ(chart().type, c.type);
    EXPECT_EQ(chart().series1_pen_width, c.pen);
    EXPECT_EQ(chart().series_count, 1);
    EXPECT_FALSE(chart().series[0].fill.has_value());

    const std::string span = session.display.chart_time_span;
    // The triple chart must keep the single chart's type and pen width even though the box now
    // says the opposite. It must also have three fixed fill colours and leave the time span as it
    // was.
    session.display.chart_as_bars = !c.bars;  // only a single-channel chart reads the box
    DrawTripleChart(session, 91, 92, 93);
    EXPECT_EQ(chart().type, c.type);
    EXPECT_EQ(chart().series1_pen_width, c.pen);
    EXPECT_EQ(chart().series_count, 3);
    EXPECT_EQ(chart().series[0].fill, (Rgb{70, 130, 180}));
    EXPECT_EQ(chart().series[1].fill, (Rgb{34, 139, 34}));
    EXPECT_EQ(chart().series[2].fill, (Rgb{176, 48, 96}));
    EXPECT_EQ(session.display.chart_time_span, span);
}

INSTANTIATE_TEST_SUITE_P(BarsOrLine, ChartStyle,
                         ::testing::Values(StyleCase{true, ChartType::Bars, kBarPenWidth},
                                           StyleCase{false, ChartType::Line, kLinePenWidth}));

TEST_F(ChartFixture, LegendShowsTheOptionCaptionWithoutTheUnit) {
    AddRecords(2);
    DrawChannelChart(session, 5);
    // The legend is the control's caption, with no unit, and it sits at the bottom left.
    EXPECT_EQ(chart().series[0].legend_text, "Battery 1 Volt");
    EXPECT_EQ(chart().legend, LegendLocation::BottomLeft);

    DrawTripleChart(session, 33, 34, 35);
    EXPECT_EQ(chart().series[0].legend_text, "IDPU MRM X");
    EXPECT_EQ(chart().series[1].legend_text, "IDPU MRM Y");
    EXPECT_EQ(chart().series[2].legend_text, "IDPU MRM Z");

    // Read back from the control, not from the channel table.
    session.display.channels[40].caption = "renamed";
    DrawChannelChart(session, 40);
    EXPECT_EQ(chart().series[0].legend_text, "renamed");
}

TEST_F(ChartFixture, SingleChartAfterTripleHasOneUncolouredSeries) {
    AddRecords(2);
    DrawTripleChart(session, 30, 31, 32);
    DrawChannelChart(session, 31);
    EXPECT_EQ(chart().kind, ChartKind::SingleChannel);
    EXPECT_EQ(chart().series_count, 1);
    EXPECT_EQ(chart().series[0].channel, 31);
    EXPECT_FALSE(chart().series[0].fill.has_value());
}

TEST_F(ChartFixture, Check1ClickAfterTripleChartsTheSelectedChannelInTheNewStyle) {
    AddRecords(4);
    session.workspace.SelectedChannel = 34;
    DrawTripleChart(session, 33, 34, 35);
    // Check1 with false after a triple chart draws the workspace's selected channel, 34, as a
    // single line chart.
    ToggleChartStyle(session, false);
    EXPECT_EQ(chart().kind, ChartKind::SingleChannel);
    EXPECT_EQ(chart().series[0].channel, 34);
    EXPECT_EQ(chart().type, ChartType::Line);
    EXPECT_EQ(chart().series1_pen_width, kLinePenWidth);
}

TEST_F(ChartFixture, EveryChartRaisesTheRevision) {
    AddRecords(2);
    const std::uint64_t start = chart().revision;
    DrawChannelChart(session, 5);
    // Each of the three draws raises the revision by one, so the total is start + 3.
    DrawChannelChart(session, 5);  // the same chart again still counts: new records may exist
    DrawTripleChart(session, 30, 31, 32);
    EXPECT_EQ(chart().revision, start + 3);
}

// --- Data ------------------------------------------------------------------------------------

TEST_F(ChartFixture, ValuesAreEveryRecordsChannelValueInSeriesOrder) {
    AddRecords(5);
    // Series s of row r holds r * 1000 + 93 + s. For example, row 2 series 3 reads 2096. Row 0 and
    // series 4 are outside the chart and give NaN.
    DrawTripleChart(session, 94, 95, 96);
    for (std::int64_t row = 1; row <= 5; ++row)
        for (int s = 1; s <= 3; ++s)
            EXPECT_EQ(ChartValue(session.store, chart(), row, s), row * 1000 + 93 + s)
                << "row " << row << " series " << s;
    EXPECT_TRUE(std::isnan(ChartValue(session.store, chart(), 0, 1)));
    EXPECT_TRUE(std::isnan(ChartValue(session.store, chart(), 1, 4)));

    DrawChannelChart(session, 7);  // a scaled channel: the raw field times 0.0043988
    // Exact equality holds because the expected value is worked out with the same factor the chart
    // applies. A single-channel chart has no series 2.
    EXPECT_EQ(ChartValue(session.store, chart(), 3, 1), 3007 * 0.0043988);
    EXPECT_TRUE(std::isnan(ChartValue(session.store, chart(), 3, 2)));
}

TEST_F(ChartFixture, RecordsDecodedAfterTheChartAreNotPartOfIt) {
    AddRecords(3);
    DrawChannelChart(session, 5);
    AddRecords(2);
    // The row count is fixed when the chart is drawn. Records 4 and 5 have no value and no hover
    // text until the chart is redrawn.
    EXPECT_EQ(chart().row_count, 3);
    EXPECT_TRUE(std::isnan(ChartValue(session.store, chart(), 4, 1)));
    EXPECT_EQ(ChartPointText(session, chart(), 4), "");
}

struct LabelCase {
    const char* capture_time;
    const char* label;
};

class RowLabels : public ChartFixture, public ::testing::WithParamInterface<LabelCase> {};

// The label takes characters 12 to 19 by position, so a shorter capture time gives what remains of
// that range. The "26.09.2018 8:02:03" case gives "8:02:03" because only the position counts, not
// the date format.
TEST_P(RowLabels, AreCharacters12To19OfTheCaptureTime) {
    AppendRecord(session.store, GetParam().capture_time);
    EXPECT_EQ(RowLabel(session.store, 1), GetParam().label);
}

INSTANTIATE_TEST_SUITE_P(CaptureTimes, RowLabels,
                         ::testing::Values(LabelCase{"2018-09-26 20:22:48", "20:22:48"},
                                           LabelCase{"", ""},
                                           LabelCase{"2018-09-26 ", ""},    // 11 characters
                                           LabelCase{"2018-09-26 2", "2"},  // 12 characters
                                           LabelCase{"26.09.2018 8:02:03", "8:02:03"}));

TEST_F(ChartFixture, RowLabelOutsideTheStoreIsEmpty) {
    AddRecords(1);
    EXPECT_EQ(RowLabel(session.store, 0), "");
    EXPECT_EQ(RowLabel(session.store, 2), "");
}

// --- Time span -------------------------------------------------------------------------------

TEST_F(ChartFixture, TimeSpanRunsFromTheFirstToTheLastRecord) {
    AppendRecord(session.store, "2018-09-26 20:22:48");
    AppendRecord(session.store, "");
    AppendRecord(session.store, "2018-09-27 01:02:03");
    // The middle record's empty time does not break the span. Channels 0, 57 and 100 come from the
    // three tabs and all give the same span.
    for (ChannelIndex channel : {0, 57, 100}) {
        session.display.chart_time_span.clear();
        DrawChannelChart(session, channel);
        EXPECT_EQ(session.display.chart_time_span,
                  "time span: 2018-09-26 20:22:48 -> 2018-09-27 01:02:03");
    }
}

// --- No records, bad channels ----------------------------------------------------------------

TEST_F(ChartFixture, NoRecordsEmptiesTheChartAndKeepsTheTimeSpan) {
    AddRecords(200);
    DrawChannelChart(session, 5);
    const std::string span = session.display.chart_time_span;
    session.store.Clear();

    // With the store emptied, drawing another channel still sets its legend and an automatic axis
    // with zero rows, and the old time span stays.
    DrawChannelChart(session, 6);
    EXPECT_EQ(chart().row_count, 0);
    EXPECT_TRUE(chart().category_axis.automatic);
    EXPECT_EQ(chart().series[0].legend_text, "Reg SA Volt 1");
    EXPECT_EQ(session.display.chart_time_span, span);
    EXPECT_TRUE(std::isnan(ChartValue(session.store, chart(), 1, 1)));

    DrawTripleChart(session, 30, 31, 32);
    EXPECT_EQ(chart().row_count, 0);
    EXPECT_EQ(chart().series_count, 3);
}

TEST_F(ChartFixture, NoRecordsAtAllFromSelectionAndCheck1) {
    UiHost host;
    // No records exist at all. Selecting a channel and then Check1 with false leave an empty line
    // chart and no time span.
    SelectChannel(session, 5, host);
    ToggleChartStyle(session, false);
    EXPECT_EQ(chart().row_count, 0);
    EXPECT_EQ(chart().type, ChartType::Line);
    EXPECT_EQ(session.display.chart_time_span, "");
}

TEST_F(ChartFixture, ChannelWithoutAnOptionButtonLeavesTheChart) {
    AddRecords(2);
    DrawChannelChart(session, 5);
    const std::uint64_t revision = chart().revision;
    // Channel 101, channel -1 and a triple that includes 101 are all ignored: the revision and the
    // shown channel stay as they were.
    DrawChannelChart(session, 101);
    DrawChannelChart(session, -1);
    DrawTripleChart(session, 99, 100, 101);
    EXPECT_EQ(chart().revision, revision);
    EXPECT_EQ(chart().series[0].channel, 5);
}

// --- Redrawn after records arrived ---------------------------------------------------------

TEST_F(ChartFixture, RedrawKeepsTheChartAndCoversTheNewRecords) {
    AddRecords(3);
    RedrawChart(session);
    EXPECT_EQ(chart().kind, ChartKind::None);  // nothing drawn yet: nothing to redraw

    session.workspace.SelectedChannel = 5;
    DrawChannelChart(session, 5);
    AddRecords(2);
    RedrawChart(session);
    EXPECT_EQ(chart().kind, ChartKind::SingleChannel);
    EXPECT_EQ(chart().series[0].channel, 5);
    EXPECT_EQ(chart().row_count, 5);

    DrawTripleChart(session, 33, 34, 35);
    AddRecords(4);
    RedrawChart(session);
    EXPECT_EQ(chart().kind, ChartKind::Triple);
    EXPECT_EQ(chart().row_count, 9);
    for (std::size_t k = 0; k < 3; ++k)
        EXPECT_EQ(chart().series[k].channel, static_cast<ChannelIndex>(33 + k));
}

// --- Only rows added: what a view may append instead of reading every record again --------

struct GrowthCase {
    const char* name;
    bool triple;               // the chart shown before: the triple one, else channel 5's bars
    void (*change)(Session&);  // after it, with 40 more records in the store
    bool only_rows_added;
};

void PrintTo(const GrowthCase& c, std::ostream* os) {
    *os << c.name;
}

class ChartGrowth : public ChartFixture, public ::testing::WithParamInterface<GrowthCase> {};

TEST_P(ChartGrowth, OnlyMoreRowsOfTheSameChart) {
    const GrowthCase c = GetParam();
    // Both charts are drawn on 80 records to take snapshots. The chosen snapshot is then put back
    // as the current chart, 40 records are added and the change is applied.
    AddRecords(80);
    session.workspace.SelectedChannel = 5;
    DrawChannelChart(session, 5);
    const ChartDescription single = chart();
    DrawTripleChart(session, 30, 31, 32);
    const ChartDescription triple = chart();
    const ChartDescription before = c.triple ? triple : single;
    session.display.chart = before;
    AddRecords(40);
    c.change(session);
    EXPECT_EQ(OnlyRowsAdded(before, chart()), c.only_rows_added);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, ChartGrowth,
    ::testing::Values(
        // 80 rows scale the axis themselves, 120 carry a tick every 2: still only rows.
        GrowthCase{"more rows", false, [](Session& s) { RedrawChart(s); }, true},
        GrowthCase{"store emptied", false,
                   [](Session& s) {
                       // Emptying the store leaves zero rows, fewer than before, so this is not
                       // only rows added.
                       s.store.Clear();
                       RedrawChart(s);
                   },
                   false},
        GrowthCase{"triple, more rows", true, [](Session& s) { DrawTripleChart(s, 30, 31, 32); },
                   true},
        GrowthCase{"other channel", false, [](Session& s) { DrawChannelChart(s, 6); }, false},
        GrowthCase{"line instead of bars", false,
                   [](Session& s) {
                       s.display.chart_as_bars = false;
                       RedrawChart(s);
                   },
                   false},
        GrowthCase{"triple instead of single", false,
                   [](Session& s) { DrawTripleChart(s, 5, 6, 7); }, false},
        GrowthCase{"other caption", false,
                   [](Session& s) {
                       s.display.channels[5].caption = "Renamed";
                       RedrawChart(s);
                   },
                   false},
        GrowthCase{"fewer rows", false,
                   [](Session& s) {
                       s.store.Clear();
                       // One record remains, so the row count falls from 80 to 1.
                       AppendRecord(s.store, "2018-09-26 00:00:01", BeaconContent{});
                       RedrawChart(s);
                   },
                   false}));

TEST_F(ChartFixture, OnlyRowsAddedTellsEveryTripleSeriesApart) {
    AddRecords(50);
    DrawTripleChart(session, 30, 31, 32);
    const ChartDescription before = chart();
    // For each of the three series, more rows alone count as only rows added. A different channel
    // or fill in that one series does not. Two empty descriptions, with no chart drawn yet, are
    // never treated as growth.
    for (std::size_t k = 0; k < 3; ++k) {
        ChartDescription next = before;
        next.row_count += 10;
        EXPECT_TRUE(OnlyRowsAdded(before, next));
        next.series[k].channel = 40;
        EXPECT_FALSE(OnlyRowsAdded(before, next)) << "channel of series " << k + 1;
        next = before;
        next.series[k].fill = Rgb{1, 2, 3};
        EXPECT_FALSE(OnlyRowsAdded(before, next)) << "fill of series " << k + 1;
    }
    EXPECT_FALSE(OnlyRowsAdded(ChartDescription{}, ChartDescription{}));  // no chart yet
}

// --- Hover text ------------------------------------------------------------------------------

TEST_F(ChartFixture, PointTextNamesRecordTimeValuesAndUnits) {
    AddRecords(3);
    session.decimal_separator = ',';
    // The value is rounded to two decimals and written with the session's decimal separator,
    // followed by a space and the unit.
    DrawChannelChart(session, 12);  // a fixed-form channel in degrees Celsius: 2012 / 256
    EXPECT_EQ(ChartPointText(session, chart(), 2), "Record 2\n" + CaptureTimeOf(2) +
                                                       "\nBatt 1 Temp: 7,86 \xB0"
                                                       "C");

    DrawTripleChart(session, 30, 31, 32);  // general form, no unit
    // A general-form channel shows its raw integer, 3030 to 3032 for record 3. Row 0 gives empty
    // text.
    EXPECT_EQ(ChartPointText(session, chart(), 3), "Record 3\n" + CaptureTimeOf(3) +
                                                       "\nACB MRM X: 3030\nACB MRM Y: 3031"
                                                       "\nACB MRM Z: 3032");
    EXPECT_EQ(ChartPointText(session, chart(), 0), "");
}

}  // namespace
}  // namespace okris
