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
    // The frames expected in order, unstuffed and without delimiters.
    std::vector<Bytes> frames;
};

class KissSplitTest : public testing::TestWithParam<SplitCase> {};

TEST_P(KissSplitTest, GivesTheseFrames) {
    EXPECT_EQ(SplitKissFrames(GetParam().input), GetParam().frames);
}

// These are the framing rules. A FEND closes a frame, and bytes before the first FEND still make
// one. Adjacent FEND bytes give no empty frame. Bytes after the last FEND are never returned,
// because nothing closes them.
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

// Unstuffing is done in one left-to-right pass. DB DC gives C0 and DB DD gives DB. In
// OnePassNotTwo, DB DD DC gives DB DC, because the DB that comes out is not read again as an
// escape. A DB followed by any other byte, or by the FEND, is copied as it is.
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
    // Since 7 and 256 share no factor, k*7 mod 256 takes all 256 byte values within the first 256
    // values of k, so every value, including C0, DB, DC and DD, appears in the frame.
    for (std::size_t k = 0; k < all.size(); ++k) all[k] = static_cast<std::uint8_t>(k * 7);
    frames.push_back(all);
    // This frame ends in DB and holds raw C0 and DB bytes, so the stuffed form has escapes right
    // up against the closing FEND.
    frames.push_back({0x00, 0xC0, 0xDB, 0xC0, 0xDB});
    // The stuffing grows past the deframer's first capacity; the frames must survive it.
    EXPECT_EQ(SplitKissFrames(Kiss(frames)), frames);
}

// The reading rules byte by byte, as plainly as they can be written.
std::vector<Bytes> FramesByTheRules(const Bytes& input) {
    // This is a reference reader written without streaming. It collects raw bytes until each FEND,
    // then unstuffs that piece. Bytes after the last FEND are never turned into a frame.
    std::vector<Bytes> frames;
    Bytes piece;
    for (std::uint8_t b : input) {
        if (b != 0xC0) {
            piece.push_back(b);
            continue;
        }
        Bytes frame;
        for (std::size_t i = 0; i < piece.size(); ++i) {
            // A DB counts as an escape only when its partner is inside the same piece. A DB just
            // before the FEND has no partner and is copied.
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
        // Adjacent FEND bytes leave an empty piece, and it is skipped.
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
        // There are 300 rounds of up to 399 bytes, and about one byte in six is special. The fixed
        // seed 11 makes each failing round repeatable.
        Bytes input(random() % 400);
        for (auto& b : input)
            b = random() % 6 == 0 ? kSpecial[random() % 4] : static_cast<std::uint8_t>(random());
        ASSERT_EQ(SplitKissFrames(input), FramesByTheRules(input)) << "round " << round;
    }
}

// ---- frames in the workspace ------------------------------------------------------------------

class KissFrameTest : public testing::Test {
  protected:
    // Each call returns a fresh summary, but the session is the fixture's own. Workspace, store
    // and reception time therefore carry from one Read to the next within a test.
    ReadSummary Read(const Bytes& capture) {
        ReadSummary summary;
        ReadKissBytes(session, capture, summary);
        return summary;
    }
    Session session;
};

TEST_F(KissFrameTest, ShortDataFrameFillsWorkspaceButIsNotDecoded) {
    // A data frame of three bytes is too short to be a beacon.
    const ReadSummary s = Read({0xC0, 0x00, 0xA1, 0xA2, 0xC0});
    EXPECT_EQ(session.workspace.FrameLength, 3);
    // The hex text writes each byte as two digits and a space, including after the last byte.
    EXPECT_EQ(session.workspace.FrameHexText(), "00 A1 A2 ");
    EXPECT_EQ(session.store.RecordCount(), 0);
    // The frame is counted in the summary even though it yields no beacon.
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

// These cases show the boundary. 269 bytes is not decoded and 270 is. Type byte 16 at 270 is still
// decoded. Type byte 9 is a timestamp frame, so even 300 bytes is not decoded. FrameLength is set
// in every case, decoded or not.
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
    // This frame has type byte 9 and 299 payload bytes of '7'. Only the first 19 payload bytes
    // become the capture time, and no record is made even though the frame passes 270 bytes.
    Bytes frame(300, '7');
    frame[0] = 9;
    Read(Kiss({frame}));
    EXPECT_EQ(session.workspace.CaptureTimeText, std::string(19, '7'));
    EXPECT_EQ(session.store.RecordCount(), 0);
}

TEST_F(KissFrameTest, FrameLongerThanTheCellsIsKeptWholeAndDecoded) {
    Bytes frame = Beacon(42, 600);
    // The bytes from offset 264 on are filled with their own offset, truncated to a byte, so a
    // copy cut short at any length would not match.
    for (std::size_t k = 264; k < frame.size(); ++k) frame[k] = static_cast<std::uint8_t>(k);
    Read(Kiss({frame}));
    const FrameWorkspace& ws = session.workspace;
    EXPECT_EQ(ws.FrameLength, 600);
    EXPECT_TRUE(std::equal(ws.FrameBuffer.begin(), ws.FrameBuffer.end(), frame.begin()));
    // Three characters per byte for 600 bytes gives 1800.
    EXPECT_EQ(ws.FrameHexText().size(), 600u * 3);
    ASSERT_EQ(session.store.RecordCount(), 1);
    EXPECT_EQ(MarkerOf(session.store[1]), 42);
}

TEST_F(KissFrameTest, BeaconsTakeTheLatestReceptionTime) {
    // Each beacon takes the reception time of the nearest timestamp frame before it.
    Read(Kiss({TimeFrame("2018-09-26 20:22:48"), Beacon(1), TimeFrame("2018-09-26 20:23:50"),
               Beacon(2)}));
    ASSERT_EQ(session.store.RecordCount(), 2);
    EXPECT_EQ(session.store[1].CaptureTime.view(), "2018-09-26 20:22:48");
    EXPECT_EQ(session.store[2].CaptureTime.view(), "2018-09-26 20:23:50");
}

TEST_F(KissFrameTest, ReceptionTimeOutlivesTheCapture) {
    // The reception time is set by one capture and kept in the session, so the beacon read in a
    // later call still takes it.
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
    // The workspace starts with "earlier" so that an empty result, as in TypeByteAlone, shows the
    // old text was overwritten rather than left alone.
    session.workspace.CaptureTimeText = "earlier";
    Bytes frame{9};
    frame.insert(frame.end(), GetParam().payload.begin(), GetParam().payload.end());
    Read(Kiss({frame}));
    EXPECT_EQ(session.workspace.CaptureTimeText, GetParam().expected);
}

Bytes Text(std::string_view s) {
    return Bytes(s.begin(), s.end());
}

// These payloads are read as text. A payload longer than 19 bytes is cut to its first 19 bytes,
// and a shorter one is kept whole. Eight printable bytes stay text. A nine-byte payload is text
// even with control bytes in it, and its NUL bytes are kept in the string.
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

// An eight-byte payload that is not all printable is read as a count of milliseconds since 1970.
// It is shown in UTC to the second, with the milliseconds dropped rather than rounded. A count
// that would need a year past 9999 does not fit the four-digit form, so its eight bytes are kept
// as text instead.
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
    // The observer is declared after session and so is built after it. It is handed the session at
    // construction.
    RecordingObserver observer{session};
    TempFolder folder;
};

