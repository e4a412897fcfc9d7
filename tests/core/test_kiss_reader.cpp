// KISS capture reading: framing, unstuffing, reception-time frames, the beacon length test, real
// captures, and the "Open Kiss File" command around them.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "capture_test_support.h"
#include "model/display_state.h"
#include "readers/kiss_reader.h"
#include "readers/open_commands.h"

namespace okris {
namespace {

using namespace test_support;
using Bytes = std::vector<std::uint8_t>;

// ---- framing and unstuffing -------------------------------------------------------------------

struct SplitCase {
    const char* name;
    Bytes input;
    std::vector<Bytes> frames;
};

class KissSplitTest : public testing::TestWithParam<SplitCase> {};

TEST_P(KissSplitTest, GivesTheseFrames) {
    EXPECT_EQ(SplitKissFrames(GetParam().input), GetParam().frames);
}

INSTANTIATE_TEST_SUITE_P(
    Framing, KissSplitTest,
    testing::Values(
        SplitCase{"Delimited", {0xC0, 0x00, 0xA1, 0xA2, 0xC0}, {{0x00, 0xA1, 0xA2}}},
        SplitCase{"NoLeadingFend", {0x00, 0xA1, 0xA2, 0xC0}, {{0x00, 0xA1, 0xA2}}},
        SplitCase{"NoClosingFend", {0xC0, 0x00, 0xA1, 0xA2}, {}},
        SplitCase{"NoFendAtAll", {0x00, 0xA1, 0xA2}, {}}, SplitCase{"EmptyInput", {}, {}},
        SplitCase{"TwoFends", {0xC0, 0xC0}, {}},
        SplitCase{"SharedFend", {0xC0, 0x01, 0xC0, 0x02, 0xC0}, {{0x01}, {0x02}}},
        SplitCase{"FendRuns", {0xC0, 0xC0, 0xC0, 0x01, 0xC0, 0xC0, 0x02, 0xC0}, {{0x01}, {0x02}}},
        SplitCase{"BytesBetweenFrames",
                  {0xC0, 0x01, 0xC0, 0x99, 0x88, 0xC0, 0x02, 0xC0},
                  {{0x01}, {0x99, 0x88}, {0x02}}},
        SplitCase{"TrailingBytesDropped", {0x01, 0xC0, 0x02, 0x03}, {{0x01}}}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Unstuffing, KissSplitTest,
    testing::Values(
        SplitCase{"EscapedFend", {0xC0, 0xDB, 0xDC, 0xC0}, {{0xC0}}},
        SplitCase{"EscapedFesc", {0xC0, 0xDB, 0xDD, 0xC0}, {{0xDB}}},
        SplitCase{"OnePassNotTwo", {0xC0, 0xDB, 0xDD, 0xDC, 0xC0}, {{0xDB, 0xDC}}},
        SplitCase{"EscapedFescThenTfesc", {0xC0, 0xDB, 0xDD, 0xDD, 0xC0}, {{0xDB, 0xDD}}},
        SplitCase{"FescBeforeEscape", {0xC0, 0xDB, 0xDB, 0xDC, 0xC0}, {{0xDB, 0xC0}}},
        SplitCase{"FescRun", {0xC0, 0xDB, 0xDB, 0xDB, 0xDD, 0xC0}, {{0xDB, 0xDB, 0xDB}}},
        SplitCase{"FescOtherByteCopied", {0xC0, 0xDB, 0x41, 0xC0}, {{0xDB, 0x41}}},
        SplitCase{"FescAtEndKept", {0xC0, 0x01, 0xDB, 0xC0}, {{0x01, 0xDB}}},
        SplitCase{"LoneFescIsAFrame", {0xC0, 0xDB, 0xC0}, {{0xDB}}},
        SplitCase{"EscapesInOneFrame",
                  {0xC0, 0x01, 0xDB, 0xDD, 0x02, 0xDB, 0xDC, 0x03, 0xC0},
                  {{0x01, 0xDB, 0x02, 0xC0, 0x03}}},
        // The layout of a station's own record saved as .kss: the bytes before the only FEND.
        SplitCase{"StationRecordPrefix",
                  {0xDB, 0xBD, 0x32, 0xC0, 0x4F, 0x4E, 0x00},
                  {{0xDB, 0xBD, 0x32}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(KissSplit, StuffedFramesOfEveryByteValueComeBackWhole) {
    std::vector<Bytes> frames;
    Bytes all(1000);
    for (std::size_t k = 0; k < all.size(); ++k) all[k] = static_cast<std::uint8_t>(k * 7);
    frames.push_back(all);
    frames.push_back({0x00, 0xC0, 0xDB, 0xC0, 0xDB});
    // The stuffing grows past the first scratch capacity; the frames must survive it.
    EXPECT_EQ(SplitKissFrames(Kiss(frames)), frames);
}

// The reading rules byte by byte, as plainly as they can be written.
std::vector<Bytes> FramesByTheRules(const Bytes& input) {
    std::vector<Bytes> frames;
    Bytes piece;
    for (std::uint8_t b : input) {
        if (b != 0xC0) {
            piece.push_back(b);
            continue;
        }
        Bytes frame;
        for (std::size_t i = 0; i < piece.size(); ++i) {
            if (piece[i] == 0xDB && i + 1 < piece.size() && piece[i + 1] == 0xDC) {
                frame.push_back(0xC0);
                ++i;
            } else if (piece[i] == 0xDB && i + 1 < piece.size() && piece[i + 1] == 0xDD) {
                frame.push_back(0xDB);
                ++i;
            } else {
                frame.push_back(piece[i]);
            }
        }
        if (!frame.empty()) frames.push_back(frame);
        piece.clear();
    }
    return frames;
}

TEST(KissSplit, AgreesWithTheRulesOnRandomCaptures) {
    // Mostly plain bytes with FEND, FESC, TFEND and TFESC at every alignment, so whole runs and
    // special bytes meet in every position of an eight-byte word.
    std::mt19937 random(11);
    constexpr std::uint8_t kSpecial[] = {0xC0, 0xDB, 0xDC, 0xDD};
    for (int round = 0; round < 300; ++round) {
        Bytes input(random() % 400);
        for (auto& b : input)
            b = random() % 6 == 0 ? kSpecial[random() % 4] : static_cast<std::uint8_t>(random());
        ASSERT_EQ(SplitKissFrames(input), FramesByTheRules(input)) << "round " << round;
    }
}

// ---- frames in the workspace ------------------------------------------------------------------

class KissFrameTest : public testing::Test {
  protected:
    ReadSummary Read(const Bytes& capture) {
        ReadSummary summary;
        Bytes scratch;
        ReadKissBytes(session, capture, summary, scratch);
        return summary;
    }
    Session session;
};

TEST_F(KissFrameTest, ShortDataFrameFillsWorkspaceButIsNotDecoded) {
    const ReadSummary s = Read({0xC0, 0x00, 0xA1, 0xA2, 0xC0});
    EXPECT_EQ(session.workspace.FrameLength, 3);
    EXPECT_EQ(session.workspace.FrameHexText(), "00 A1 A2 ");
    EXPECT_EQ(session.store.RecordCount(), 0);
    EXPECT_EQ(s.frames, 1);
    EXPECT_EQ(s.beacons, 0);
}

struct LengthCase {
    const char* name;
    std::size_t length;
    std::uint8_t type_byte;
    bool decoded;
};

class BeaconLengthTest : public KissFrameTest, public testing::WithParamInterface<LengthCase> {};

TEST_P(BeaconLengthTest, DecodesDataFramesOf270BytesOrMore) {
    const LengthCase& c = GetParam();
    Read(Kiss({Beacon(7, c.length, "QT7KVA", c.type_byte)}));
    EXPECT_EQ(session.store.RecordCount(), c.decoded ? 1 : 0);
    EXPECT_EQ(session.workspace.FrameLength, static_cast<std::int64_t>(c.length));
}

INSTANTIATE_TEST_SUITE_P(Lengths, BeaconLengthTest,
                         testing::Values(LengthCase{"Length269", 269, 0, false},
                                         LengthCase{"Length270", 270, 0, true},
                                         LengthCase{"TypeByte16", 270, 16, true},
                                         LengthCase{"TimestampType300", 300, 9, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(KissFrameTest, LongTimestampFrameOnlySetsTheTime) {
    Bytes frame(300, '7');
    frame[0] = 9;
    Read(Kiss({frame}));
    EXPECT_EQ(session.workspace.CaptureTimeText, std::string(19, '7'));
    EXPECT_EQ(session.store.RecordCount(), 0);
}

TEST_F(KissFrameTest, FrameLongerThanTheCellsIsKeptWholeAndDecoded) {
    Bytes frame = Beacon(42, 600);
    for (std::size_t k = 264; k < frame.size(); ++k) frame[k] = static_cast<std::uint8_t>(k);
    Read(Kiss({frame}));
    const FrameWorkspace& ws = session.workspace;
    EXPECT_EQ(ws.FrameLength, 600);
    EXPECT_TRUE(std::equal(ws.FrameBuffer.begin(), ws.FrameBuffer.end(), frame.begin()));
    EXPECT_EQ(ws.FrameHexText().size(), 600u * 3);
    ASSERT_EQ(session.store.RecordCount(), 1);
    EXPECT_EQ(MarkerOf(session.store[1]), 42);
}

TEST_F(KissFrameTest, BeaconsTakeTheLatestReceptionTime) {
    Read(Kiss({TimeFrame("2018-09-26 20:22:48"), Beacon(1), TimeFrame("2018-09-26 20:23:50"),
               Beacon(2)}));
    ASSERT_EQ(session.store.RecordCount(), 2);
    EXPECT_EQ(session.store[1].CaptureTime.view(), "2018-09-26 20:22:48");
    EXPECT_EQ(session.store[2].CaptureTime.view(), "2018-09-26 20:23:50");
}

TEST_F(KissFrameTest, ReceptionTimeOutlivesTheCapture) {
    Read(Kiss({TimeFrame("2018-09-26 20:22:48")}));
    Read(Kiss({Beacon(1)}));
    EXPECT_EQ(session.store[1].CaptureTime.view(), "2018-09-26 20:22:48");
}

struct TimeCase {
    const char* name;
    Bytes payload;  // after the type byte
    std::string expected;
};

class CaptureTimeTest : public KissFrameTest, public testing::WithParamInterface<TimeCase> {};

TEST_P(CaptureTimeTest, TimestampFrameGivesThisText) {
    session.workspace.CaptureTimeText = "earlier";
    Bytes frame{9};
    frame.insert(frame.end(), GetParam().payload.begin(), GetParam().payload.end());
    Read(Kiss({frame}));
    EXPECT_EQ(session.workspace.CaptureTimeText, GetParam().expected);
}

Bytes Text(std::string_view s) {
    return Bytes(s.begin(), s.end());
}

INSTANTIATE_TEST_SUITE_P(
    Texts, CaptureTimeTest,
    testing::Values(TimeCase{"First19Of25", Text("2018-09-26 20:22:48.123456"),
                             "2018-09-26 20:22:48"},
                    TimeCase{"Short", Text("20:22"), "20:22"}, TimeCase{"TypeByteAlone", {}, ""},
                    // Eight printable bytes are text, not a binary count.
                    TimeCase{"EightPrintable", Text("20180926"), "20180926"},
                    TimeCase{"NineBytesWithControl",
                             {0, 0, 1, 0x87, 0xE0, 0x8C, 0xCA, 0xCD, 0},
                             std::string("\0\0\x01\x87\xE0\x8C\xCA\xCD\0", 9)}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Binary, CaptureTimeTest,
    testing::Values(
        // From a real capture of another decoder: 1683099536077 ms.
        TimeCase{
            "RealCapture", {0x00, 0x00, 0x01, 0x87, 0xE0, 0x8C, 0xCA, 0xCD}, "2023-05-03 07:38:56"},
        TimeCase{"Epoch", {0, 0, 0, 0, 0, 0, 0, 0}, "1970-01-01 00:00:00"},
        // 1709208000999 ms: a leap day, and milliseconds are dropped, not rounded.
        TimeCase{
            "LeapDay", {0x00, 0x00, 0x01, 0x8D, 0xF4, 0xBC, 0x59, 0xE7}, "2024-02-29 12:00:00"},
        // 253402300799999 ms, the last millisecond of year 9999, still fits the form...
        TimeCase{"LastOfYear9999",
                 {0x00, 0x00, 0xE6, 0x77, 0xD2, 0x1F, 0xDB, 0xFF},
                 "9999-12-31 23:59:59"},
        // ...one more does not, and the payload is read as text.
        TimeCase{"FirstOfYear10000",
                 {0x00, 0x00, 0xE6, 0x77, 0xD2, 0x1F, 0xDC, 0x00},
                 std::string("\0\0\xE6\x77\xD2\x1F\xDC\0", 8)},
        // A count past year 9999 has no place in the form and is read as text.
        TimeCase{"PastYear9999",
                 {0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00},
                 std::string("\x7F\xFF\xFF\xFF\xFF\xFF\xFF\0", 8)}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- files ------------------------------------------------------------------------------------

class KissFileTest : public testing::Test {
  protected:
    void SetUp() override { InitChannelCatalogue(session.display); }
    Session session;
    RecordingHost host{session};
    TempFolder folder;
};

TEST_F(KissFileTest, RecordsAccumulateOverFiles) {
    for (int k = 0; k < 12; ++k) session.store.Append();
    WriteFile(folder / "three.kss", Kiss({Beacon(1), Beacon(2), Bytes{0, 1, 2}, Beacon(3)}));
    const ReadSummary s = ReadKissFile(session, folder / "three.kss", host);
    EXPECT_TRUE(s.readable);
    EXPECT_EQ(s.frames, 4);
    EXPECT_EQ(s.beacons, 3);
    ASSERT_EQ(session.store.RecordCount(), 15);
    EXPECT_EQ(MarkerOf(session.store[13]), 1);
    EXPECT_EQ(MarkerOf(session.store[15]), 3);
}

TEST_F(KissFileTest, EndsOnChannel5AndTheRecordUnderTheScrollBar) {
    WriteFile(folder / "one.kss", Kiss({Beacon(9)}));
    ReadKissFile(session, folder / "one.kss", host);
    EXPECT_EQ(session.workspace.SelectedChannel, 5);
    EXPECT_TRUE(session.display.channels[5].selected);
    EXPECT_EQ(session.display.channels[40].value, "9");  // record 1 on display
    EXPECT_EQ(host.busy_calls, (std::vector<bool>{true, false}));
}

TEST_F(KissFileTest, UnreadableFileIsNamedAndTheDisplayStillRefreshes) {
    for (const std::string& path : {folder / "missing.kss", folder.path().string()}) {
        SCOPED_TRACE(path);
        session.workspace.SelectedChannel = 0;
        const ReadSummary s = ReadKissFile(session, path, host);
        EXPECT_FALSE(s.readable);
        EXPECT_FALSE(s.error.empty());
        EXPECT_NE(session.display.Text4.find(path), std::string::npos);
        EXPECT_EQ(session.display.Text4.find("has been"), std::string::npos);
        EXPECT_EQ(session.workspace.SelectedChannel, 5);
    }
}

// ---- real captures ----------------------------------------------------------------------------

struct CorpusCase {
    const char* file;
    std::int64_t frames, timestamp_frames, beacons;
};

class KissCorpusTest : public testing::TestWithParam<CorpusCase> {};

TEST_P(KissCorpusTest, ReadsWithTheListedFrameCounts) {
    Session session;
    UiHost host;
    const ReadSummary s =
        ReadKissFile(session, std::string(OKRIS_TEST_DATA_DIR "/corpus/") + GetParam().file, host);
    ASSERT_TRUE(s.readable) << s.error;
    EXPECT_EQ(s.frames, GetParam().frames);
    EXPECT_EQ(s.timestamp_frames, GetParam().timestamp_frames);
    EXPECT_EQ(s.beacons, GetParam().beacons);
}

INSTANTIATE_TEST_SUITE_P(
    RealCaptures, KissCorpusTest,
    testing::Values(CorpusCase{"kiss/qb01/tartu-17052017_0634.kss", 83, 0, 0},
                    CorpusCase{"kiss/qb01/tartu-22052017_2116.kss", 90, 0, 0},
                    CorpusCase{"kiss/qb01/tartu-21052017_2105.kss", 224, 0, 0},
                    CorpusCase{"kiss/qb01/japan-17052017_2134.kss", 16, 0, 0},
                    CorpusCase{"kiss/qb01/tartu-22052017_1508.kss", 1, 0, 0},
                    CorpusCase{"kiss/qb01/tartu-23052017_0337.kss", 0, 0, 0},
                    CorpusCase{"kiss/qb01/tartu-ES5TO_0_1495822181_536.kss", 1, 0, 0},
                    CorpusCase{"kiss/skcube/1498201375_OM3KAA__skCUBE.gsr", 1, 0, 0},
                    CorpusCase{"kiss/skcube/1498201384_OM3KAA__skCUBE.gsr", 1, 0, 0},
                    CorpusCase{"kiss/skcube/1498201654_OM3KAA__skCUBE.gsr", 1, 0, 0},
                    CorpusCase{"kiss/skcube/1498416044_OM3KAA__skCUBE.gsr", 1, 0, 0},
                    CorpusCase{"kiss/skcube/1498417737_OM3KAA__skCUBE.gsr", 1, 0, 0},
                    CorpusCase{"kiss/skcube/1498633767_OM3KAA__skCUBE.gsr", 1, 0, 0}));

Bytes CorpusBytes(const char* file) {
    const std::string bytes = ReadFile(std::string(OKRIS_TEST_DATA_DIR "/corpus/") + file);
    return Bytes(bytes.begin(), bytes.end());
}

std::map<std::size_t, int> LengthHistogram(const std::vector<Bytes>& frames) {
    std::map<std::size_t, int> lengths;
    for (const Bytes& f : frames) ++lengths[f.size()];
    return lengths;
}

TEST(KissCorpus, FrameLengthsFollowOurUnstuffingRules) {
    // Every beacon of this pass escapes a C0 of its header; lengths count the type byte.
    EXPECT_EQ(LengthHistogram(SplitKissFrames(CorpusBytes("kiss/qb01/tartu-17052017_0634.kss"))),
              (std::map<std::size_t, int>{{7, 1}, {10, 1}, {82, 81}}));
    // Its 42 FESC bytes before other bytes are copied, so lengths differ from readers that drop
    // them.
    const auto hostile =
        LengthHistogram(SplitKissFrames(CorpusBytes("kiss/qb01/tartu-21052017_2105.kss")));
    EXPECT_EQ(hostile.at(33), 112);
    EXPECT_EQ(hostile.at(54), 26);
    EXPECT_EQ(hostile.at(119), 15);

    const auto record = SplitKissFrames(CorpusBytes("kiss/qb01/tartu-ES5TO_0_1495822181_536.kss"));
    ASSERT_EQ(record.size(), 1u);
    EXPECT_EQ(record[0].size(), 26u);
    EXPECT_EQ(record[0][0], 0xDB);
    EXPECT_EQ(record[0][1], 0xBD);

    // DB DD in a real beacon stands for one DB (a decoder once turned it into DD).
    const auto escaped = SplitKissFrames(CorpusBytes("kiss/skcube/1498201654_OM3KAA__skCUBE.gsr"));
    ASSERT_EQ(escaped.size(), 1u);
    EXPECT_EQ(escaped[0].size(), 264u);
    EXPECT_EQ(std::count(escaped[0].begin(), escaped[0].end(), 0xDB), 1);
}

// ---- the "Open Kiss File" command -------------------------------------------------------------

class OpenKissFilesTest : public KissFileTest {
  protected:
    DialogResult Choose(const std::vector<std::string>& names) {
        std::vector<std::string> paths;
        for (const std::string& n : names) paths.push_back(folder / n);
        return DialogResultFromPaths(paths);
    }
};

TEST_F(OpenKissFilesTest, ReadsTheChosenFilesInListOrderAndShowsEachPathFirst) {
    WriteFile(folder / "b.kss", Kiss({Beacon(2)}));
    WriteFile(folder / "A.kss", Kiss({Beacon(1)}));
    const CommandSummary s = OpenKissFiles(session, Choose({"b.kss", "A.kss"}), host);
    EXPECT_EQ(s.files.size(), 2u);
    ASSERT_EQ(host.pauses.size(), 2u);
    EXPECT_EQ(host.pauses[0].Text4, folder / "A.kss");
    EXPECT_EQ(host.pauses[0].RecordCount, 0);
    EXPECT_EQ(host.pauses[1].Text4, folder / "b.kss");
    EXPECT_EQ(host.pauses[1].RecordCount, 1);
    EXPECT_EQ(session.workspace.InputPath, folder / "b.kss");
    ASSERT_EQ(session.store.RecordCount(), 2);
    EXPECT_EQ(MarkerOf(session.store[1]), 1);
    EXPECT_EQ(MarkerOf(session.store[2]), 2);
}

TEST_F(OpenKissFilesTest, CancelChangesNothing) {
    WriteFile(folder / "a.kss", Kiss({Beacon(1), Beacon(2)}));
    OpenKissFiles(session, Choose({"a.kss"}), host);
    session.display.channels[3].value = "on display";
    session.display.channels[3].caption = "renamed";
    const std::string status = session.display.Text4;

    const CommandSummary s = OpenKissFiles(session, DialogResult{}, host);

    // Re-reading the previous selection would have doubled its records.
    EXPECT_TRUE(s.files.empty());
    EXPECT_EQ(session.store.RecordCount(), 2);
    EXPECT_EQ(session.display.channels[3].value, "on display");
    EXPECT_EQ(session.display.channels[3].caption, "renamed");
    EXPECT_EQ(session.display.List3, std::vector<std::string>{folder / "a.kss"});
    EXPECT_EQ(session.display.Text4, status);
}

TEST_F(OpenKissFilesTest, CancelBeforeAnySelectionReadsNothing) {
    OpenKissFiles(session, DialogResult{}, host);
    EXPECT_EQ(session.store.RecordCount(), 0);
    EXPECT_TRUE(host.pauses.empty());
    EXPECT_TRUE(session.workspace.InputPath.empty());
}

TEST_F(OpenKissFilesTest, TooManyNamesShowsTheMessageAndReadsNothing) {
    WriteFile(folder / "a.kss", Kiss({Beacon(1)}));
    OpenKissFiles(session, Choose({"a.kss"}), host);
    const CommandSummary s =
        OpenKissFiles(session, DialogResult{DialogResult::Kind::TooManyNames, {}}, host);
    EXPECT_TRUE(s.files.empty());
    EXPECT_EQ(host.too_many_messages, 1);
    EXPECT_EQ(session.store.RecordCount(), 1);
    EXPECT_EQ(session.display.List3, std::vector<std::string>{folder / "a.kss"});
}

TEST_F(OpenKissFilesTest, UnreadableFileIsReportedAndTheOthersAreRead) {
    WriteFile(folder / "a.kss", Kiss({Beacon(1)}));
    WriteFile(folder / "c.kss", Kiss({Beacon(3)}));
    const CommandSummary s = OpenKissFiles(session, Choose({"a.kss", "b.kss", "c.kss"}), host);
    EXPECT_EQ(s.UnreadableFiles(), 1);
    EXPECT_EQ(s.Beacons(), 2);
    EXPECT_EQ(session.store.RecordCount(), 2);
    // The last file was fine, yet the status line still names the one that was not.
    EXPECT_NE(session.display.Text4.find(folder / "b.kss"), std::string::npos);
    EXPECT_EQ(session.display.Text4.find(folder / "c.kss"), std::string::npos);
    EXPECT_EQ(session.workspace.InputPath, folder / "c.kss");
}

TEST_F(OpenKissFilesTest, ResetsCaptionsAndEmptiesValueBoxesBeforeReading) {
    session.display.channels[0].caption = "stale";
    session.display.channels[7].value = "stale";
    WriteFile(folder / "empty.kss", "");
    OpenKissFiles(session, Choose({"empty.kss"}), host);
    EXPECT_EQ(session.display.channels[0].caption, "Solar 1/2 Volt");
    ASSERT_EQ(host.pauses.size(), 1u);
    EXPECT_TRUE(host.pauses[0].value_boxes_empty);
}

}  // namespace
}  // namespace okris
