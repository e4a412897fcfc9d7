// Several channels on one chart: Ctrl+click adds, what is refused and why, what a plain click,
// Shift and the right button still do, and what every later chart (redrawn, another axis, a
// range) keeps.
#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "capture_test_support.h"
#include "core/scripted_keys.h"
#include "model/channel_chart.h"
#include "model/record_browser.h"
#include "model/utc_time_argument.h"
#include "model/windows1252_utf8.h"

namespace okris {
namespace {

using std::chrono::sys_days;
using std::chrono::sys_seconds;
using namespace std::chrono_literals;

constexpr std::int16_t kFreshlyPressed = -32767;
constexpr std::int16_t kHeldDown = -32768;

using test_support::ScriptedKeys;

// Record n: reception time 2019-06-01 00:00:00 plus n hours; every 16- and 32-bit channel's raw
// field n * 100 + channel.
class SelectionFixture : public ::testing::Test {
  public:
    enum class Key { None, Ctrl, Shift, Right, CtrlShift };

  protected:
    // Runs before every test, so each test starts with the session display's channel catalogue
    // already set up.
    SelectionFixture() { InitChannelCatalogue(session.display); }

    // Numbering continues from the store's current count, so a second call extends the same
    // series. For example, after AddRecords(4), AddRecords(3) adds records 5, 6 and 7 at TimeOf(5)
    // to TimeOf(7). Channels wider than 8 bits get the raw value n * 100 + channel, so record 2 on
    // channel 5 holds 205. 8-bit channels keep the default content.
    void AddRecords(std::int64_t count) {
        for (std::int64_t i = 0; i < count; ++i) {
            // Recomputed on every pass, which relies on each AppendRecord raising RecordCount by
            // one.
            const std::int64_t n = session.store.RecordCount() + 1;
            BeaconContent content;
            for (ChannelIndex c = 0; c < kChannelCount; ++c)
                if (ChannelAt(c).field.width != FieldWidth::UInt8)
                    content.raw[static_cast<std::size_t>(c)] = n * 100 + c;
            // The reception time is stored as its text form, which is the same form the time-span
            // captions are compared against.
            AppendRecord(session.store, ReceptionTimeText(TimeOf(n)), content);
        }
    }
    // Returns the fixture's base day at midnight plus n hours. TimeOf(2) is 02:00, so records are
    // one hour apart and record n sits exactly at TimeOf(n).
    static sys_seconds TimeOf(std::int64_t n) {
        return sys_days{std::chrono::year{2019} / 6 / 1} + std::chrono::hours{n};
    }

    // Rewrites all three scripted keys on every call, so no modifier carries over from the
    // previous click. Ctrl gets the held-down value, while Shift and the right button get the
    // freshly-pressed value. CtrlShift scripts both Shift and Ctrl.
    void Click(ChannelIndex channel, Key key) {
        keys.script[ChartKey::Shift] = {
            key == Key::Shift || key == Key::CtrlShift ? kFreshlyPressed : std::int16_t{0}};
        keys.script[ChartKey::RightButton] = {key == Key::Right ? kFreshlyPressed
                                                                : std::int16_t{0}};
        keys.script[ChartKey::Control] = {
            key == Key::Ctrl || key == Key::CtrlShift ? kHeldDown : std::int16_t{0}};
        // The handler reads the scripted key states to decide between plain click, add, and triple
        // chart.
        ClickChannelOption(session, channel, keys);
    }

    // Walks only the first series_count entries, in series order. This order is the order channels
    // were added, with the first one drawn first.
    std::vector<ChannelIndex> Charted() const {
        std::vector<ChannelIndex> channels;
        for (int k = 0; k < chart().series_count; ++k)
            channels.push_back(chart().series[static_cast<std::size_t>(k)].channel);
        return channels;
    }
    // Returns one value-axis index per series, in the same order as Charted(). The cases use 0 for
    // the first unit and 1 for a second unit.
    std::vector<int> ValueAxes() const {
        std::vector<int> axes;
        for (int k = 0; k < chart().series_count; ++k)
            axes.push_back(chart().series[static_cast<std::size_t>(k)].value_axis);
        return axes;
    }
    // Reads the display's current chart on each call, so a check made after a click sees that
    // click's result.
    const ChartDescription& chart() const { return session.display.chart; }