TEST_F(KissFileTest, RecordsAccumulateOverFiles) {
    // Twelve records are already in the store, so the beacons read from the file must follow them
    // as records 13 to 15.
    for (int k = 0; k < 12; ++k) AppendRecord(session.store, "");
    WriteFile(folder / "three.kss", Kiss({Beacon(1), Beacon(2), Bytes{0, 1, 2}, Beacon(3)}));
    const ReadSummary s = ReadKissFile(session, folder / "three.kss");
    EXPECT_TRUE(s.readable);
    EXPECT_EQ(s.frames, 4);
    // The three-byte frame counts among the four frames but is not a beacon.
    EXPECT_EQ(s.beacons, 3);
    ASSERT_EQ(session.store.RecordCount(), 15);
    EXPECT_EQ(MarkerOf(session.store[13]), 1);
    EXPECT_EQ(MarkerOf(session.store[15]), 3);
}

TEST_F(KissFileTest, FramesAcrossReadBlocksReadAsFromMemory) {
    // Beacons, a frame longer than a block, and escapes at and around each block boundary.
    std::vector<Bytes> frames;
    for (int k = 1; k <= 9000; ++k) {
        // The seconds cycle from 10 to 59, so each timestamp has two digits.
        frames.push_back(TimeFrame("2018-09-26 20:22:" + std::to_string(10 + k % 50)));
        // Beacon lengths cycle from 270 to 276, which moves the escapes to different offsets
        // relative to the block edges.
        Bytes beacon = Beacon(k % 200, 270 + static_cast<std::size_t>(k % 7));
        // Byte 269 alternates between FEND and FESC, so each beacon carries an escape pair that
        // can fall across a read block.
        beacon[269] = k % 3 == 0 ? kFend : kFesc;
        frames.push_back(beacon);
    }
    // A frame of nothing but FESC bytes, three longer than a block, is put in the middle. Stuffed,
    // it takes about two blocks, so it spans at least one boundary however it is aligned.
    frames.insert(frames.begin() + 5000, Bytes(kKissReadBlockBytes + 3, kFesc));
    const Bytes capture = Kiss(frames);
    ASSERT_GT(capture.size(), 3 * kKissReadBlockBytes);
    WriteFile(folder / "blocks.kss", capture);

    const ReadSummary from_file = ReadKissFile(session, folder / "blocks.kss");
    Session in_memory;
    ReadSummary from_memory;
    ReadKissBytes(in_memory, capture, from_memory);
    // 9000 timestamp frames, 9000 beacons and the long frame make 18001 frames.
    EXPECT_EQ(from_file.frames, static_cast<std::int64_t>(frames.size()));
    EXPECT_EQ(from_file.frames, from_memory.frames);
    EXPECT_EQ(from_file.beacons, from_memory.beacons);
    ASSERT_EQ(session.store.RecordCount(), in_memory.store.RecordCount());
    for (std::int64_t n = 1; n <= session.store.RecordCount(); ++n) {
        ASSERT_EQ(MarkerOf(session.store[n]), MarkerOf(in_memory.store[n])) << n;
        ASSERT_EQ(session.store[n].CaptureTime.view(), in_memory.store[n].CaptureTime.view()) << n;
    }
    // Index 5000 is the position where the long frame was inserted into the frame list.
    EXPECT_EQ(session.display.log.HexLine(5000), in_memory.display.log.HexLine(5000));
}

