// The channel table and the telemetry report: names, bytes, columns, atomic replacement, and one
// golden file of each for the sample capture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "capture_test_support.h"
#include "export/atomic_file_writer.h"
#include "export/channel_table.h"
#include "export/export_paths.h"
#include "export/table_number.h"
#include "export/telemetry_report.h"
#include "model/beacon_decoder.h"
#include "model/display_forms.h"
#include "model/display_state.h"
#include "model/record_browser.h"
#include "readers/open_commands.h"
#include "same_text.h"

namespace okris {
namespace {

using namespace test_support;
namespace fs = std::filesystem;

// Splits text at each CR LF and drops the terminators. Trailing bytes without a final CR LF leave
// start short of the size and fail the test; empty text gives no lines.
std::vector<std::string> SplitCrLf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end = text.find("\r\n"); end != std::string::npos;
         end = text.find("\r\n", start)) {
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    EXPECT_EQ(start, text.size()) << "the last line must end with CR LF";
    return lines;
}

// getline drops the empty field after a final separator, so it is added back: "a;b;" gives {"a",
// "b", ""}. An empty line gives no fields at all.
std::vector<std::string> SplitAt(const std::string& line, char separator) {
    std::vector<std::string> fields;
    std::stringstream in(line);
    for (std::string f; std::getline(in, f, separator);) fields.push_back(f);
    if (!line.empty() && line.back() == separator) fields.emplace_back();
    return fields;
}

// ---- names ------------------------------------------------------------------------------------

struct StemCase {
    const char* name;
    std::string input, stem;
};

class ExportStemTest : public testing::TestWithParam<StemCase> {};

// The cut is taken at the first dot of the last path component only, and both export paths append
// their suffix to that stem. For example, "/data/pass1.2018.kss" gives "/data/pass1", then
// "/data/pass1_beacon.csv" and "/data/pass1.tlm".
TEST_P(ExportStemTest, CutsAtTheFirstDotOfTheFileName) {
    EXPECT_EQ(ExportStem(GetParam().input), GetParam().stem);
    EXPECT_EQ(ChannelTablePath(GetParam().input), GetParam().stem + "_beacon.csv");
    EXPECT_EQ(TelemetryReportPath(GetParam().input), GetParam().stem + ".tlm");
}

INSTANTIATE_TEST_SUITE_P(
    Stems, ExportStemTest,
    testing::Values(
        StemCase{"Plain", "/data/pass1.kss", "/data/pass1"},
        // A dotted folder used to send the exports to its parent folder.
        StemCase{"DottedFolder", "/data/old.captures/pass1.kss", "/data/old.captures/pass1"},
        StemCase{"TwoDots", "/data/pass1.2018.kss", "/data/pass1"},
        StemCase{"NoDotKeepsThePath", "/data/old.captures/pass1", "/data/old.captures/pass1"},
        StemCase{"Relative", "pass1.kss", "pass1"}, StemCase{"DotFirst", "/data/.kss", "/data/"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the channel table ------------------------------------------------------------------------

class ExportTest : public testing::Test {
  protected:
    // Fills the channel captions the exports write and points the input path into the temporary
    // folder, so every export lands there.
    void SetUp() override {
        InitChannelCatalogue(session.display);
        session.workspace.InputPath = folder / "pass1.kss";
    }
    // Appends one record with the given reception time to the session's store; the default content
    // is empty.
    void AddRecord(std::string_view time, const BeaconContent& content = {}) {
        AppendRecord(session.store, time, content);
    }
    Session session;
    TempFolder folder;
};

TEST_F(ExportTest, TableWithoutRecordsIsTheHeaderLine) {
    ASSERT_TRUE(WriteChannelTable(session));
    const std::string path = folder / "pass1_beacon.csv";
    EXPECT_EQ(session.display.status_line, path + " has been written");
    const auto lines = SplitCrLf(ReadFile(path));
    ASSERT_EQ(lines.size(), 1u);
    // Every field, the last included, is followed by ';'.
    const auto fields = SplitAt(lines[0], ';');
    ASSERT_EQ(fields.size(), 103u);  // "time", 101 captions, and the empty field after the last ";"
    EXPECT_EQ(fields[0], "time");
    EXPECT_EQ(fields[1], "Solar 1/2 Volt");
    EXPECT_EQ(fields[101], "SP -Z Temp");
    EXPECT_EQ(fields[102], "");
}

// Each pair is a channel index and a raw value. The table must carry the stored scaled value in
// the general form, not the two-decimal text shown in the window.
TEST_F(ExportTest, RowsCarryStoredValuesInTheGeneralForm) {
    AddRecord("2018-09-26 20:22:48",
              WithRaw({{0, 12499},  // 54.9806012: shown with two decimals, exported whole
                       {9, 5},
                       {12, -896},  // -3.5
                       {58, 4294967295},
                       {11, 3}}));  // 0.19531250100000003
    // A record with an empty reception time; its row must still start with the separator.
    AddRecord("");

    ASSERT_TRUE(WriteChannelTable(session));
    const auto lines = SplitCrLf(ReadFile(folder / "pass1_beacon.csv"));
    ASSERT_EQ(lines.size(), 3u);
    const auto row = SplitAt(lines[1], ';');
    ASSERT_EQ(row.size(), 103u);
    EXPECT_EQ(row[0], "2018-09-26 20:22:48");
    EXPECT_EQ(row[1 + 0], "54.9806012");
    EXPECT_EQ(row[1 + 9], "5");
    EXPECT_EQ(row[1 + 12], "-3.5");
    EXPECT_EQ(row[1 + 58], "4294967295");
    EXPECT_EQ(row[1 + 11], "0.195312501");    // 15 significant digits
    // The row opens with an empty time field, then channel 0 of the empty content, which is
    // written as 0.
    EXPECT_EQ(lines[2].substr(0, 3), ";0;");  // empty reception time
}

// 3*4096+5 = 12293 records, so the file must hold 12294 lines, counting the header.
TEST_F(ExportTest, ManyRecordsFormattedInBlocksStayInRecordOrder) {
    // Several blocks of rows and a part block, formatted apart: every row once, in order.
    constexpr int kRecords = 3 * 4096 + 5;
    // Record n has time text n and raw channel 44 set to n % 7, so each row shows both its place
    // and its value. For example, n = 10 gives "10" and "3".
    for (int n = 1; n <= kRecords; ++n) AddRecord(std::to_string(n), WithRaw({{44, n % 7}}));
    ASSERT_TRUE(WriteChannelTable(session));
    const auto lines = SplitCrLf(ReadFile(folder / "pass1_beacon.csv"));
    ASSERT_EQ(lines.size(), kRecords + 1u);
    for (int n = 1; n <= kRecords; ++n) {
        const auto row = SplitAt(lines[static_cast<std::size_t>(n)], ';');
        ASSERT_EQ(row[0], std::to_string(n));
        ASSERT_EQ(row[1 + 44], std::to_string(n % 7)) << n;
    }
}

TEST_F(ExportTest, TableUsesTheSessionsDecimalSeparator) {
    AddRecord("t", WithRaw({{12, 832}}));  // 3.25
    // The separator is set after the record is stored, so it is taken when the export runs.
    session.decimal_separator = ',';
    ASSERT_TRUE(WriteChannelTable(session));
    const auto row = SplitAt(SplitCrLf(ReadFile(folder / "pass1_beacon.csv"))[1], ';');
    EXPECT_EQ(row[1 + 12], "3,25");
}

// Without an input path there is no name to derive. Both exports must fail with the same status
// and create nothing.
TEST_F(ExportTest, NoInputFileWritesNothing) {
    session.workspace.InputPath.clear();
    EXPECT_FALSE(WriteChannelTable(session));
    EXPECT_EQ(session.display.status_line, "no input file");
    EXPECT_FALSE(WriteTelemetryReport(session));
    EXPECT_EQ(session.display.status_line, "no input file");
    EXPECT_TRUE(FilesIn(folder.path()).empty());
}

// The second export, from an empty store, must leave only the header line. The folder must hold
// nothing but the final file, so no temporary file remains.
TEST_F(ExportTest, SecondExportReplacesTheFirst) {
    AddRecord("first");
    ASSERT_TRUE(WriteChannelTable(session));
    session.store.Clear();
    ASSERT_TRUE(WriteChannelTable(session));
    EXPECT_EQ(SplitCrLf(ReadFile(folder / "pass1_beacon.csv")).size(), 1u);
    EXPECT_EQ(FilesIn(folder.path()), std::vector<std::string>{"pass1_beacon.csv"});
}

TEST_F(ExportTest, FailedWritesSayWhereAndLeaveNoTrace) {
    // A folder where the file should go: neither export can replace it.
    fs::create_directory(folder / "pass1_beacon.csv");
    fs::create_directory(folder / "pass1.tlm");
    WriteFile(folder / "pass1_beacon.csv/inside", "kept");
    // Both writers are run in turn on the same session. Each must fail without claiming success,
    // with a status that starts with the folder path.
    for (auto write : {&WriteChannelTable, &WriteTelemetryReport}) {
        EXPECT_FALSE(write(session));
        const std::string& status = session.display.status_line;
        EXPECT_EQ(status.find("has been written"), std::string::npos) << status;
        EXPECT_TRUE(status.starts_with("could not write " + folder.path().string())) << status;
    }
    EXPECT_PRED_FORMAT2(SameText, ReadFile(folder / "pass1_beacon.csv/inside"), "kept");
    // The two entries are the two blocking folders.
    EXPECT_EQ(FilesIn(folder.path()).size(), 2u);  // no temporary file left behind
}

// The status must name the full intended export path inside the missing folder.
TEST_F(ExportTest, MissingFolderIsReported) {
    session.workspace.InputPath = folder / "gone/pass1.kss";
    EXPECT_FALSE(WriteChannelTable(session));
    EXPECT_NE(session.display.status_line.find(folder / "gone/pass1_beacon.csv"),
              std::string::npos);
}

// Values where a shortcut could go wrong: signed zeros, limits of the exact paths, scaled raw
// fields, and any bit pattern at all.
std::vector<double> TableNumberCases() {
    std::vector<double> values = {0.0,
                                  -0.0,
                                  1.0,
                                  -1.0,
                                  0.5,
                                  -0.5,
                                  1.0 / 256,
                                  -255.0 / 256,
                                  9999999.99609375,
                                  1e7 + 0.5,
                                  1e7 - 1.0 / 256,
                                  999999999999999.0,
                                  1e15,
                                  -1e15,
                                  1e16 + 2,
                                  4294967295.0,
                                  0.1,
                                  0.1 + 0.2,
                                  1e-5,
                                  1e-4,
                                  123456789012345.5,
                                  1234567890123456.0,
                                  12345678.00390625,
                                  123456789.00390625,
                                  std::numeric_limits<double>::infinity(),
                                  -std::numeric_limits<double>::infinity(),
                                  std::numeric_limits<double>::quiet_NaN(),
                                  std::numeric_limits<double>::denorm_min(),
                                  1e300};
    // Every multiple of 7/256 from -273.4375 to 273.4375, which covers values with short exact
    // binary fractions.
    for (std::int64_t n = -70000; n <= 70000; n += 7)
        values.push_back(static_cast<double>(n) / 256);
    // Raw fields as the decoder scales them.
    std::mt19937_64 random(5);
    // Random 16-bit raws times each scale factor. The fixed seed makes the list the same on every
    // run.
    for (const double factor : {0.0043988, 333.333, 0.065104167, 0.0001525, 0.00527859})
        for (int k = 0; k < 2000; ++k)
            values.push_back(static_cast<double>(static_cast<std::int16_t>(random())) * factor);
    // Random 64-bit patterns reinterpreted as doubles, so sign, exponent and mantissa all vary.
    for (int k = 0; k < 2000; ++k) {
        const std::uint64_t bits = random();
        double any;
        std::memcpy(&any, &bits, sizeof any);
        values.push_back(any);
    }
    // Neighbours that differ in their low bits only, yet not in 15 digits.
    for (int k = 0; k < 4096; ++k) values.push_back(1.0 + std::ldexp(k, -40));
    return values;
}

// WriteTableNumber fills a buffer of kMaxTableNumberChars and returns the count written. Its text
// must match FormatGeneral for every case and both separators; hexfloat prints the exact failing
// value.
TEST(TableNumber, SameTextAsTheGeneralForm) {
    const std::vector<double> values = TableNumberCases();
    for (const char separator : {'.', ','}) {
        for (const double v : values) {
            char text[kMaxTableNumberChars];
            const std::string fast(text, WriteTableNumber(text, v, separator));
            ASSERT_EQ(fast, FormatGeneral(v, separator)) << std::hexfloat << v;
        }
    }
}

TEST(TableNumber, RememberedTextsAreAlwaysTheTextsOfTheirOwnValues) {
    // Each value several times, shuffled over a few columns: texts are found again, and slots are
    // taken over by other values (there are far more values than slots).
    std::vector<double> values = {0.0, -0.0, 0.0, -0.0};
    for (int round = 0; round < 3; ++round) {
        const std::vector<double> cases = TableNumberCases();
        values.insert(values.end(), cases.begin(), cases.end());
    }
    // The shuffle starts at index 4 and uses a fixed seed, so each run uses the same order.
    std::shuffle(values.begin() + 4, values.end(), std::mt19937_64(11));
    constexpr std::size_t kColumns = 3;
    for (const char separator : {'.', ','}) {
        // One memory of texts per column, bound to one separator; Write takes the column index
        // with the value.
        TableNumberTexts texts(kColumns, separator);
        for (std::size_t k = 0; k < values.size(); ++k) {
            char out[kMaxTableNumberChars];
            const std::string remembered(out, texts.Write(out, k % kColumns, values[k]));
            ASSERT_EQ(remembered, FormatGeneral(values[k], separator))
                << "value " << k << ": " << std::hexfloat << values[k];
        }
    }
}

// ---- atomic replacement -----------------------------------------------------------------------

TEST(AtomicFileWriter, UnfinishedWriteLeavesTheOldFile) {
    // Without Commit, the writer's destruction must leave the old contents and no temporary file
    // beside it.
    TempFolder folder;
    WriteFile(folder / "table.csv", "old contents");
    {
        AtomicFileWriter writer(folder / "table.csv");
        writer.Write(std::string(3 << 20, 'x'));  // more than one buffer: bytes reach the disk
        // No Commit: as when formatting or writing stopped half-way.
    }
    EXPECT_PRED_FORMAT2(SameText, ReadFile(folder / "table.csv"), "old contents");
    EXPECT_EQ(FilesIn(folder.path()), std::vector<std::string>{"table.csv"});
}

// Replacing through a symbolic link must change the target's contents and keep the link itself.
TEST(AtomicFileWriter, SymbolicLinkStaysALink) {
    TempFolder folder;
    WriteFile(folder / "real.csv", "old");
    fs::create_symlink(folder / "real.csv", folder / "link.csv");
    std::string error;
    ASSERT_TRUE(WriteFileAtomically(folder / "link.csv", "new", error)) << error;
    EXPECT_TRUE(fs::is_symlink(folder / "link.csv"));
    EXPECT_PRED_FORMAT2(SameText, ReadFile(folder / "real.csv"), "new");
}

TEST(AtomicFileWriter, DevicesAreWrittenIntoNotReplaced) {
    // Renaming a temporary file over /dev/null would turn it into a plain file.
    EXPECT_TRUE(IsSpecialFile("/dev/null"));
    TempFolder folder;
    WriteFile(folder / "plain", "x");
    EXPECT_FALSE(IsSpecialFile(folder / "plain"));
    EXPECT_FALSE(IsSpecialFile(folder.path().string()));
    EXPECT_FALSE(IsSpecialFile(folder / "missing"));
}

// ---- the telemetry report ---------------------------------------------------------------------

class ReportTest : public ExportTest {
  protected:
    // Writes the report, checks the success status and returns its lines for inspection.
    std::vector<std::string> ReportLines() {
        EXPECT_TRUE(WriteTelemetryReport(session));
        EXPECT_EQ(session.display.status_line, (folder / "pass1.tlm") + " has been written");
        return SplitCrLf(ReadFile(folder / "pass1.tlm"));
    }
    // Loads the same frame as a KISS frame and decodes it into the session, which adds to the
    // display log.
    void DecodeOneBeacon() {
        session.workspace.LoadKissFrame(Beacon(3));
        DecodeBeacon(session);
    }
};

TEST_F(ReportTest, LayoutWithAFullLogBlock) {
    DecodeOneBeacon();
    DecodeOneBeacon();  // only the first frame's block is reported
    ShowRecord(session, 1);
    const auto lines = ReportLines();
    ASSERT_EQ(lines.size(), 66u);
    EXPECT_EQ(lines[0], std::string(kReportTitle) + "   " + std::string(kReportCredit));
    EXPECT_EQ(lines[1], std::string(55, '='));
    EXPECT_EQ(lines[2], "QT7KVA (OKRIS-A)");
    EXPECT_EQ(lines[3], "");
    for (int k = 4; k < 54; ++k) EXPECT_EQ(lines[static_cast<std::size_t>(k)].size(), 80u) << k;
    EXPECT_EQ(lines[54], "");
    for (std::size_t k = 0; k < 11; ++k) EXPECT_EQ(lines[55 + k], session.display.log.LogLine(k));
}

TEST_F(ReportTest, PairLineColumns) {
    ShowRecord(session, 1);  // no record: every box shows its empty-record text
    session.display.channels[12].value = "21.50";
    session.display.channels[13].value = "";
    session.display.channels[13].unit = "";
    const std::string line = ReportLines()[4 + 6];  // channels 12 and 13
    ASSERT_EQ(line.size(), 80u);
    EXPECT_EQ(line.substr(0, 20), "Batt 1 Temp         ");
    EXPECT_EQ(line.substr(20, 10), "21.50     ");
    EXPECT_EQ(line.substr(30, 8),
              "\xB0"
              "C      ");  // one byte for the degree sign
    EXPECT_EQ(line.substr(38, 4), " |  ");
    EXPECT_EQ(line.substr(42, 20), "Batt 1 Volt         ");
    EXPECT_EQ(line.substr(62, 18), std::string(18, ' '));  // empty value and unit keep their places
}

TEST_F(ReportTest, LongTextsPushTheLineInsteadOfBeingCut) {
    session.display.channels[0].caption = std::string(25, 'c');
    session.display.channels[0].value = "123456789012";
    const std::string line = ReportLines()[4];
    // A caption 5 too wide and a value 2 too wide push the rest of the line out by 7 characters,
    // and nothing is cut.
    EXPECT_EQ(line.size(), 80u + 5 + 2);
    EXPECT_EQ(line.substr(0, 37), std::string(25, 'c') + "123456789012");
}

TEST_F(ReportTest, Channel100HasNoPlaceAndChannel99EndsTheLastPair) {
    session.display.channels[99].value = "v99";
    session.display.channels[100].value = "v100";
    const auto lines = ReportLines();
    ASSERT_EQ(lines.size(), 66u);
    // Channel 99 is the right half of the last pair line; channel 100 appears on no line.
    EXPECT_EQ(lines[53].substr(42, 23), "SP +Y Temp          v99");
    for (const std::string& line : lines) EXPECT_EQ(line.find("v100"), std::string::npos);
}

// Fixed-width readers find the log block by line number, whatever the log holds.
class ReportLogBlockTest : public ReportTest, public testing::WithParamInterface<int> {};

// Whether there are 0, 1 or 2 frames, the report keeps 66 lines. Absent log lines are empty, and
// any decoded frame fills the first log line.
TEST_P(ReportLogBlockTest, AlwaysSixtySixLinesMissingLogLinesEmpty) {
    const int frames = GetParam();
    for (int k = 0; k < frames; ++k) DecodeOneBeacon();
    ShowRecord(session, 1);
    const auto lines = ReportLines();
    ASSERT_EQ(lines.size(), 66u);
    EXPECT_EQ(lines[53].substr(42, 10), "SP +Y Temp");
    EXPECT_EQ(lines[54], "");
    for (std::size_t k = 0; k < 11; ++k) {
        const std::string expected =
            k < session.display.log.LogLineCount() ? session.display.log.LogLine(k) : "";
        EXPECT_EQ(lines[55 + k], expected) << "log line " << k;
    }
    if (frames > 0) {
        EXPECT_FALSE(lines[55].empty());
    }
}

INSTANTIATE_TEST_SUITE_P(FramesDecoded, ReportLogBlockTest, testing::Values(0, 1, 2),
                         [](const auto& info) { return std::to_string(info.param) + "Frames"; });

// ---- golden files -----------------------------------------------------------------------------

// The sample capture read as the window reads it, exported with "." as decimal separator.
class GoldenTest : public testing::Test {
  protected:
    // Copies the sample into the temporary folder so the exports are written beside it. It is then
    // opened through OpenKissFiles and finished with FinishFileLoad, as in the window.
    void SetUp() override {
        const std::string sample = folder / "sample.kss";
        fs::copy_file(OKRIS_SOURCE_DIR "/samples/sample.kss", sample);
        InitChannelCatalogue(session.display);
        const CommandSummary read = OpenKissFiles(session, DialogResultFromPaths({sample}));
        ASSERT_EQ(read.UnreadableFiles(), 0);
        UiHost no_keys;
        FinishFileLoad(session, no_keys);  // what the window does after the file
    }
    // Both tests assert that the golden text is not empty before comparing, so an empty export
    // cannot match a missing or empty golden file.
    static std::string Golden(const char* name) {
        return ReadFile(std::string(OKRIS_TEST_DATA_DIR "/golden/") + name);
    }
    Session session;
    TempFolder folder;
};

// The table's name comes from the copied file's stem, giving sample_beacon.csv.
TEST_F(GoldenTest, ChannelTable) {
    ASSERT_TRUE(WriteChannelTable(session));
    const std::string golden = Golden("sample_beacon.csv");
    ASSERT_FALSE(golden.empty());
    EXPECT_PRED_FORMAT2(SameText, ReadFile(folder / "sample_beacon.csv"), golden);
}

TEST_F(GoldenTest, TelemetryReport) {
    ASSERT_TRUE(WriteTelemetryReport(session));
    const std::string golden = Golden("sample.tlm");
    ASSERT_FALSE(golden.empty());
    EXPECT_PRED_FORMAT2(SameText, ReadFile(folder / "sample.tlm"), golden);
}

}  // namespace
}  // namespace okris
