// Channel selection and record browsing over the display state.
#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "capture_test_support.h"
#include "core/scripted_keys.h"
#include "model/beacon_builder.h"
#include "model/record_browser.h"
#include "model/session.h"

namespace okris {
namespace {

using test_support::ScriptedKeys;

// Fixture giving each test its own Session with the channel catalogue set up, and a ScriptedKeys
// source. Its key replies come from `script` and every key it is asked about is logged in
// `queries`.
class RecordBrowserTest : public ::testing::Test {
  protected:
    // Runs before each test so that every channel's controls exist in session.display.channels.
    // The tests index that container by channel number directly.
    void SetUp() override { InitChannelCatalogue(session.display); }

    // Record n decodes to about n + 0.01 in every 16- and 32-bit channel (channel 5 shows
    // "n.01"), to n in every 8-bit one, and has capture time "t<n>".
    void AddRecords(int count) {
        // Numbering continues from the store's current count, so calls add up. AddRecords(4)
        // followed by AddRecords(3) gives records 1 to 7 with times "t1" to "t7", which
        // FinishFileLoad's test depends on.
        for (int k = 0; k < count; ++k) {
            const auto n = session.store.RecordCount() + 1;
            BeaconContent content;
            // 8-bit channels get n itself as the raw value. Every other width gets RawFieldFor's
            // encoding of n + 0.01.
            for (ChannelIndex i = 0; i < kChannelCount; ++i)
                content.raw[static_cast<std::size_t>(i)] =
                    ChannelAt(i).field.width == FieldWidth::UInt8
                        ? n
                        : RawFieldFor(i, static_cast<double>(n) + 0.01);
            // The capture time "t<n>" lets the tests see which record is on show by reading
            // reception_time.
            AppendRecord(session.store, "t" + std::to_string(n), content);
        }
    }
    const ChannelControls& Channel(ChannelIndex i) const {
        return session.display.channels[static_cast<std::size_t>(i)];
    }
    // Counts the channels flagged selected. Tests use it to check that a selection leaves exactly
    // one channel selected.
    int SelectedCount() const {
        int n = 0;
        for (const auto& c : session.display.channels) n += c.selected ? 1 : 0;
        return n;
    }