// Channel 5 and the record under the scroll bar are the window's to show, not the reader's.
TEST_F(KissFileTest, LeavesChannelSelectionAndValueBoxesAlone) {
    WriteFile(folder / "one.kss", Kiss({Beacon(9)}));
    // A selection is made before reading to check that the reader leaves it unchanged.
    session.workspace.SelectedChannel = 3;
    ReadKissFile(session, folder / "one.kss");
    EXPECT_EQ(session.store.RecordCount(), 1);
    EXPECT_EQ(session.workspace.SelectedChannel, 3);
    EXPECT_FALSE(session.display.channels[5].selected);
    EXPECT_TRUE(session.display.channels[40].value.empty());
}

// Progress comes between pieces cut anywhere; the deframer joins frames and escapes across them.
TEST_F(KissFileTest, ProgressPiecesGiveTheSameFramesAsOnePass) {
    std::vector<Bytes> frames;
    // Each of the 700 rounds adds a timestamp frame and a beacon. Bytes 100 and 101 of each beacon
    // carry the two escape pairs, so progress pieces can cut through them.
    for (int k = 0; k < 700; ++k) {
        frames.push_back(TimeFrame("2021-01-01 00:00:" + std::to_string(10 + k % 50)));
        Bytes beacon = Beacon(k % 256);
        beacon[100] = kFend;  // escaped on the wire: DB DC
        beacon[101] = kFesc;  // DB DD
        frames.push_back(beacon);
    }
    const Bytes capture = Kiss(frames);
    // A capture more than two progress pieces long forces at least two cuts inside it.
    ASSERT_GT(capture.size(), 2 * kKissProgressBytes);

    Session whole;
    ReadSummary whole_summary;
    ReadKissBytes(whole, capture, whole_summary);

    ReadSummary summary;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> calls;
    // The callback receives bytes done and bytes total. The assertions below need at least three
    // calls, a first call of 0 done, a last call equal to the total, and a done count that rises
    // strictly between calls.
    ReadKissBytes(session, capture, summary, [&](std::uint64_t done, std::uint64_t total) {
        calls.emplace_back(done, total);
    });

    EXPECT_EQ(summary.frames, whole_summary.frames);
    EXPECT_EQ(summary.beacons, 700);
    ASSERT_EQ(session.store.RecordCount(), 700);
    for (std::int64_t n = 1; n <= 700; ++n) {
        EXPECT_EQ(session.store[n].Values, whole.store[n].Values) << n;
        EXPECT_EQ(session.store[n].CaptureTime.view(), whole.store[n].CaptureTime.view()) << n;
    }
    EXPECT_EQ(session.display.log.HexDumpText(), whole.display.log.HexDumpText());
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls.front(), std::make_pair(std::uint64_t{0}, std::uint64_t{capture.size()}));
    EXPECT_EQ(calls.back(),
              std::make_pair(std::uint64_t{capture.size()}, std::uint64_t{capture.size()}));
    for (std::size_t k = 1; k < calls.size(); ++k) EXPECT_GT(calls[k].first, calls[k - 1].first);
}

