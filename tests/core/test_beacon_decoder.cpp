/*
 * Checks DecodeBeacon end to end: each test loads frame bytes into a fresh Session's workspace,
 * decodes, and reads what the decoder wrote into session.store, session.display and
 * session.display.log. Frames come from BuildBeaconFrame with chosen BeaconContent, or from a
 * plain beacon patched byte by byte. Records in the store are read from index 1 upward in decode
 * order. Each decode appends eleven log lines and one hex line, and workspace cells persist
 * between frames, so call order inside a session matters.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "model/beacon_builder.h"
#include "model/beacon_decoder.h"
#include "model/display_forms.h"

namespace okris {
namespace {

// A session holding one frame in the workspace, as a reader leaves it.
void LoadFrame(Session& session, const std::vector<std::uint8_t>& frame) {
    // The hex-line test shows that the workspace's FrameLength afterwards equals the full input
    // size, even past the cells.
    session.workspace.LoadKissFrame(frame);
}

// All other content stays at its defaults, so a test can overwrite just the cells it cares about.
std::vector<std::uint8_t> PlainBeacon(std::string_view source = "QT7KVA") {
    BeaconContent c;
    c.source_callsign = source;
    return BuildBeaconFrame(c);
}

// Each case lists byte positions to overwrite, the channel to read back, and the scaled value it
// must decode to.
struct CellCase {
    std::vector<std::pair<int, std::uint8_t>> cells;
    ChannelIndex channel;
    double expected;
};

class ChannelFieldTest : public testing::TestWithParam<CellCase> {};

TEST_P(ChannelFieldTest, DecodesTheFieldScaledAsTheTableSays) {
    auto frame = PlainBeacon();
    // Writing straight into the frame by cell number relies on frame positions and cell positions
    // coinciding.
    for (auto [cell, byte] : GetParam().cells) frame[static_cast<std::size_t>(cell)] = byte;
    Session session;
    LoadFrame(session, frame);
    DecodeBeacon(session);
    // The session is fresh, so the single decoded frame lands in store[1].
    EXPECT_EQ(session.store[1].Values[static_cast<std::size_t>(GetParam().channel)],
              GetParam().expected);
}

// Worked readings: cells 46,47 = FF 38 read as big-endian signed give 65336 - 65536 = -200;
// 220..223 = 00 01 00 00 read as unsigned 32-bit give 65536, and 80 00 00 00 stays positive at
// 2147483648; 196,197 = FF 80 is -128, scaled by 1/256. In the 80..83 case only the byte at 83
// shows up in channel 29.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChannelFieldTest,
    testing::Values(CellCase{{{46, 0xFF}, {47, 0x38}}, 9, -200},
                    CellCase{{{72, 0xFF}, {73, 0x00}}, 22, -1},
                    CellCase{{{28, 0x00}, {29, 0x64}}, 0, 100 * 0.0043988},
                    CellCase{{{34, 0x00}, {35, 0x03}}, 3, 3 * 333.333},
                    CellCase{{{54, 0x80}, {55, 0x00}}, 13, -32768 * 0.0001525},
                    CellCase{{{70, 0x01}, {71, 0x00}}, 21, 256 * 0.00527859},
                    CellCase{{{50, 0x00}, {51, 0x10}}, 11, 16 * 0.065104167},
                    CellCase{{{80, 1}, {81, 2}, {82, 3}, {83, 4}}, 29, 4},
                    CellCase{{{142, 5}, {143, 6}, {144, 7}, {145, 8}}, 87, 5},
                    CellCase{{{145, 8}}, 90, 8}, CellCase{{{202, 0xFF}}, 40, 255},
                    CellCase{{{220, 0}, {221, 1}, {222, 0}, {223, 0}}, 58, 65536},
                    CellCase{{{220, 0x80}, {221, 0}, {222, 0}, {223, 0}}, 58, 2147483648.0},
                    CellCase{
                        {{224, 0xFF}, {225, 0xFF}, {226, 0xFF}, {227, 0xFF}}, 59, 4294967295.0},
                    CellCase{{{196, 0xFF}, {197, 0x80}}, 100, -128 / 256.0},
                    CellCase{{{178, 0xFF}, {179, 0xF9}}, 91, -7}));

TEST(BeaconDecoder, RoundTripsEveryChannelThroughTheTable) {
    // A fixed seed makes any failing round reproducible.
    std::mt19937 rng(7);
    for (int round = 0; round < 20; ++round) {
        BeaconContent content;
        std::array<double, kChannelCount> expected{};
        for (ChannelIndex i = 0; i < kChannelCount; ++i) {
            // Fields default to the unsigned byte range and widen for the Int16 and UInt32 widths.
            std::int64_t lo = 0, hi = 255;
            if (ChannelAt(i).field.width == FieldWidth::Int16) lo = -32768, hi = 32767;
            if (ChannelAt(i).field.width == FieldWidth::UInt32) hi = 4294967295;
            // Extremes first, then random raw values.
            const std::int64_t raw = round == 0 ? lo
                                     : round == 1
                                         ? hi
                                         : std::uniform_int_distribution<std::int64_t>(lo, hi)(rng);
            // The table's forward scaling gives the expected value; RawFieldFor must invert it
            // exactly, which the assertion below checks before the frame is built.
            expected[static_cast<std::size_t>(i)] = ValueOfRawField(i, raw);
            content.raw[static_cast<std::size_t>(i)] =
                RawFieldFor(i, expected[static_cast<std::size_t>(i)]);
            ASSERT_EQ(content.raw[static_cast<std::size_t>(i)], raw) << "channel " << i;
        }
        Session session;
        LoadFrame(session, BuildBeaconFrame(content));
        DecodeBeacon(session);
        // Equality is exact, so the decoder must produce the same double as ValueOfRawField for
        // the same raw value.
        for (ChannelIndex i = 0; i < kChannelCount; ++i)
            EXPECT_EQ(session.store[1].Values[static_cast<std::size_t>(i)],
                      expected[static_cast<std::size_t>(i)])
                << "channel " << i << " round " << round;
    }
}

// Six address bytes, decoded callsign.
struct CallsignCase {
    std::vector<std::uint8_t> address;  // cells 8..13
    const char* callsign;
};
class CallsignTest : public testing::TestWithParam<CallsignCase> {};
TEST_P(CallsignTest, HalvesEachByteRoundingHalfToEven) {
    // Every other cell is zero; only cells 8 to 13 are filled.
    FrameCells cells{};
    for (std::size_t k = 0; k < 6; ++k) cells[8 + k] = GetParam().address[k];
    EXPECT_EQ(DecodeCallsign(cells), GetParam().callsign);
}
// The first case halves evenly: 0xA2 = 162 -> 81 'Q', 0x6E = 110 -> 55 '7'. In the last, 0x85 =
// 133 -> 66.5 -> 66 'B'.
INSTANTIATE_TEST_SUITE_P(
    Cases, CallsignTest,
    testing::Values(CallsignCase{{0xA2, 0xA8, 0x6E, 0x96, 0xAC, 0x82}, "QT7KVA"},
                    // 0xA3 = 163 -> 81.5 -> 82 'R'; 0xA1 = 161 -> 80.5 -> 80 'P'
                    CallsignCase{{0xA3, 0xA1, 0x6E, 0x96, 0xAC, 0x82}, "RP7KVA"},
                    // odd bytes at even halves round down: 0xA5 -> 82.5 -> 82; 0x6F -> 55.5 -> 56
                    CallsignCase{{0xA5, 0xA8, 0x6F, 0x96, 0xAC, 0x85}, "RT8KVB"}));

// A known callsign sets the labelled identification; an unknown one leaves the previous text
// unchanged.
TEST(BeaconDecoder, IdentifiesBothSatellitesAndKeepsTheLastForUnknownSources) {
    Session session;
    LoadFrame(session, PlainBeacon("QT7KVB"));
    DecodeBeacon(session);
    EXPECT_EQ(session.display.satellite_identification, "QT7KVB (OKRIS-B)");
    LoadFrame(session, PlainBeacon("DL1ABC"));
    DecodeBeacon(session);
    EXPECT_EQ(session.display.satellite_identification, "QT7KVB (OKRIS-B)");
    EXPECT_EQ(session.store.RecordCount(), 2);  // decoded whatever the callsign
    LoadFrame(session, PlainBeacon("QT7KVA"));
    DecodeBeacon(session);
    EXPECT_EQ(session.display.satellite_identification, "QT7KVA (OKRIS-A)");
}

// Six BCD bytes in the order year, month, day, hour, minute, second, with the year printed as
// 20yy.
struct TimeCase {
    BcdTime bytes;
    const char* stored;  // "" when invalid
};
class TimestampTest : public testing::TestWithParam<TimeCase> {};
// The decoded time is stored only when the bytes form a real calendar time; otherwise Text() is
// empty.
TEST_P(TimestampTest, StoresRealCalendarTimesOnly) {
    BeaconContent content;
    content.acb_time2 = GetParam().bytes;
    Session session;
    LoadFrame(session, BuildBeaconFrame(content));
    DecodeBeacon(session);
    EXPECT_EQ(session.store[1].AcbTime2.Text(), GetParam().stored);
}
// Rejections, in order: 2019 has no 29 February; month 00; month 13; 31 April; hour 24; minute 60;
// 0x0A and 0x1F hold a nibble that is not a decimal digit. 2020-02-29 passes because 2020 is a
// leap year.
INSTANTIATE_TEST_SUITE_P(
    Cases, TimestampTest,
    testing::Values(TimeCase{{0x18, 0x09, 0x26, 0x20, 0x22, 0x48}, "2018-09-26 20:22:48"},
                    TimeCase{{0x00, 0x01, 0x01, 0x00, 0x00, 0x00}, "2000-01-01 00:00:00"},
                    TimeCase{{0x20, 0x02, 0x29, 0x23, 0x59, 0x59}, "2020-02-29 23:59:59"},
                    TimeCase{{0x19, 0x02, 0x29, 0x12, 0x00, 0x00}, ""},
                    TimeCase{{0, 0, 0, 0, 0, 0}, ""},
                    TimeCase{{0x18, 0x13, 0x01, 0x00, 0x00, 0x00}, ""},
                    TimeCase{{0x18, 0x04, 0x31, 0x00, 0x00, 0x00}, ""},
                    TimeCase{{0x18, 0x09, 0x26, 0x24, 0x00, 0x00}, ""},
                    TimeCase{{0x18, 0x09, 0x26, 0x20, 0x60, 0x00}, ""},
                    TimeCase{{0x18, 0x0A, 0x26, 0x20, 0x22, 0x48}, ""},
                    TimeCase{{0x1F, 0x09, 0x26, 0x20, 0x22, 0x48}, ""}));

TEST(BeaconDecoder, ReadsEachOfTheFourTimestampsFromItsOwnCells) {
    BeaconContent content;
    content.pwr_time1 = ToBcd(18, 9, 26, 20, 22, 48);
    content.acb_time1 = ToBcd(18, 9, 26, 20, 22, 49);
    content.pwr_time2 = ToBcd(18, 9, 26, 20, 22, 50);
    content.acb_time2 = ToBcd(18, 9, 26, 20, 22, 51);
    Session session;
    // The capture time text is copied into the record unchanged.
    session.workspace.CaptureTimeText = "2018-09-26 20:23:00";
    LoadFrame(session, BuildBeaconFrame(content));
    DecodeBeacon(session);
    const TelemetryRecord& r = session.store[1];
    EXPECT_EQ(r.PwrTime1.Text(), "2018-09-26 20:22:48");
    EXPECT_EQ(r.AcbTime1.Text(), "2018-09-26 20:22:49");
    EXPECT_EQ(r.PwrTime2.Text(), "2018-09-26 20:22:50");
    EXPECT_EQ(r.AcbTime2.Text(), "2018-09-26 20:22:51");
    EXPECT_EQ(r.CaptureTime.view(), "2018-09-26 20:23:00");
    const DecodedFrameLog& log = session.display.log;
    // Each frame writes eleven lines; the first two pair each PWR timestamp with its ACB
    // counterpart.
    ASSERT_EQ(log.LogLineCount(), 11u);
    EXPECT_EQ(log.LogLine(0),
              "Timestamp PWR 1: 2018-09-26 20:22:48  |  Timestamp PWR 2: 2018-09-26 20:22:50");
    EXPECT_EQ(log.LogLine(1),
              "Timestamp ACB 1: 2018-09-26 20:22:49  |  Timestamp ACB 2: 2018-09-26 20:22:51");
}

TEST(BeaconDecoder, WritesElevenLogLinesPerFrame) {
    BeaconContent content;
    // Each error entry is five bytes: day, hour, minute, second, code. Index 30 starts entry 7, so
    // index 34 is its code.
    content.error_log = {3, 14, 31, 7, 17};  // entry 1; entries 2-7 follow
    content.error_log[30] = 255;
    content.error_log[34] = 200;
    Session session;
    LoadFrame(session, BuildBeaconFrame(content));
    DecodeBeacon(session);
    const DecodedFrameLog& log = session.display.log;
    // Timestamps left at default zero bytes are invalid and print as empty text; a blank line and
    // an 85-dash rule end each frame's block.
    const std::vector<std::string> expected = {"Timestamp PWR 1:   |  Timestamp PWR 2: ",
                                               "Timestamp ACB 1:   |  Timestamp ACB 2: ",
                                               "",
                                               "Error 1: day 3 14:31:7 error code: 17",
                                               "Error 2: day 0 0:0:0 error code: 0",
                                               "Error 3: day 0 0:0:0 error code: 0",
                                               "Error 4: day 0 0:0:0 error code: 0",
                                               "Error 5: day 0 0:0:0 error code: 0",
                                               "Error 6: day 0 0:0:0 error code: 0",
                                               "Error 7: day 255 0:0:0 error code: 200",
                                               std::string(85, '-')};
    ASSERT_EQ(log.LogLineCount(), expected.size());
    for (std::size_t k = 0; k < expected.size(); ++k) EXPECT_EQ(log.LogLine(k), expected[k]) << k;
}

// The line is the frame length, " | ", then two uppercase hex digits and a space for every byte,
// so its size is 6 + 3 * 600.
TEST(BeaconDecoder, AddsOneHexLineOfTheWholeFrame) {
    std::vector<std::uint8_t> frame = PlainBeacon();
    frame.resize(600, 0xAB);  // longer than the cells: the line still shows every byte
    Session session;
    LoadFrame(session, frame);
    EXPECT_EQ(session.workspace.FrameLength, 600);
    DecodeBeacon(session);
    const std::string line = session.display.log.HexLine(0);
    EXPECT_EQ(line.substr(0, 18), "600 | 00 86 A2 40 ");
    EXPECT_EQ(line.size(), 6 + 3 * 600u);
    EXPECT_EQ(line.substr(line.size() - 6), "AB AB ");
    EXPECT_EQ(session.display.log.HexLineLength(0), line.size());
    // The dump text ends each hex line with CRLF.
    EXPECT_EQ(session.display.log.HexDumpText(), line + "\r\n");
}

// Workspace fields are set directly instead of through LoadKissFrame.
TEST(BeaconDecoder, ShowsTheSatnogsPrefixInTheHexLine) {
    Session session;
    session.workspace.FrameBuffer[1] = 0x82;
    session.workspace.FrameLength = 2;
    session.workspace.FrameHexBytes = {0x82, 0xA0};
    session.workspace.FrameHexCsvPrefix = true;
    DecodeBeacon(session);
    // With the flag set, 00 00 precedes FrameHexBytes, yet the count shown stays FrameLength, 2.
    EXPECT_EQ(session.display.log.HexLine(0), "2 | 00 00 82 A0 ");
}

TEST(BeaconDecoder, TwoFramesInARowAddTwoRecordsTwentyTwoLogLinesAndTwoHexLines) {
    Session session;
    // Before any decode the store reports no count and its count text is empty.
    EXPECT_FALSE(session.store.HasRecordCount());
    EXPECT_EQ(session.store.RecordCountText(), "");
    BeaconContent content;
    content.raw[5] = 1000;
    LoadFrame(session, BuildBeaconFrame(content));
    DecodeBeacon(session);
    content.raw[5] = 2000;
    LoadFrame(session, BuildBeaconFrame(content));
    DecodeBeacon(session);
    EXPECT_EQ(session.store.RecordCountText(), "2");
    EXPECT_EQ(session.store[1].Values[5], 1000 * 0.0043988);
    EXPECT_EQ(session.store[2].Values[5], 2000 * 0.0043988);
    EXPECT_EQ(session.display.log.LogLineCount(), 22u);
    EXPECT_EQ(session.display.log.HexLineCount(), 2u);
    EXPECT_EQ(session.display.log.LogLine(21), std::string(85, '-'));
}

TEST(BeaconDecoder, AShortFrameReadsTheCellsLeftByEarlierFrames) {
    Session session;
    BeaconContent content;
    content.raw[40] = 42;  // cell 202
    LoadFrame(session, BuildBeaconFrame(content));
    DecodeBeacon(session);
    // A 20-byte frame leaves cell 202 untouched, so channel 40 decodes the 42 left there by the
    // first frame.
    LoadFrame(session, std::vector<std::uint8_t>(20, 0));
    DecodeBeacon(session);
    EXPECT_EQ(session.store[2].Values[40], 42);
}

}  // namespace
}  // namespace okris