    // Holds the whole state under test: record store, display and workspace. It is fresh for each
    // test.
    Session session;
    // Supplies the key states that ClickChannelOption and FinishFileLoad read while handling a
    // click or a load.
    ScriptedKeys keys;
};

// --- Selection -------------------------------------------------------------------------------

using Key = SelectionFixture::Key;

// One click on a channel's option, with the modifier held during it.
struct ClickStep {
    ChannelIndex channel;
    Key key;
};

// One scripted sequence of clicks plus everything the resulting chart, status line and selection
// must show.
struct SelectionCase {
    std::string name;
    bool records = true;  // false: the store is empty, so no chart has rows to add to
    std::vector<ClickStep> clicks;
    // The kind of chart the last click leaves.
    ChartKind kind;
    // The expected channels in series order, compared with Charted().
    std::vector<ChannelIndex> charted;
    // Runs parallel to charted, giving one value-axis index per series.
    std::vector<int> value_axes;
    // The only channel expected to be marked selected; its caption and unit also form the chart
    // caption.
    ChannelIndex selected;
    std::string status;  // UTF-8; empty: the status line is untouched
};

// Lets gtest name a failing case by its name instead of dumping the struct's bytes.
void PrintTo(const SelectionCase& c, std::ostream* os) {
    *os << c.name;
}

class ChartSelection : public SelectionFixture,
                       public ::testing::WithParamInterface<SelectionCase> {};

// Plays the clicks on three records, or on an empty store, and then checks chart, status and
// selection. Every channel's selected flag and box colour must be true or Selected only for the
// expected channel, so exactly one channel is selected. The chart caption follows that channel:
// caption "X" with unit "V" gives "X (V)", and without a unit it is just "X".
TEST_P(ChartSelection, ClicksBuildTheChartAndKeepTheFirstChannelSelected) {
    const SelectionCase& c = GetParam();
    if (c.records) AddRecords(3);
    for (const ClickStep& step : c.clicks) Click(step.channel, step.key);

    EXPECT_EQ(chart().kind, c.kind);
    EXPECT_EQ(Charted(), c.charted);
    EXPECT_EQ(ValueAxes(), c.value_axes);
    EXPECT_EQ(session.display.status_line, c.status);
    EXPECT_EQ(session.workspace.SelectedChannel, c.selected);
    for (ChannelIndex i = 0; i < kChannelCount; ++i) {
        SCOPED_TRACE(i);
        const ChannelControls& controls = session.display.channels[static_cast<std::size_t>(i)];
        EXPECT_EQ(controls.selected, i == c.selected);
        EXPECT_EQ(controls.colour,
                  i == c.selected ? ValueBoxColour::Selected : ValueBoxColour::NotSelected);
    }
    // The caption follows the selected channel even when other series were added. In the triple
    // cases, the clicked middle channel is the selected one.
    const ChannelControls& chosen = session.display.channels[static_cast<std::size_t>(c.selected)];
    EXPECT_EQ(session.display.chart_caption,
              chosen.unit.empty() ? chosen.caption : chosen.caption + " (" + chosen.unit + ")");
    // Every series names its channel, and its unit is the channel's unit label.
    for (std::size_t k = 0; k < c.charted.size(); ++k) {
        const ChannelControls& channel =
            session.display.channels[static_cast<std::size_t>(c.charted[k])];
        EXPECT_EQ(chart().series[k].legend_text, channel.caption) << "series " << k + 1;
        EXPECT_EQ(chart().series[k].unit, channel.unit) << "series " << k + 1;
    }
}

// The status line is UTF-8, so the Windows-1252 unit constant is converted once here before being
// joined into expected texts.
const std::string kDegrees = Utf8FromWindows1252(kDegreesCelsius);

// Ctrl adds channels with the first unit to axis 0 and a second unit to axis 1. A third unit is
// refused, and so is "no unit", which counts as a unit. A fifth series is refused, as is any
// channel already charted, including the first. Ctrl outweighs Shift. Shift or the right button
// still replaces everything with a triple, and Ctrl can then add a fourth series. A plain click
// starts over. Ctrl acts as a plain click when there is no chart, or when the store has no
// records.
INSTANTIATE_TEST_SUITE_P(
    Clicks, ChartSelection,
    ::testing::Values(
        SelectionCase{"Plain", true, {{5, Key::None}}, ChartKind::SingleChannel, {5}, {0}, 5, ""},
        SelectionCase{"CtrlAddsOnTheSameUnit",
                      true,
                      {{5, Key::None}, {6, Key::Ctrl}},
                      ChartKind::SingleChannel,
                      {5, 6},
                      {0, 0},
                      5,
                      ""},
        SelectionCase{"SecondUnitGoesRight",
                      true,
                      {{5, Key::None}, {9, Key::Ctrl}, {7, Key::Ctrl}, {10, Key::Ctrl}},
                      ChartKind::SingleChannel,
                      {5, 9, 7, 10},
                      {0, 1, 0, 1},
                      5,
                      ""},
        SelectionCase{
            "ThirdUnitRefused",
            true,
            {{5, Key::None}, {9, Key::Ctrl}, {12, Key::Ctrl}},
            ChartKind::SingleChannel,
            {5, 9},
            {0, 1},
            5,
            "Chart: Batt 1 Temp is in " + kDegrees + "; the chart already shows V and mA"},
        SelectionCase{
            "NoUnitIsAThirdUnitToo",
            true,
            {{12, Key::None}, {9, Key::Ctrl}, {40, Key::Ctrl}},
            ChartKind::SingleChannel,
            {12, 9},
            {0, 1},
            12,
            "Chart: Cmd received has no unit; the chart already shows " + kDegrees + " and mA"},
        SelectionCase{"UnitlessFirstSeries",
                      true,
                      {{40, Key::None}, {5, Key::Ctrl}, {9, Key::Ctrl}},
                      ChartKind::SingleChannel,
                      {40, 5},
                      {0, 1},
                      40,
                      "Chart: Bus Curr 1 is in mA; the chart already shows values without a unit "
                      "and V"},
        SelectionCase{
            "FifthRefused",
            true,
            {{5, Key::None}, {6, Key::Ctrl}, {7, Key::Ctrl}, {8, Key::Ctrl}, {13, Key::Ctrl}},
            ChartKind::SingleChannel,
            {5, 6, 7, 8},
            {0, 0, 0, 0},
            5,
            "Chart: it already shows 4 channels, the most it can; Batt 1 Volt was not "
            "added"},
        SelectionCase{"DuplicateRefused",
                      true,
                      {{5, Key::None}, {6, Key::Ctrl}, {6, Key::Ctrl}},
                      ChartKind::SingleChannel,
                      {5, 6},
                      {0, 0},
                      5,
                      "Chart: Reg SA Volt 1 is already on the chart"},
        SelectionCase{"SelectedChannelItselfRefused",
                      true,
                      {{5, Key::None}, {5, Key::Ctrl}},
                      ChartKind::SingleChannel,
                      {5},
                      {0},
                      5,
                      "Chart: Battery 1 Volt is already on the chart"},
        SelectionCase{"CtrlOnAMagnetometerAddsThatChannelOnly",
                      true,
                      {{40, Key::None}, {34, Key::Ctrl}},
                      ChartKind::SingleChannel,
                      {40, 34},
                      {0, 0},
                      40,
                      ""},
        SelectionCase{"CtrlOutweighsShift",
                      true,
                      {{5, Key::None}, {92, Key::CtrlShift}},
                      ChartKind::SingleChannel,
                      {5, 92},
                      {0, 1},
                      5,
                      ""},
        SelectionCase{"ShiftStillDrawsTheTriple",
                      true,
                      {{5, Key::None}, {6, Key::Ctrl}, {34, Key::Shift}},
                      ChartKind::Triple,
                      {33, 34, 35},
                      {0, 0, 0},
                      34,
                      ""},
        SelectionCase{"RightButtonStillDrawsTheTriple",
                      true,
                      {{5, Key::None}, {9, Key::Ctrl}, {92, Key::Right}},
                      ChartKind::Triple,
                      {91, 92, 93},
                      {0, 0, 0},
                      92,
                      ""},
        SelectionCase{"CtrlAddsAFourthToTheTriple",
                      true,
                      {{34, Key::Shift}, {5, Key::Ctrl}},
                      ChartKind::Triple,
                      {33, 34, 35, 5},
                      {0, 0, 0, 1},
                      34,
                      ""},
        SelectionCase{"PlainClickAfterAddsStartsOver",
                      true,
                      {{5, Key::None}, {6, Key::Ctrl}, {9, Key::Ctrl}, {12, Key::None}},
                      ChartKind::SingleChannel,
                      {12},
                      {0},
                      12,
                      ""},
        SelectionCase{"CtrlWithoutAChartIsAPlainClick",
                      true,
                      {{6, Key::Ctrl}},
                      ChartKind::SingleChannel,
                      {6},
                      {0},
                      6,
                      ""},
        SelectionCase{"CtrlOnAChartWithoutRecordsIsAPlainClick",
                      false,
                      {{5, Key::None}, {9, Key::Ctrl}},
                      ChartKind::SingleChannel,
                      {9},
                      {0},
                      9,
                      ""}),
    [](const ::testing::TestParamInfo<SelectionCase>& info) { return info.param.name; });

// Adding series must not restyle the first one: series 0 keeps no fill, and the chart type and
// first pen width equal the single-channel chart's. Added series k take kSeriesColours[k]. The
// last check also pins the fourth palette entry's own value.
TEST_F(SelectionFixture, AddedSeriesTakeTheirOwnColoursAndTheFirstStaysAsItWas) {
    AddRecords(3);
    Click(5, Key::None);
    // Takes a copy, so later clicks cannot change what is compared against.
    const ChartDescription single = chart();
    Click(6, Key::Ctrl);
    Click(9, Key::Ctrl);
    Click(10, Key::Ctrl);
    EXPECT_FALSE(chart().series[0].fill.has_value());
    EXPECT_EQ(chart().type, single.type);
    EXPECT_EQ(chart().series1_pen_width, single.series1_pen_width);
    for (std::size_t k = 1; k < 4; ++k) EXPECT_EQ(chart().series[k].fill, kSeriesColours[k]);
    EXPECT_EQ(chart().series[3].fill, (Rgb{210, 105, 30}));
}

// A successful add raises the revision by exactly one. Refused adds, for a third unit or a
// duplicate, leave both the revision and the series count as they were.
TEST_F(SelectionFixture, EachAddIsANewRevisionAndARefusalNone) {
    AddRecords(3);
    Click(5, Key::None);
    const std::uint64_t drawn = chart().revision;
    Click(9, Key::Ctrl);
    EXPECT_EQ(chart().revision, drawn + 1);
    Click(12, Key::Ctrl);  // a third unit
    Click(9, Key::Ctrl);   // already there
    EXPECT_EQ(chart().revision, drawn + 1);
    EXPECT_EQ(chart().series_count, 2);
}

// After 5, Ctrl+9 and then a plain click on 70, finishing a file load charts channel 5 alone and
// selects it. It is neither 70 nor the earlier pair, and the held Ctrl does not turn the load into
// an add.
TEST_F(SelectionFixture, AFileLoadStartsOverEvenWithCtrlHeld) {
    AddRecords(3);
    Click(5, Key::None);
    Click(9, Key::Ctrl);
    Click(70, Key::None);
    // Scripts two held readings for Ctrl, rather than the single reading Click uses.
    keys.script[ChartKey::Control] = {kHeldDown, kHeldDown};  // Ctrl+O opened the file
    FinishFileLoad(session, keys);
    EXPECT_EQ(Charted(), std::vector<ChannelIndex>{5});
    EXPECT_EQ(session.workspace.SelectedChannel, 5);
}

// What a view reads ahead while a file merges is the data of the chart the file's end draws,
// whatever was charted before, on either axis, with or without a range.
struct AfterLoadCase {
    const char* name;
    ChannelIndex charted_before;  // -1: nothing
    // Written to the display before any click, so the chart drawn before the load already uses it.
    ChartAxis axis;
    // When true, the display range runs from TimeOf(2) to TimeOf(3), on four records.
    bool ranged;
};

class ChartAfterFileLoadTest : public SelectionFixture,
                               public testing::WithParamInterface<AfterLoadCase> {};

// The description predicted before the load must match what FinishFileLoad actually charts: kind,
// rows, axis, range, series count, and the first series' channel and value axis. ASSERT_EQ ends
// the test if the series counts differ.
TEST_P(ChartAfterFileLoadTest, DescribesTheDataFinishFileLoadCharts) {
    const AfterLoadCase& c = GetParam();
    AddRecords(4);
    session.display.chart_axis = c.axis;
    if (c.ranged) session.display.chart_range = TimeRange{TimeOf(2), TimeOf(3)};
    // A negative value leaves no chart at all before the load.
    if (c.charted_before >= 0) Click(c.charted_before, Key::None);
    const ChartDescription ahead = ChartAfterFileLoad(session);
    // Empties the key script, so no modifier is scripted during the load.
    keys.script = {};
    FinishFileLoad(session, keys);
    EXPECT_EQ(ahead.kind, chart().kind);
    EXPECT_EQ(ahead.row_count, chart().row_count);
    EXPECT_EQ(ahead.axis, chart().axis);
    EXPECT_EQ(ahead.range, chart().range);
    ASSERT_EQ(ahead.series_count, chart().series_count);
    EXPECT_EQ(ahead.series[0].channel, chart().series[0].channel);
    EXPECT_EQ(ahead.series[0].value_axis, chart().series[0].value_axis);
}

// Covers loading with nothing charted, after another channel, on the time axis, and with a range
// set.
INSTANTIATE_TEST_SUITE_P(
    Charts, ChartAfterFileLoadTest,
    testing::Values(AfterLoadCase{"NothingCharted", -1, ChartAxis::Records, false},
                    AfterLoadCase{"AnotherChannel", 9, ChartAxis::Records, false},
                    AfterLoadCase{"TimeAxis", 9, ChartAxis::Time, false},
                    AfterLoadCase{"Ranged", 5, ChartAxis::Records, true}),
    [](const testing::TestParamInfo<AfterLoadCase>& info) { return info.param.name; });

// Switching the style to line keeps both series. The chart then takes the line type and
// kLinePenWidth for the first pen.
TEST_F(SelectionFixture, TheChartStyleBoxKeepsTheAddedChannels) {
    AddRecords(3);
    Click(5, Key::None);
    Click(9, Key::Ctrl);
    ToggleChartStyle(session, false);
    EXPECT_EQ(Charted(), (std::vector<ChannelIndex>{5, 9}));
    EXPECT_EQ(chart().type, ChartType::Line);
    EXPECT_EQ(chart().series1_pen_width, kLinePenWidth);
}

// Adding without a chart returns false and leaves kind None. Once channel 5 is drawn, 101 is
// refused and 6 is accepted, so the same call succeeds only on a drawn chart.
TEST_F(SelectionFixture, AddingWithoutAChartChangesNothing) {
    AddRecords(3);
    EXPECT_FALSE(AddChartChannel(session, 5));
    EXPECT_EQ(chart().kind, ChartKind::None);
    DrawChannelChart(session, 5);
    EXPECT_FALSE(AddChartChannel(session, 101));
    EXPECT_TRUE(AddChartChannel(session, 6));
}

// --- Axis and range on every chart -----------------------------------------------------------

TEST_F(SelectionFixture, EveryChartCarriesTheAxisAndRangeOfTheDisplay) {
    // Both draw functions copy axis and range from the display at draw time. First comes Time with
    // TimeOf(2) to TimeOf(4), then Records with an empty range, on five records.
    AddRecords(5);
    const TimeRange range{TimeOf(2), TimeOf(4)};
    session.display.chart_axis = ChartAxis::Time;
    session.display.chart_range = range;
    DrawChannelChart(session, 5);
    EXPECT_EQ(chart().axis, ChartAxis::Time);
    EXPECT_EQ(chart().range, range);
    session.display.chart_axis = ChartAxis::Records;
    session.display.chart_range = {};
    // A triple chart is drawn here from three explicit channels rather than from a click.
    DrawTripleChart(session, 30, 31, 32);
    EXPECT_EQ(chart().axis, ChartAxis::Records);
    EXPECT_EQ(chart().range, TimeRange{});
}

// Builds a three-series chart on the time axis with an open-ended range from TimeOf(2), then adds
// three live records and redraws. Series and axes stay. row_count becomes 7, counting all records
// even though the range starts at record 2. OnlyRowsAdded holds, so a view may extend its chart.
// The span ends at TimeOf(7), the newest record inside.
TEST_F(SelectionFixture, RedrawKeepsTheAddedChannelsAxisAndRange) {
    AddRecords(4);
    Click(5, Key::None);
    Click(9, Key::Ctrl);
    Click(6, Key::Ctrl);
    SetChartAxis(session, ChartAxis::Time);
    const TimeRange range{TimeOf(2), std::nullopt};
    SetChartRange(session, range);
    const ChartDescription before = chart();
    AddRecords(3);  // live records
    RedrawChart(session);
    EXPECT_EQ(Charted(), (std::vector<ChannelIndex>{5, 9, 6}));
    EXPECT_EQ(ValueAxes(), (std::vector<int>{0, 1, 0}));
    EXPECT_EQ(chart().axis, ChartAxis::Time);
    EXPECT_EQ(chart().range, range);
    EXPECT_EQ(chart().row_count, 7);
    EXPECT_GT(chart().revision, before.revision);
    EXPECT_TRUE(OnlyRowsAdded(before, chart()));
    EXPECT_EQ(session.display.chart_time_span,
              "range: " + ReceptionTimeText(TimeOf(2)) + " -> " + ReceptionTimeText(TimeOf(7)));
}

// The triple of 33 to 35 plus Ctrl-added channel 5 survives a redraw. The fourth series keeps
// palette entry 3, and the rows grow from 2 to 3.
TEST_F(SelectionFixture, RedrawKeepsAChannelAddedToTheTriple) {
    AddRecords(2);
    Click(34, Key::Shift);
    Click(5, Key::Ctrl);
    AddRecords(1);
    RedrawChart(session);
    EXPECT_EQ(chart().kind, ChartKind::Triple);
    EXPECT_EQ(Charted(), (std::vector<ChannelIndex>{33, 34, 35, 5}));
    EXPECT_EQ(chart().series[3].fill, kSeriesColours[3]);
    EXPECT_EQ(chart().row_count, 3);
}

// Names one option change and the function that applies it to a session.
struct RedrawnCase {
    std::string name;
    void (*change)(Session&);
};

void PrintTo(const RedrawnCase& c, std::ostream* os) {
    *os << c.name;
}

class ChartOptionRedraws : public SelectionFixture,
                           public ::testing::WithParamInterface<RedrawnCase> {};

// Changing axis or range redraws with a new revision and the same two series, taking axis and
// range from the display. OnlyRowsAdded must be false, so a view rebuilds instead of appending
// rows.
TEST_P(ChartOptionRedraws, TheDrawnChartAgainWithItsAddedChannels) {
    AddRecords(4);
    Click(5, Key::None);
    Click(9, Key::Ctrl);
    const ChartDescription before = chart();
    GetParam().change(session);
    EXPECT_GT(chart().revision, before.revision);
    EXPECT_EQ(Charted(), (std::vector<ChannelIndex>{5, 9}));
    EXPECT_EQ(chart().axis, session.display.chart_axis);
    EXPECT_EQ(chart().range, session.display.chart_range);
    EXPECT_FALSE(OnlyRowsAdded(before, chart())) << "a view must not extend a changed chart";
}

INSTANTIATE_TEST_SUITE_P(
    Options, ChartOptionRedraws,
    ::testing::Values(
        RedrawnCase{"TimeAxis", [](Session& s) { SetChartAxis(s, ChartAxis::Time); }},
        RedrawnCase{"Range",
                    [](Session& s) {
                        // Starts at the base day's midnight, an hour before record 1, so every
                        // record stays inside; even so, the new range still counts as a change.
                        SetChartRange(s, {sys_days{std::chrono::year{2019} / 6 / 1}, std::nullopt});
                    }}),
    [](const ::testing::TestParamInfo<RedrawnCase>& info) { return info.param.name; });

// Without a chart, axis and range are only stored: kind stays None and the span text stays empty.
// The first click then uses both. The range ends exclusively at TimeOf(2), so only record 1 is
// inside, and the span reads TimeOf(1) to TimeOf(1).
TEST_F(SelectionFixture, AxisAndRangeWithoutAChartAreKeptForTheNextOne) {
    AddRecords(3);
    SetChartAxis(session, ChartAxis::Time);
    SetChartRange(session, {TimeOf(1), TimeOf(2)});
    EXPECT_EQ(chart().kind, ChartKind::None);
    EXPECT_EQ(session.display.chart_time_span, "");
    Click(5, Key::None);
    EXPECT_EQ(chart().axis, ChartAxis::Time);
    EXPECT_EQ(chart().range, (TimeRange{TimeOf(1), TimeOf(2)}));
    EXPECT_EQ(session.display.chart_time_span,
              "range: " + ReceptionTimeText(TimeOf(1)) + " -> " + ReceptionTimeText(TimeOf(1)));
}

// An open-ended range from TimeOf(2) on three records shows "range:" from record 2 to record 3.
// Clearing the range restores the "time span:" label over records 1 to 3.
TEST_F(SelectionFixture, UnboundedRangeGivesTheCaptionItsUsualTextBack) {
    AddRecords(3);
    Click(34, Key::Shift);  // a triple chart names its range too
    SetChartRange(session, {TimeOf(2), std::nullopt});
    EXPECT_EQ(session.display.chart_time_span,
              "range: " + ReceptionTimeText(TimeOf(2)) + " -> " + ReceptionTimeText(TimeOf(3)));
    SetChartRange(session, {});
    EXPECT_EQ(session.display.chart_time_span,
              "time span: " + ReceptionTimeText(TimeOf(1)) + " -> " + ReceptionTimeText(TimeOf(3)));
}

// --- Only rows added ---------------------------------------------------------------------------

struct FieldChange {
    // Used as the case name in test output.
    std::string name;
    // Alters exactly one field of a copied chart description.
    void (*change)(ChartDescription&);
};

void PrintTo(const FieldChange& c, std::ostream* os) {
    *os << c.name;
}

class OnlyRowsAddedFields : public SelectionFixture,
                            public ::testing::WithParamInterface<FieldChange> {};

// First confirms that a pure row increase counts as only rows added, then applies one field
// change, which must turn it into a new chart. The display range is set before the click, so both
// range ends are present for the RangeFrom and RangeTo cases.
TEST_P(OnlyRowsAddedFields, AnyChangedFieldIsANewChart) {
    AddRecords(3);
    session.display.chart_range = {TimeOf(1), TimeOf(9)};
    Click(5, Key::None);
    Click(9, Key::Ctrl);
    const ChartDescription before = chart();
    ChartDescription next = before;
    // Ten extra rows stand for live records arriving on an unchanged chart.
    next.row_count += 10;
    ASSERT_TRUE(OnlyRowsAdded(before, next));
    GetParam().change(next);
    EXPECT_FALSE(OnlyRowsAdded(before, next));
}

// Each case touches one field of the axis, range, first or added series, or the series count.
INSTANTIATE_TEST_SUITE_P(
    Fields, OnlyRowsAddedFields,
    ::testing::Values(
        FieldChange{"Axis", [](ChartDescription& c) { c.axis = ChartAxis::Time; }},
        FieldChange{"RangeFrom", [](ChartDescription& c) { *c.range.from += 1s; }},
        FieldChange{"RangeTo", [](ChartDescription& c) { c.range.to.reset(); }},
        FieldChange{"FirstUnit", [](ChartDescription& c) { c.series[0].unit = "mV"; }},
        FieldChange{"AddedUnit", [](ChartDescription& c) { c.series[1].unit = "A"; }},
        FieldChange{"AddedValueAxis", [](ChartDescription& c) { c.series[1].value_axis = 0; }},
        FieldChange{"AddedChannel", [](ChartDescription& c) { c.series[1].channel = 10; }},
        FieldChange{"AddedFill", [](ChartDescription& c) { c.series[1].fill.reset(); }},
        FieldChange{"OneMoreSeries", [](ChartDescription& c) { c.series_count = 3; }}),
    [](const ::testing::TestParamInfo<FieldChange>& info) { return info.param.name; });

// --- The time span under a range ---------------------------------------------------------------

struct SpanCase {
    std::string name;
    std::vector<std::string> times;  // reception time of records 1, 2, ...
    // An empty range means unbounded; either end may be absent.
    TimeRange range;
    // The exact caption expected from TimeSpanText.
    std::string text;
};

// Builds a time on a given day of the fixture's month, at an hour and an optional minute.
sys_seconds At(int day, int hour, int minute = 0) {
    return sys_days{std::chrono::year{2019} / 6 / day} + std::chrono::hours{hour} +
           std::chrono::minutes{minute};
}

void PrintTo(const SpanCase& c, std::ostream* os) {
    *os << c.name;
}

class RangeTimeSpan : public ::testing::TestWithParam<SpanCase> {};

// Each case builds a fresh store holding only the given reception-time texts, some empty or
// without seconds, and checks the caption. The caption must also never be longer than the full
// unbounded form.
TEST_P(RangeTimeSpan, NamesTheRecordsInsideOrTheEmptyRange) {
    const SpanCase& c = GetParam();
    RecordStore store;
    // Records carry only a reception time here; no channel content is given.
    for (const std::string& time : c.times) AppendRecord(store, time);
    const std::string text = TimeSpanText(store, c.range);
    EXPECT_EQ(text, c.text);
    // The label is about 377 px wide in bold 8.25pt: no longer than today's text.
    EXPECT_LE(text.size(),
              std::string("time span: 2019-06-01 00:00:00 -> 2019-06-01 00:00:00").size());
}

// Six records out of time order: record 2 has no time, and record 5 is earlier than records 2 to
// 4. This lets the cases show that the span uses the earliest and latest times, not the first and
// last records.
const std::vector<std::string> kPasses = {"2019-06-01 10:00:00", "",
                                          "2019-06-02 10:00:00", "2019-06-03 10:00:00",
                                          "2019-06-01 12:00:00", "2019-06-04 10:00:00"};

// Unbounded spans use the earliest and latest full times, and fall back to the stored partial
// texts only when no record has a full time. The range end is exclusive. An empty range prints its
// bounds, dropping zero seconds and a midnight time, so At(1, 9) prints "09:00" and At(10, 0)
// prints the date alone. One open end prints "from" or "before". Records without a full time are
// never inside a range.
INSTANTIATE_TEST_SUITE_P(
    Ranges, RangeTimeSpan,
    ::testing::Values(
        SpanCase{"Unbounded", kPasses, {}, "time span: 2019-06-01 10:00:00 -> 2019-06-04 10:00:00"},
        // The earliest and the latest inside, whatever the record order: record 5 is the
        // earliest.
        SpanCase{"BothEnds",
                 kPasses,
                 {At(1, 11), At(4, 10)},
                 "range: 2019-06-01 12:00:00 -> 2019-06-03 10:00:00"},
        // Live records, then an older capture opened on top of them.
        SpanCase{"UnboundedOlderCaptureAfterLiveRecords",
                 {"2019-06-02 05:29:26", "2019-06-02 05:31:40", "2019-06-02 05:25:57",
                  "2019-06-02 05:27:12"},
                 {},
                 "time span: 2019-06-02 05:25:57 -> 2019-06-02 05:31:40"},
        SpanCase{"UnboundedRecordsWithoutATimeFirstAndLast",
                 {"", "2019-06-02 05:29:26", "2019-06-01 23:59:59", "2019-06-01 12:00"},
                 {},
                 "time span: 2019-06-01 23:59:59 -> 2019-06-02 05:29:26"},
        SpanCase{"UnboundedNoRecordWithAFullTime",
                 {"2019-06-01 12:00", "", "2019-06-01"},
                 {},
                 "time span: 2019-06-01 12:00 -> 2019-06-01"},
        SpanCase{"RangeOverAnOlderCaptureAfterLiveRecords",
                 {"2019-06-02 05:29:26", "2019-06-02 05:31:40", "2019-06-02 05:25:57",
                  "2019-06-02 05:27:12", "2019-06-02 05:40:00"},
                 {At(2, 5, 20), At(2, 5, 35)},
                 "range: 2019-06-02 05:25:57 -> 2019-06-02 05:31:40"},
        SpanCase{"FromOnly",
                 kPasses,
                 {At(3, 10), std::nullopt},
                 "range: 2019-06-03 10:00:00 -> 2019-06-04 10:00:00"},
        SpanCase{"ToIsExclusive",
                 kPasses,
                 {std::nullopt, At(2, 10)},
                 "range: 2019-06-01 10:00:00 -> 2019-06-01 12:00:00"},
        SpanCase{"NothingInsideWithDates",
                 kPasses,
                 {At(10, 0), At(11, 0)},
                 "range empty: 2019-06-10 -> 2019-06-11"},
        SpanCase{"NothingInsideWithTimes",
                 kPasses,
                 {At(1, 10, 30), At(1, 11, 59)},
                 "range empty: 2019-06-01 10:30 -> 2019-06-01 11:59"},
        SpanCase{"NothingFromATimeWithSeconds",
                 kPasses,
                 {At(5, 0, 1) + 15s, std::nullopt},
                 "range empty: from 2019-06-05 00:01:15"},
        SpanCase{"NothingBefore",
                 kPasses,
                 {std::nullopt, At(1, 9)},
                 "range empty: before 2019-06-01 09:00"},
        SpanCase{"RecordsWithoutAFullTimeAreNeverInside",
                 {"", "2019-06-01 10:00"},
                 {std::nullopt, At(9, 0)},
                 "range empty: before 2019-06-09"}),
    [](const ::testing::TestParamInfo<SpanCase>& info) { return info.param.name; });

// --- Status texts are UTF-8 --------------------------------------------------------------------

struct Utf8Case {
    // The input bytes.
    std::string windows1252;
    // The UTF-8 bytes they must become.
    std::string utf8;
};

class Windows1252Text : public ::testing::TestWithParam<Utf8Case> {};

// The conversion maps input bytes one by one to UTF-8.
TEST_P(Windows1252Text, BecomesUtf8) {
    EXPECT_EQ(Utf8FromWindows1252(GetParam().windows1252), GetParam().utf8);
}

// ASCII passes through unchanged, while high bytes become two- or three-byte sequences. The first
// non-ASCII literal is split so that "C" is not read as part of the preceding hex escape.
INSTANTIATE_TEST_SUITE_P(Bytes, Windows1252Text,
                         ::testing::Values(Utf8Case{"mA", "mA"},
                                           Utf8Case{"\xB0"
                                                    "C",
                                                    "\xC2\xB0"
                                                    "C"},
                                           Utf8Case{"\x80\x9F\xFF", "\xE2\x82\xAC\xC5\xB8\xC3\xBF"},
                                           Utf8Case{"\x81", "\xC2\x81"}));

}  // namespace
}  // namespace okris