TEST_F(KissFileTest, UnreadableFileIsNamedInTheStatusLineAndTheSummary) {
    // Two cases are tried, a file that does not exist and the folder itself, which cannot be read
    // as a file.
    for (const std::string& path : {folder / "missing.kss", folder.path().string()}) {
        SCOPED_TRACE(path);
        const ReadSummary s = ReadKissFile(session, path);
        EXPECT_FALSE(s.readable);
        EXPECT_FALSE(s.error.empty());
        EXPECT_NE(session.display.status_line.find(path), std::string::npos);
        // The status line must not carry the success wording "has been" for a failed read.
        EXPECT_EQ(session.display.status_line.find("has been"), std::string::npos);
    }
}

// ---- real captures ----------------------------------------------------------------------------

struct CorpusCase {
    const char* file;
    // These are the counts the summary must give for each capture: all frames, timestamp frames,
    // and decoded beacons.
    std::int64_t frames, timestamp_frames, beacons;
};

class KissCorpusTest : public testing::TestWithParam<CorpusCase> {};

// None of these real captures holds a timestamp frame or a beacon this reader decodes. One gives
// no frames at all, and several give a single frame.
TEST_P(KissCorpusTest, ReadsWithTheListedFrameCounts) {
    Session session;
    const ReadSummary s =
        ReadKissFile(session, std::string(OKRIS_TEST_DATA_DIR "/corpus/") + GetParam().file);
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

// Maps each frame length to how many frames have it. This pins the unstuffing rules on real data
// without storing the frames.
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
    // These three counts move if FESC bytes before other bytes stop being copied, since every
    // affected frame would get shorter.
    EXPECT_EQ(hostile.at(33), 112);
    EXPECT_EQ(hostile.at(54), 26);
    EXPECT_EQ(hostile.at(119), 15);

    // A station record gives one frame of 26 bytes that starts with DB BD. The DB is kept because
    // BD is not an escape partner.
    const auto record = SplitKissFrames(CorpusBytes("kiss/qb01/tartu-ES5TO_0_1495822181_536.kss"));
    ASSERT_EQ(record.size(), 1u);
    EXPECT_EQ(record[0].size(), 26u);
    EXPECT_EQ(record[0][0], 0xDB);
    EXPECT_EQ(record[0][1], 0xBD);

    // DB DD in a real beacon stands for one DB (a decoder once turned it into DD).
    const auto escaped = SplitKissFrames(CorpusBytes("kiss/skcube/1498201654_OM3KAA__skCUBE.gsr"));
    ASSERT_EQ(escaped.size(), 1u);
    // This one 264-byte beacon holds exactly one DB, which came from a DB DD pair on the wire.
    EXPECT_EQ(escaped[0].size(), 264u);
    EXPECT_EQ(std::count(escaped[0].begin(), escaped[0].end(), 0xDB), 1);
}

// ---- the "Open Kiss File" command -------------------------------------------------------------

class OpenKissFilesTest : public KissFileTest {
  protected:
    // Turns bare names into full paths in the temporary folder and wraps them as a dialog result.
    DialogResult Choose(const std::vector<std::string>& names) {
        std::vector<std::string> paths;
        for (const std::string& n : names) paths.push_back(folder / n);
        return DialogResultFromPaths(paths);
    }
};

TEST_F(OpenKissFilesTest, ReadsTheChosenFilesInListOrderAndShowsEachPathFirst) {
    WriteFile(folder / "b.kss", Kiss({Beacon(2)}));
    WriteFile(folder / "A.kss", Kiss({Beacon(1)}));
    // b.kss is named first, yet A.kss is read first, as the starts below show.
    const CommandSummary s = OpenKissFiles(session, Choose({"b.kss", "A.kss"}), &observer);
    EXPECT_EQ(s.files.size(), 2u);
    const auto starts = observer.FileStarts();
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_EQ(starts[0].status_line, folder / "A.kss");
    EXPECT_EQ(starts[0].path, folder / "A.kss");
    // Each file's path is on the status line before its records are in: 0 records when A.kss
    // starts and 1 when b.kss starts.
    EXPECT_EQ(starts[0].RecordCount, 0);
    EXPECT_EQ(starts[1].status_line, folder / "b.kss");
    EXPECT_EQ(starts[1].RecordCount, 1);
    EXPECT_EQ(starts[1].file_index, 1u);
    EXPECT_EQ(starts[1].file_count, 2u);
    // Each file is announced as done once its records are in.
    using Done = std::pair<std::string, std::int64_t>;
    EXPECT_EQ(observer.files_read,
              (std::vector<Done>{{folder / "A.kss", 1}, {folder / "b.kss", 2}}));
    // InputPath is left at the last file read.
    EXPECT_EQ(session.workspace.InputPath, folder / "b.kss");
    ASSERT_EQ(session.store.RecordCount(), 2);
    EXPECT_EQ(MarkerOf(session.store[1]), 1);
    EXPECT_EQ(MarkerOf(session.store[2]), 2);
}

