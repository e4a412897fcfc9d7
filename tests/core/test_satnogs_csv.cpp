// SatNOGS frame exports: lines, fields, frame bytes, the beacon length test, real exports, and the
// import command.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "capture_test_support.h"
#include "model/display_state.h"
#include "readers/open_commands.h"
#include "readers/satnogs_csv.h"

namespace okris {
namespace {

using namespace test_support;
using Bytes = std::vector<std::uint8_t>;

// An export line holding a beacon frame (as the KISS reader would see it, minus the type byte).
std::string BeaconLine(std::string_view time, std::int64_t marker, std::size_t ax25_length = 269) {
    return SatnogsExportLine(time, Beacon(marker, ax25_length + 1));
}

// ---- lines and fields -------------------------------------------------------------------------

struct LinesCase {
    const char* name;
    std::string text;
    std::vector<std::string> lines;
};

class SatnogsLinesTest : public testing::TestWithParam<LinesCase> {};

TEST_P(SatnogsLinesTest, CutsTheTextIntoTheseLines) {
    const auto views = SplitSatnogsLines(GetParam().text);
    EXPECT_EQ(std::vector<std::string>(views.begin(), views.end()), GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(
    LineEnds, SatnogsLinesTest,
    testing::Values(LinesCase{"CrLf", "L1\r\nL2\r\nL3\r\n", {"L1", "L2", "L3"}},
                    LinesCase{"LastLineWithoutEnd", "L1\r\nL2\r\nL3", {"L1", "L2", "L3"}},
                    LinesCase{"LfOnly", "L1\nL2\n", {"L1", "L2"}},
                    LinesCase{"Mixed", "L1\r\nL2\nL3", {"L1", "L2", "L3"}},
                    LinesCase{"LoneCrStaysInTheLine", "a\rb\n", {"a\rb"}},
                    LinesCase{"CutCrLfAtTheEnd", "L1\r\nL2\r", {"L1", "L2"}},
                    LinesCase{"EmptyLinesCount", "a\n\nb\n", {"a", "", "b"}},
                    LinesCase{"Empty", "", {}}, LinesCase{"OnlyALineEnd", "\r\n", {""}},
                    LinesCase{"ByteOrderMarkSkipped", "\xEF\xBB\xBFL1\r\n", {"L1"}}),
    [](const auto& info) { return std::string(info.param.name); });

struct FieldsCase {
    const char* name;
    std::string line;
    std::string time, hex;
};

class SatnogsFieldsTest : public testing::TestWithParam<FieldsCase> {};

TEST_P(SatnogsFieldsTest, SplitsTimeAndFrame) {
    const SatnogsLine parsed = ParseSatnogsLine(GetParam().line);
    EXPECT_EQ(parsed.time, GetParam().time);
    EXPECT_EQ(parsed.hex, GetParam().hex);
}

INSTANTIATE_TEST_SUITE_P(
    Fields, SatnogsFieldsTest,
    testing::Values(
        FieldsCase{"TwoFields", "2019-08-11 09:41:34|82A0", "2019-08-11 09:41:34", "82A0"},
        // Newer exports: time|frame|observation|observer.
        FieldsCase{"FourFields", "2024-03-10 09:53:03|848A0000||SONIKS: Station_22-KO04hr",
                   "2024-03-10 09:53:03", "848A0000"},
        FieldsCase{"TrailingSeparator", "2024-03-10 09:53:03|82a0|", "2024-03-10 09:53:03", "82a0"},
        FieldsCase{"SeparatorNotExamined", "2024-03-10 09:53:03,82A0", "2024-03-10 09:53:03",
                   "82A0"},
        FieldsCase{"TimeAndSeparatorOnly", "2024-03-10 09:53:03|", "2024-03-10 09:53:03", ""},
        FieldsCase{"ShortLine", "2024-03-10", "2024-03-10", ""},
        FieldsCase{"EmptyFrameFourFields", "2024-03-10 09:53:03|||obs", "2024-03-10 09:53:03", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- frame bytes ------------------------------------------------------------------------------

TEST(SatnogsFrame, LengthIsHalfTheDigitsRoundedToEven) {
    const std::vector<std::pair<std::size_t, std::int64_t>> cases = {
        {0, 0}, {1, 0}, {2, 1}, {3, 2}, {4, 2}, {5, 2}, {75, 38}, {77, 38}, {538, 269}};
    for (const auto& [digits, bytes] : cases)
        EXPECT_EQ(SatnogsFrameLength(digits), bytes) << digits;
}

struct FrameCase {
    const char* name;
    std::string hex;
    std::int64_t length;
    Bytes cells;  // from cell 1
    std::string hex_text;
};

class SatnogsFrameTest : public testing::TestWithParam<FrameCase> {};

TEST_P(SatnogsFrameTest, FillsCellsFromCell1) {
    FrameWorkspace ws;
    ws.FrameBuffer[0] = 0x5A;
    LoadSatnogsFrame(ws, GetParam().hex);
    EXPECT_EQ(ws.FrameLength, GetParam().length);
    EXPECT_EQ(ws.FrameBuffer[0], 0x5A);  // no type byte in an export
    EXPECT_EQ(
        Bytes(ws.FrameBuffer.begin() + 1, ws.FrameBuffer.begin() + 1 + GetParam().cells.size()),
        GetParam().cells);
    EXPECT_EQ(ws.FrameHexText(), GetParam().hex_text);
}

INSTANTIATE_TEST_SUITE_P(
    Frames, SatnogsFrameTest,
    testing::Values(
        FrameCase{"UpperCase", "82A0", 2, {0x82, 0xA0}, "00 00 82 A0 "},
        FrameCase{"LowerCase", "82a0", 2, {0x82, 0xA0}, "00 00 82 A0 "},
        FrameCase{"Empty", "", 0, {}, "00 00 "},
        // 7 digits: 3.5 rounds to 4, the last byte from one digit; 5 digits: 2.5 rounds to 2.
        FrameCase{
            "OddDigitMakesAByte", "82A0F1F", 4, {0x82, 0xA0, 0xF1, 0x0F}, "00 00 82 A0 F1 0F "},
        FrameCase{"OddDigitDropped", "82A0F", 2, {0x82, 0xA0}, "00 00 82 A0 "},
        // A pair is read up to its first non-digit.
        FrameCase{"NotDigits", "G11G", 2, {0x00, 0x01}, "00 00 00 01 "}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SatnogsFrame, BytesPastCell512AreCountedButNotStored) {
    FrameWorkspace ws;
    LoadSatnogsFrame(ws, std::string(1200, 'A'));
    EXPECT_EQ(ws.FrameLength, 600);
    EXPECT_EQ(ws.FrameBuffer[512], 0xAA);
    EXPECT_EQ(ws.FrameHexText().size(), 6u + 512 * 3);
}

// ---- reading ----------------------------------------------------------------------------------

class SatnogsReadTest : public testing::Test {
  protected:
    void SetUp() override { InitChannelCatalogue(session.display); }
    ReadSummary ReadText(std::string_view text) {
        ReadSummary summary;
        ReadSatnogsText(session, text, summary);
        return summary;
    }
    Session session;
    TempFolder folder;
};

TEST_F(SatnogsReadTest, HandlesLinesFromTheLastToTheFirst) {
    const std::string text = BeaconLine("2021-01-01 00:00:01", 1) + "\r\n" +
                             BeaconLine("2021-01-01 00:00:02", 2) + "\r\n" +
                             BeaconLine("2021-01-01 00:00:03", 3) + "\r\n";
    const ReadSummary s = ReadText(text);
    EXPECT_EQ(s.frames, 3);
    EXPECT_EQ(session.display.record_counter, "0");
    ASSERT_EQ(session.store.RecordCount(), 3);
    EXPECT_EQ(MarkerOf(session.store[1]), 3);
    EXPECT_EQ(session.store[1].CaptureTime.view(), "2021-01-01 00:00:03");
    EXPECT_EQ(MarkerOf(session.store[3]), 1);
    EXPECT_EQ(session.workspace.CaptureTimeText, "2021-01-01 00:00:01");
}

// Progress every kSatnogsProgressLines lines and at the end, with the position of the line about
// to be handled in the record counter.
TEST_F(SatnogsReadTest, ReportsProgressInLinesWithTheLinePositionInText2) {
    const std::uint64_t total = 2 * kSatnogsProgressLines + 2;
    std::string text;
    for (std::uint64_t k = 0; k < total; ++k) text += "2021-01-01 00:00:01|82A0\r\n";
    struct Call {
        std::uint64_t done, total;
        std::string record_counter;
        bool operator==(const Call&) const = default;
    };
    std::vector<Call> calls;
    ReadSummary summary;
    ReadSatnogsText(session, text, summary, [&](std::uint64_t done, std::uint64_t of) {
        calls.push_back({done, of, session.display.record_counter});
    });
    const auto position = [&](std::uint64_t done) { return std::to_string(total - 1 - done); };
    const std::uint64_t n = kSatnogsProgressLines;
    EXPECT_EQ(calls, (std::vector<Call>{{0, total, position(0)},
                                        {n, total, position(n)},
                                        {2 * n, total, position(2 * n)},
                                        {total, total, "0"}}));
    EXPECT_EQ(summary.frames, static_cast<std::int64_t>(total));
}

TEST_F(SatnogsReadTest, ReadsALastLineWithoutLineEnd) {
    ReadText(BeaconLine("2021-01-01 00:00:01", 1) + "\n" + BeaconLine("2021-01-01 00:00:02", 2));
    ASSERT_EQ(session.store.RecordCount(), 2);
    EXPECT_EQ(MarkerOf(session.store[1]), 2);
}

TEST_F(SatnogsReadTest, DecodesFramesOf269BytesOrMore) {
    for (const auto& [length, decoded] : std::vector<std::pair<std::size_t, bool>>{
             {38, false}, {268, false}, {269, true}, {300, true}}) {
        SCOPED_TRACE(length);
        session.store.Clear();
        ReadText(BeaconLine("2021-01-01 00:00:01", 5, length) + "\n");
        EXPECT_EQ(session.store.RecordCount(), decoded ? 1 : 0);
    }
}

TEST_F(SatnogsReadTest, SetsTheTimeFromEveryLineAndDecodesNoStaleCells) {
    // A beacon read earlier leaves its bytes in the cells; a short frame must not be decoded
    // from them.
    Session& s = session;
    s.workspace.LoadKissFrame(Beacon(77));
    ReadText("2021-01-01 00:00:09|82A0\n");
    EXPECT_EQ(s.store.RecordCount(), 0);
    EXPECT_EQ(s.workspace.CaptureTimeText, "2021-01-01 00:00:09");
}

TEST_F(SatnogsReadTest, UnreadableFileIsNamed) {
    const ReadSummary s = ReadSatnogsCsv(session, folder / "missing.csv");
    EXPECT_FALSE(s.readable);
    EXPECT_NE(session.display.status_line.find(folder / "missing.csv"), std::string::npos);
}

TEST_F(SatnogsReadTest, RealOneLineExport) {
    const ReadSummary s = ReadSatnogsCsv(
        session, OKRIS_TEST_DATA_DIR "/corpus/satnogs/data_908031_2019-08-11T09-41-34.csv");
    ASSERT_TRUE(s.readable) << s.error;
    EXPECT_EQ(s.frames, 1);
    EXPECT_EQ(s.beacons, 1);
    EXPECT_EQ(s.foreign_records, 1);  // another satellite's frame
    EXPECT_EQ(session.workspace.FrameLength, 272);
    ASSERT_EQ(session.store.RecordCount(), 1);
    EXPECT_EQ(session.store[1].CaptureTime.view(), "2019-08-11 09:41:34");
}

// The two large real exports stay outside the repository; they are checked where they exist.
struct LargeExportCase {
    const char* file;
    std::int64_t lines, beacons;
};

class SatnogsLargeExportTest : public testing::TestWithParam<LargeExportCase> {};

TEST_P(SatnogsLargeExportTest, ReadsWithTheListedCounts) {
    const char* dir = std::getenv("OKRIS_CORPUS_DIR");
    const std::string path = std::string(dir ? dir : OKRIS_SOURCE_DIR "/../shared/corpus") +
                             "/satnogs/" + GetParam().file;
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "not present: " << path;
    Session session;
    const ReadSummary s = ReadSatnogsCsv(session, path);
    ASSERT_TRUE(s.readable) << s.error;
    EXPECT_EQ(s.frames, GetParam().lines);
    EXPECT_EQ(s.beacons, GetParam().beacons);
    // Other satellites' frames: every one a record, and every one counted as not OKRIS.
    EXPECT_EQ(s.foreign_records, GetParam().beacons);
    EXPECT_EQ(session.store.RecordCount(), GetParam().beacons);

    Session okris_only;
    okris_only.okris_only = true;
    const ReadSummary filtered = ReadSatnogsCsv(okris_only, path);
    EXPECT_EQ(filtered.foreign_left_out, GetParam().beacons);
    EXPECT_EQ(okris_only.store.RecordCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(RealExports, SatnogsLargeExportTest,
                         testing::Values(
                             // CR LF line ends
                             LargeExportCase{"43617-482-20181022T023205Z-month.csv", 12934, 341},
                             // LF only: a CR LF-only reader finds no line at all
                             LargeExportCase{"44420-266-20210409T074243Z-all.csv", 4425, 3473}));

// ---- the import command -----------------------------------------------------------------------

class OpenSatnogsFilesTest : public SatnogsReadTest {
  protected:
    RecordingObserver observer{session};
    void FillStore(int records) {
        BeaconContent content;
        content.pwr_time1 = ToBcd(18, 9, 26, 20, 22, 48);
        for (int k = 0; k < records; ++k) AppendRecord(session.store, "old", content);
    }
};

TEST_F(OpenSatnogsFilesTest, ConfirmedImportStartsTheStoreAfresh) {
    FillStore(40);
    // An on-board time that is no valid date: the decoder leaves that field as it finds it.
    std::string line = BeaconLine("2021-01-01 00:00:01", 6);
    line.replace(20 + 2 * 21, 12, "FFFFFFFFFFFF");  // PWR time 1 at cell 22
    WriteFile(folder / "export.csv", line + "\n");

    const CommandSummary s =
        OpenSatnogsFiles(session, DialogResultFromPaths({folder / "export.csv"}));

    EXPECT_EQ(s.Beacons(), 1);
    ASSERT_EQ(session.store.RecordCount(), 1);
    EXPECT_EQ(MarkerOf(session.store[1]), 6);
    EXPECT_TRUE(session.store[1].PwrTime1.empty());
    EXPECT_EQ(session.store[1].CaptureTime.view(), "2021-01-01 00:00:01");
    EXPECT_FALSE(session.store.Find(2).has_value());
}

// The log list, the hex dump and the identification describe the old frames: they go with them.
TEST_F(OpenSatnogsFilesTest, ConfirmedImportClearsWhatDescribedTheOldRecords) {
    ReadText(BeaconLine("2021-01-01 00:00:01", 1) + "\n" + BeaconLine("2021-01-01 00:00:02", 2) +
             "\n");
    ASSERT_EQ(session.display.log.FrameCount(), 2u);
    ASSERT_EQ(session.display.satellite_identification, "QT7KVA (OKRIS-A)");
    // A frame of another satellite: decoded, but it names no OKRIS satellite.
    const std::string other = SatnogsExportLine("2021-01-01 00:00:03", Beacon(3, 270, "N6CP  "));
    WriteFile(folder / "export.csv", other + "\n");

    OpenSatnogsFiles(session, DialogResultFromPaths({folder / "export.csv"}));

    ASSERT_EQ(session.store.RecordCount(), 1);
    EXPECT_EQ(session.display.log.FrameCount(), 1u);
    EXPECT_EQ(session.display.log.LogLineCount(), kLogLinesPerFrame);
    Session fresh;
    ReadSummary unused;
    ReadSatnogsText(fresh, other + "\n", unused);
    EXPECT_EQ(session.display.log.HexDumpText(), fresh.display.log.HexDumpText());
    EXPECT_EQ(session.display.satellite_identification, "");
}

TEST_F(OpenSatnogsFilesTest, CancelChangesNothing) {
    FillStore(40);
    ReadText(BeaconLine("2021-01-01 00:00:01", 1) + "\n");
    session.display.chosen_files = {folder / "earlier.kss"};
    OpenSatnogsFiles(session, DialogResult{}, &observer);
    EXPECT_EQ(session.store.RecordCount(), 41);
    EXPECT_EQ(session.display.log.FrameCount(), 1u);
    EXPECT_TRUE(observer.pauses.empty());
}

TEST_F(OpenSatnogsFilesTest, TooManyNamesKeepsTheRecords) {
    FillStore(3);
    ReadText(BeaconLine("2021-01-01 00:00:01", 1) + "\n");
    OpenSatnogsFiles(session, DialogResult{DialogResult::Kind::TooManyNames, {}});
    EXPECT_EQ(session.store.RecordCount(), 4);
    EXPECT_EQ(session.display.log.FrameCount(), 1u);
}

TEST_F(OpenSatnogsFilesTest, RecordsOfAllFilesFollowOneAnother) {
    WriteFile(folder / "b.csv", BeaconLine("2021-01-01 00:00:02", 2) + "\n");
    WriteFile(folder / "a.csv", BeaconLine("2021-01-01 00:00:01", 1) + "\n");
    session.display.channels[0].caption = "kept";
    OpenSatnogsFiles(session, DialogResultFromPaths({folder / "b.csv", folder / "a.csv"}));
    ASSERT_EQ(session.store.RecordCount(), 2);
    EXPECT_EQ(MarkerOf(session.store[1]), 1);
    EXPECT_EQ(MarkerOf(session.store[2]), 2);
    EXPECT_EQ(session.workspace.InputPath, folder / "b.csv");
    EXPECT_EQ(session.display.channels[0].caption, "kept");  // no catalogue reset here
}

}  // namespace
}  // namespace okris