    // A fresh session per test, so records, selection and chart revision never carry over between
    // tests.
    Session session;
    ScriptedKeys keys;
};

// One caption case: the channel to select and the chart caption that selecting it should produce.
struct CaptionCase {
    ChannelIndex channel;
    std::string frame_caption;
};

class FrameCaptionTest : public RecordBrowserTest,
                         public ::testing::WithParamInterface<CaptionCase> {};

// SelectChannel must both set the caption and record the channel in workspace.SelectedChannel.
TEST_P(FrameCaptionTest, NamesChannelWithUnitInParentheses) {
    SelectChannel(session, GetParam().channel, keys);
    EXPECT_EQ(session.display.chart_caption, GetParam().frame_caption);
    EXPECT_EQ(session.workspace.SelectedChannel, GetParam().channel);
}

// Covers captions with a unit in parentheses (channels 5, 12 and 100) and captions without one
// (channels 40 and 30).
INSTANTIATE_TEST_SUITE_P(Channels, FrameCaptionTest,
                         ::testing::Values(CaptionCase{5, "Battery 1 Volt (V)"},
                                           CaptionCase{40, "Cmd received"},
                                           CaptionCase{12,
                                                       "Batt 1 Temp (\xB0"
                                                       "C)"},
                                           CaptionCase{30, "ACB MRM X"},
                                           CaptionCase{100,
                                                       "SP -Z Temp (\xB0"
                                                       "C)"}));

// Before any click every value box is Initial. After clicking 5 then 70, only 70 is Selected and
// flagged selected. Every other channel, 5 included, becomes NotSelected rather than returning to
// Initial.
TEST_F(RecordBrowserTest, SelectionHighlightsOnlyTheLastChannel) {
    for (const auto& c : session.display.channels) ASSERT_EQ(c.colour, ValueBoxColour::Initial);
    ClickChannelOption(session, 5, keys);
    ClickChannelOption(session, 70, keys);
    for (ChannelIndex i = 0; i < kChannelCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Channel(i).colour,
                  i == 70 ? ValueBoxColour::Selected : ValueBoxColour::NotSelected);
        EXPECT_EQ(Channel(i).selected, i == 70);
    }
}

// The position is set directly to 3 rather than scrolled there. Selecting a channel then rebuilds
// the counter as "#3 / 120" and widens the scroll range to the 120 records.
TEST_F(RecordBrowserTest, SelectionRefreshesIndicatorAndScrollRange) {
    AddRecords(120);
    session.display.record_position = 3;
    SelectChannel(session, 70, keys);
    EXPECT_EQ(session.display.record_counter, "#3 / 120");
    EXPECT_EQ(session.display.last_record_position, 120);
}

// An empty store still keeps the range at 1..1, so a scroll to 5 is clamped to 1.
TEST_F(RecordBrowserTest, NoRecordsHoldTheScrollRangeAtOne) {
    EXPECT_EQ(session.display.first_record_position, 1);
    EXPECT_EQ(session.display.last_record_position, 1);
    ScrollTo(session, 5);
    EXPECT_EQ(session.display.record_position, 1);
}

// The store's count text stays empty until the first record, so the counter reads "#1 / " with
// nothing after the slash.
TEST_F(RecordBrowserTest, SelectionBeforeAnyRecordHoldsRangeAtOne) {
    SelectChannel(session, 5, keys);
    EXPECT_EQ(session.display.record_counter, "#1 / ");
    EXPECT_EQ(session.display.first_record_position, 1);
    EXPECT_EQ(session.display.last_record_position, 1);
    EXPECT_EQ(session.display.record_position, 1);
}

// The record shown depends only on the scroll position, whatever channel is selected. Channel 5 (a
// 16- or 32-bit field) reads "4.01", while channel 40 (8-bit) reads "4", as AddRecords produces
// them.
TEST_F(RecordBrowserTest, ScrollShowsRecordAndRefreshesIndicatorForEveryChannel) {
    AddRecords(120);
    for (ChannelIndex channel : {0, 50, 51, 60, 100}) {
        SCOPED_TRACE(channel);
        SelectChannel(session, channel, keys);
        ScrollTo(session, 3);
        ScrollTo(session, 4);
        EXPECT_EQ(session.display.record_counter, "#4 / 120");
        EXPECT_EQ(Channel(5).value, "4.01");
        EXPECT_EQ(Channel(40).value, "4");
        EXPECT_EQ(session.display.reception_time, "t4");
    }
}

// Positions past either end are clamped: 50 becomes 10, the last record, and -4 becomes 1.
TEST_F(RecordBrowserTest, ScrollIsClampedToTheRecords) {
    AddRecords(10);
    SelectChannel(session, 5, keys);
    ScrollTo(session, 50);
    EXPECT_EQ(session.display.record_position, 10);
    EXPECT_EQ(session.display.record_counter, "#10 / 10");
    ScrollTo(session, -4);
    EXPECT_EQ(session.display.record_position, 1);
}

// 40000 is beyond 32767, the largest signed 16-bit value. The range, the position and the record
// shown must all still hold there, so record 39999 reads "t39999".
TEST_F(RecordBrowserTest, ScrollRangeFollowsMoreThan32767Records) {
    AddRecords(40000);
    SelectChannel(session, 5, keys);
    EXPECT_EQ(session.display.last_record_position, 40000);
    ScrollTo(session, 39999);
    EXPECT_EQ(session.display.record_counter, "#39999 / 40000");
    EXPECT_EQ(session.display.reception_time, "t39999");
}

// After Clear the count text is "0" rather than empty. Reselecting therefore pulls the position
// back from 50 to 1 and the counter reads "#1 / 0".
TEST_F(RecordBrowserTest, IndicatorNamesThePositionTheScrollBarIsHeldAt) {
    AddRecords(60);
    SelectChannel(session, 5, keys);
    ScrollTo(session, 50);
    session.store.Clear();  // an import starts the store afresh
    SelectChannel(session, 5, keys);
    EXPECT_EQ(session.display.record_position, 1);
    EXPECT_EQ(session.display.record_counter, "#1 / 0");
}

// Each display form is checked with ',' replacing the point. Channel 30 shows a plain integer
// "-7", channel 91 two decimals "-7,00", and channel 5 rounds 3.14159 to "3,14". Channel 58 shows
// 4294967295, the largest unsigned 32-bit value, with no sign or decimals.
TEST_F(RecordBrowserTest, DisplayFormsAndDecimalSeparator) {
    AppendRecord(session.store, "",
                 test_support::WithRaw(
                     {{30, -7}, {91, -7}, {5, RawFieldFor(5, 3.14159)}, {58, 4294967295}}));
    session.decimal_separator = ',';
    ShowRecord(session, 1);
    EXPECT_EQ(Channel(30).value, "-7");
    EXPECT_EQ(Channel(91).value, "-7,00");
    EXPECT_EQ(Channel(5).value, "3,14");
    EXPECT_EQ(Channel(58).value, "4294967295");
}

// Each of the four onboard BCD times goes to its own caption after a fixed prefix, written as
// "YYYY-MM-DD hh:mm:ss". The capture time string is shown as given.
TEST_F(RecordBrowserTest, TimestampLabels) {
    BeaconContent content;
    content.pwr_time1 = ToBcd(18, 9, 26, 20, 22, 48);
    content.pwr_time2 = ToBcd(18, 9, 26, 20, 22, 50);
    content.acb_time1 = ToBcd(18, 9, 26, 20, 22, 52);
    content.acb_time2 = ToBcd(18, 9, 26, 20, 22, 54);
    AppendRecord(session.store, "2018-09-26 20:23:00", content);
    ShowRecord(session, 1);
    EXPECT_EQ(session.display.reception_time, "2018-09-26 20:23:00");
    EXPECT_EQ(session.display.pwr1_time_caption, "HSKP PWR 1 Timestamp: 2018-09-26 20:22:48");
    EXPECT_EQ(session.display.pwr2_time_caption, "HSKP PWR 2 Timestamp: 2018-09-26 20:22:50");
    EXPECT_EQ(session.display.acb1_time_caption, "ACB PC Data 1 Timestamp: 2018-09-26 20:22:52");
    EXPECT_EQ(session.display.acb2_time_caption, "ACB PC Data 2 Timestamp: 2018-09-26 20:22:54");
}

// Only 2 records exist, so record 7 was never appended. Showing it still replaces record 1's
// values with zeros in each display form and blanks the times, leaving only the caption prefixes.
TEST_F(RecordBrowserTest, SlotNeverDecodedShowsAnEmptyRecord) {
    AddRecords(2);
    ShowRecord(session, 1);
    ShowRecord(session, 7);
    EXPECT_EQ(Channel(5).value, "0.00");
    EXPECT_EQ(Channel(30).value, "0");
    EXPECT_EQ(Channel(91).value, "0.00");
    EXPECT_EQ(session.display.reception_time, "");
    EXPECT_EQ(session.display.pwr1_time_caption, "HSKP PWR 1 Timestamp: ");
    EXPECT_EQ(session.display.acb2_time_caption, "ACB PC Data 2 Timestamp: ");
}

// A position of 0 is ignored, so record 2's value and time stay on show.
TEST_F(RecordBrowserTest, RecordNumberBelowOneChangesNothing) {
    AddRecords(2);
    ShowRecord(session, 2);
    ShowRecord(session, 0);
    EXPECT_EQ(Channel(5).value, "2.01");
    EXPECT_EQ(session.display.reception_time, "t2");
}

// The chart revision acts as a redraw counter here. Showing a record must keep the colour, the
// selected flag and the revision left by the earlier click.
TEST_F(RecordBrowserTest, ShowRecordChangesNoColourSelectionOrChart) {
    AddRecords(3);
    ClickChannelOption(session, 7, keys);
    const auto revision = session.display.chart.revision;
    ShowRecord(session, 3);
    EXPECT_EQ(Channel(7).colour, ValueBoxColour::Selected);
    EXPECT_TRUE(Channel(7).selected);
    EXPECT_EQ(session.display.chart.revision, revision);
}

// One key-state case: the channel selected, the single scripted reply for Shift and for the right
// button, and whether the chart revision must change.
struct KeyCase {
    std::string name;
    ChannelIndex channel;
    std::int16_t shift;
    std::int16_t right;
    bool chart_redrawn;
};

class KeyStateTest : public RecordBrowserTest, public ::testing::WithParamInterface<KeyCase> {};

// Only a fresh press that is still down (-32767) switches to the X/Y/Z chart; a channel outside
// the magnetometer triples then leaves the chart alone, but caption, colours and indicator move.
TEST_P(KeyStateTest, ChartFollowsKeyState) {
    const KeyCase& c = GetParam();
    AddRecords(5);
    // One-element scripts, since each key is queried once per selection.
    keys.script[ChartKey::Shift] = {c.shift};
    keys.script[ChartKey::RightButton] = {c.right};
    const auto revision = session.display.chart.revision;
    SelectChannel(session, c.channel, keys);
    EXPECT_EQ(session.display.chart.revision != revision, c.chart_redrawn);
    EXPECT_EQ(Channel(c.channel).colour, ValueBoxColour::Selected);
    EXPECT_EQ(session.display.record_counter, "#1 / 5");
    EXPECT_FALSE(session.display.chart_caption.empty());
    // Both keys every time, Shift first: each query clears that key's "pressed since" bit.
    EXPECT_EQ(keys.queries, (std::vector{ChartKey::Shift, ChartKey::RightButton}));
}

// Only -32767 counts as a fresh press. -32768 (held, not fresh), 1 (already released) and 0 all
// redraw the chart for any channel. With a fresh press, channels 34, 91 and 96 redraw, while 97
// and 5 leave the revision as it was.
INSTANTIATE_TEST_SUITE_P(
    Keys, KeyStateTest,
    ::testing::Values(KeyCase{"ShiftFreshOnTriple", 34, -32767, 0, true},
                      KeyCase{"RightFreshOnTriple", 91, 0, -32767, true},
                      KeyCase{"BothFresh", 96, -32767, -32767, true},
                      KeyCase{"ShiftFreshOutsideTriples", 97, -32767, 0, false},
                      KeyCase{"RightFreshOutsideTriples", 5, 0, -32767, false},
                      KeyCase{"ShiftHeldNotFresh", 30, -32768, 0, true},
                      KeyCase{"PressAlreadyReleased", 97, 1, 1, true},
                      KeyCase{"NoKeys", 97, 0, 0, true}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return info.param.name; });

// Clicking the option that is already selected still runs the whole selection again: both keys are
// queried and the revision rises.
TEST_F(RecordBrowserTest, ClickOnSelectedButtonRunsSelectionAgain) {
    ClickChannelOption(session, 34, keys);
    const auto revision = session.display.chart.revision;
    keys.queries.clear();
    ClickChannelOption(session, 34, keys);
    EXPECT_EQ(keys.queries.size(), 2u);
    EXPECT_GT(session.display.chart.revision, revision);
}

// SetChannelOptionOn runs the selection only when the button was off. The second call finds it on
// and queries no key at all.
TEST_F(RecordBrowserTest, SelectingByCodeRunsOnlyWhenButtonWasOff) {
    SetChannelOptionOn(session, 8, keys);
    EXPECT_TRUE(Channel(8).selected);
    EXPECT_EQ(session.display.chart_caption, "Reg SA Volt 3 (V)");
    keys.queries.clear();
    SetChannelOptionOn(session, 8, keys);
    EXPECT_TRUE(keys.queries.empty());
}

// `queries` is not cleared after the click, so its two entries are the click's own and the toggle
// adds none.
TEST_F(RecordBrowserTest, CheckBoxRedrawsTheSelectedChannel) {
    AddRecords(3);
    ClickChannelOption(session, 12, keys);
    const auto revision = session.display.chart.revision;
    keys.script[ChartKey::Shift] = {-32767};  // the check box never looks at the keys
    ToggleChartStyle(session, false);
    EXPECT_FALSE(session.display.chart_as_bars);
    EXPECT_GT(session.display.chart.revision, revision);
    EXPECT_EQ(keys.queries.size(), 2u);
}

// Starts with channel 70 selected and the bar on 2 of 4. Then three more records arrive as the
// next file.
TEST_F(RecordBrowserTest, FinishFileLoadSelectsChannel5AndShowsRecordUnderScrollBar) {
    AddRecords(4);
    ClickChannelOption(session, 70, keys);
    ScrollTo(session, 2);
    AddRecords(3);  // the next file
    keys.queries.clear();
    FinishFileLoad(session, keys);
    EXPECT_EQ(session.workspace.SelectedChannel, 5);
    EXPECT_EQ(SelectedCount(), 1);
    EXPECT_TRUE(Channel(5).selected);
    EXPECT_EQ(Channel(5).colour, ValueBoxColour::Selected);
    EXPECT_EQ(Channel(70).colour, ValueBoxColour::NotSelected);
    // The button was off, so selecting it by code ran the handler a second time.
    EXPECT_EQ(keys.queries.size(), 4u);
    // The bar stays at 2 from before the load, now out of 7, and record 2's value is on show.
    EXPECT_EQ(session.display.record_counter, "#2 / 7");
    EXPECT_EQ(session.display.last_record_position, 7);
    EXPECT_EQ(Channel(5).value, "2.01");

    // Now channel 5's button is already on, so only the load's own selection runs, with its two
    // queries.
    keys.queries.clear();
    FinishFileLoad(session, keys);
    EXPECT_EQ(keys.queries.size(), 2u) << "button already on: one selection only";
}

// Live records arriving: which channel the chart shows and where the scroll bar goes.
struct ArrivalCase {
    std::string name;
    ChannelIndex clicked;  // -1: no option button clicked before
    int before;            // records shown before
    int position;          // where the user had the scroll bar
    int arriving;
    // The channel expected on the chart and selected afterwards.
    ChannelIndex charted;
    // The scroll position expected after the arrival.
    int position_after;
};

// gtest prints a parameter through this overload, so failure output names the case instead of
// dumping the struct's bytes.
void PrintTo(const ArrivalCase& c, std::ostream* os) {
    *os << c.name;
}

class LiveArrivalTest : public RecordBrowserTest,
                        public ::testing::WithParamInterface<ArrivalCase> {};

TEST_P(LiveArrivalTest, ChartsTheSelectedOrFirstChannelAndFollowsFromTheLastRecord) {
    const ArrivalCase& c = GetParam();
    AddRecords(c.before);
    if (c.clicked >= 0) ClickChannelOption(session, c.clicked, keys);
    ScrollTo(session, c.position);
    AddRecords(c.arriving);

    // Passed the number of records from before the arrival, not the new total.
    ShowArrivedRecords(session, c.before);

    const int count = c.before + c.arriving;
    EXPECT_EQ(session.workspace.SelectedChannel, c.charted);
    EXPECT_EQ(SelectedCount(), 1);
    EXPECT_TRUE(Channel(c.charted).selected);
    EXPECT_EQ(Channel(c.charted).colour, ValueBoxColour::Selected);
    EXPECT_EQ(session.display.chart.kind, ChartKind::SingleChannel);
    EXPECT_EQ(session.display.chart.series[0].channel, c.charted);
    EXPECT_EQ(session.display.chart.row_count, count);
    EXPECT_EQ(session.display.record_position, c.position_after);
    EXPECT_EQ(session.display.record_counter,
              "#" + std::to_string(c.position_after) + " / " + std::to_string(count));
    // Channel 5 reading position_after + ".01" confirms that the record under the scroll bar is
    // the one displayed.
    EXPECT_EQ(Channel(5).value, std::to_string(c.position_after) + ".01");
}

// A bar on the last record follows the arrivals: 4 of 4 plus 2 gives 6. A bar held back stays
// where it is: 2 of 4 plus 3 stays at 2 of 7. With no records, position 1 counts as last, so 3
// arriving moves it to 3. Channel 5 is charted unless another channel was clicked.
INSTANTIATE_TEST_SUITE_P(
    Arrivals, LiveArrivalTest,
    ::testing::Values(ArrivalCase{"FirstBeaconOfAFreshStart", -1, 0, 1, 1, 5, 1},
                      ArrivalCase{"FirstBeaconsInABurst", -1, 0, 1, 3, 5, 3},
                      ArrivalCase{"ChannelClickedBeforeAnyRecord", 70, 0, 1, 2, 70, 2},
                      ArrivalCase{"ChannelClickedOnTheLastRecord", 70, 4, 4, 2, 70, 6},
                      ArrivalCase{"UserLooksBack", 70, 4, 2, 3, 70, 2}),
    [](const ::testing::TestParamInfo<ArrivalCase>& info) { return info.param.name; });

}  // namespace
}  // namespace okris