TEST_F(OpenKissFilesTest, CancelChangesNothing) {
    WriteFile(folder / "a.kss", Kiss({Beacon(1), Beacon(2)}));
    // The first call passes no observer, so the observer records only the cancelled call.
    OpenKissFiles(session, Choose({"a.kss"}));
    session.display.channels[3].value = "on display";
    session.display.channels[3].caption = "renamed";
    const std::string status = session.display.status_line;

    // An empty dialog result is a cancel. The store, the channel boxes, the list of chosen files
    // and the status line must all stay as they were.
    const CommandSummary s = OpenKissFiles(session, DialogResult{}, &observer);

    // Re-reading the previous selection would have doubled its records.
    EXPECT_TRUE(s.files.empty());
    EXPECT_EQ(session.store.RecordCount(), 2);
    EXPECT_EQ(session.display.channels[3].value, "on display");
    EXPECT_EQ(session.display.channels[3].caption, "renamed");
    EXPECT_EQ(session.display.chosen_files, std::vector<std::string>{folder / "a.kss"});
    EXPECT_EQ(session.display.status_line, status);
}

TEST_F(OpenKissFilesTest, CancelBeforeAnySelectionReadsNothing) {
    // Cancelling with nothing chosen before gives no pauses to the observer and leaves InputPath
    // empty.
    OpenKissFiles(session, DialogResult{}, &observer);
    EXPECT_EQ(session.store.RecordCount(), 0);
    EXPECT_TRUE(observer.pauses.empty());
    EXPECT_TRUE(session.workspace.InputPath.empty());
}

TEST_F(OpenKissFilesTest, TooManyNamesReadsNothing) {
    WriteFile(folder / "a.kss", Kiss({Beacon(1)}));
    OpenKissFiles(session, Choose({"a.kss"}));
    // A result of kind TooManyNames reads nothing and keeps the earlier list of chosen files.
    const CommandSummary s =
        OpenKissFiles(session, DialogResult{DialogResult::Kind::TooManyNames, {}});
    EXPECT_TRUE(s.files.empty());
    EXPECT_EQ(session.store.RecordCount(), 1);
    EXPECT_EQ(session.display.chosen_files, std::vector<std::string>{folder / "a.kss"});
}

TEST_F(OpenKissFilesTest, UnreadableFileIsReportedAndTheOthersAreRead) {
    WriteFile(folder / "a.kss", Kiss({Beacon(1)}));
    WriteFile(folder / "c.kss", Kiss({Beacon(3)}));
    // b.kss is never written, so it is missing. Reading goes on to c.kss and the summary counts
    // one unreadable file and two beacons.
    const CommandSummary s = OpenKissFiles(session, Choose({"a.kss", "b.kss", "c.kss"}));
    EXPECT_EQ(s.UnreadableFiles(), 1);
    EXPECT_EQ(s.Beacons(), 2);
    EXPECT_EQ(session.store.RecordCount(), 2);
    // The last file was fine, yet the status line still names the one that was not.
    EXPECT_NE(session.display.status_line.find(folder / "b.kss"), std::string::npos);
    EXPECT_EQ(session.display.status_line.find(folder / "c.kss"), std::string::npos);
    EXPECT_EQ(session.workspace.InputPath, folder / "c.kss");
}

TEST_F(OpenKissFilesTest, ResetsCaptionsAndEmptiesValueBoxesBeforeReading) {
    session.display.channels[0].caption = "stale";
    session.display.channels[7].value = "stale";
    // An empty file is enough: the reset happens before any frame is read.
    WriteFile(folder / "empty.kss", "");
    OpenKissFiles(session, Choose({"empty.kss"}), &observer);
    EXPECT_EQ(session.display.channels[0].caption, "Solar 1/2 Volt");
    ASSERT_EQ(observer.FileStarts().size(), 1u);
    // The value boxes are already empty when the file starts, as seen by the observer at that
    // moment.
    EXPECT_TRUE(observer.FileStarts()[0].value_boxes_empty);
}

}  // namespace
}  // namespace okris
