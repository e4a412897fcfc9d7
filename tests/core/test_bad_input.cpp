// Inputs no good capture holds, through the commands the window runs (open, then "Write CSV File"
// and "Write TLM File") and through okris-cli. Each row says what is decoded, what the status line
// the status line or okris-cli's stderr and exit status say, and what is on disk afterwards.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "capture_test_support.h"
#include "export/channel_table.h"
#include "export/export_paths.h"
#include "export/telemetry_report.h"
#include "model/beacon_decoder.h"
#include "model/display_state.h"
#include "readers/file_choice.h"
#include "readers/kiss_reader.h"
#include "readers/load_status.h"
#include "readers/open_commands.h"
#include "readers/satnogs_csv.h"
#include "same_text.h"

namespace okris {
namespace {

using namespace test_support;
using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

// The bytes as a std::string, one char per byte, for writing and comparing file contents.
std::string Text(const Bytes& bytes) {
    return {bytes.begin(), bytes.end()};
}

// The three totals that the open commands and okris-cli's summary both report.
struct Counts {
    std::int64_t frames = 0, timestamp_frames = 0, beacons = 0;
};

// Counted from the reading rules alone: every non-empty piece a FEND closes is a frame; its
// unstuffed length counts DB DC and DB DD once.
Counts KissCountsByTheRules(std::string_view bytes) {
    Counts counts;
    std::size_t start = 0;
    // Each FEND closes the piece before it; bytes after the last FEND form no frame, which is why
    // a cut capture loses only its unfinished frame.
    for (std::size_t end = bytes.find('\xC0'); end != std::string_view::npos;
         start = end + 1, end = bytes.find('\xC0', start)) {
        const std::string_view piece = bytes.substr(start, end - start);
        // Consecutive FENDs give empty pieces, which are no frames, so a file made only of FENDs
        // counts 0.
        if (piece.empty()) continue;
        std::size_t length = 0;
        int type = -1;
        for (std::size_t i = 0; i < piece.size(); ++i, ++length) {
            int byte = static_cast<std::uint8_t>(piece[i]);
            const int next = i + 1 < piece.size() ? static_cast<std::uint8_t>(piece[i + 1]) : -1;
            // FESC followed by TFEND or TFESC is one unstuffed byte and is counted once; a FESC
            // followed by anything else counts as itself.
            if (byte == kFesc && (next == kTfend || next == kTfesc)) {
                byte = next == kTfend ? kFend : kFesc;
                ++i;
            }
            // The frame type is the first unstuffed byte, and `length` counts that byte too.
            if (type < 0) type = byte;
        }
        ++counts.frames;
        // A timestamp frame never counts as a beacon, whatever its length; any other frame of at
        // least 270 unstuffed bytes does.
        if (type == kTimestampFrameType)
            ++counts.timestamp_frames;
        else if (length >= 270)
            ++counts.beacons;
    }
    return counts;
}

// The same seed gives the same bytes, so a failing row fails again on rerun.
std::string RandomBytes(std::size_t n, std::uint32_t seed) {
    std::mt19937 random(seed);
    std::string out(n, '\0');
    for (char& c : out) c = static_cast<char>(random() & 0xFF);
    return out;
}

// Where the marker channel's byte sits in a SatNOGS line (the first of its two digits).
std::size_t MarkerDigitsAt() {
    // The hex digits begin at character 20 and each byte takes two, so a first cell of 5 gives 20
    // + 2 × 4 = 28.
    return 20 + 2 * static_cast<std::size_t>(ChannelAt(40).field.first_cell - 1);
}

// Single quotes stop the shell from expanding anything; an inner quote becomes '\'' (close,
// escaped quote, reopen), so it's becomes 'it'\''s'.
std::string ShellQuote(std::string_view s) {
    std::string out = "'";
    for (const char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// exit_status stays -1 when the shell could not run or okris-cli did not exit normally.
struct CliRun {
    int exit_status = -1;
    std::string stderr_text;
};

// okris-cli as a script would run it, in the C locale.
CliRun RunOkrisCli(const std::vector<std::string>& args, const TempFolder& scratch) {
    const std::string err = scratch / "cli-stderr.txt";
    // LC_ALL=C makes the C library's error texts, such as "No such file or directory", come out in
    // English, as the rows expect.
    std::string command = "LC_ALL=C " + ShellQuote(OKRIS_BIN_DIR "/okris-cli");
    for (const std::string& a : args) command += " " + ShellQuote(a);
    command += " >/dev/null 2>" + ShellQuote(err);
    // std::system runs the command through the shell and returns a wait status, which WIFEXITED
    // and WEXITSTATUS take apart.
    const int status = std::system(command.c_str());
    CliRun run;
    if (status != -1 && WIFEXITED(status)) run.exit_status = WEXITSTATUS(status);
    run.stderr_text = ReadFile(err);
    // Removed after reading, so the scratch folder holds only what the commands under test wrote.
    fs::remove(err);
    return run;
}

// The summary line okris-cli must print, with `written` appended before the newline. Counts {1, 0,
// 1}, 2 files, 1 unreadable, 1 record and 0 foreign give "okris-cli: 2 file(s) (1 unreadable), 1
// frames (0 timestamp), 1 beacons, 1 records (0 not from OKRIS-A/B); table: …".
std::string CliSummary(const Counts& c, std::int64_t files, std::int64_t unreadable,
                       std::int64_t records, std::int64_t foreign, const std::string& written) {
    return "okris-cli: " + std::to_string(files) + " file(s) (" + std::to_string(unreadable) +
           " unreadable), " + std::to_string(c.frames) + " frames (" +
           std::to_string(c.timestamp_frames) + " timestamp), " + std::to_string(c.beacons) +
           " beacons, " + std::to_string(records) + " records (" + std::to_string(foreign) +
           " not from OKRIS-A/B)" + written + "\n";
}

// Paths relative to `folder`, with folders listed as entries too, sorted so that two listings
// compare equal whatever order the directory gives.
std::vector<std::string> FilesUnder(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        names.push_back(fs::relative(entry.path(), folder).string());
    std::sort(names.begin(), names.end());
    return names;
}

// Counts only CRLF line ends, so a last line without one, or a line ending in a bare LF, is not
// counted.
std::int64_t LineCount(std::string_view text) {
    std::int64_t n = 0;
    for (std::size_t at = text.find("\r\n"); at != std::string_view::npos;
         at = text.find("\r\n", at + 2))
        ++n;
    return n;
}

// ---- capture files that open: what is decoded, the status line, and the files beside them
// ----------------

struct ReadableCase {
    const char* name;
    bool satnogs;
    std::string file_name;  // may hold blanks, non-ASCII letters and a subfolder
    // Builds the file's bytes; it is called once per run.
    std::function<std::string()> make;
    // Gets the built bytes, so rows of random content can be counted by the rules instead of a
    // fixed number.
    std::function<Counts(std::string_view bytes)> expected;
    std::function<void(const Session&)> check = [](const Session&) {};
};

// Expected counts that do not depend on the bytes.
std::function<Counts(std::string_view)> Fixed(std::int64_t frames, std::int64_t timestamps,
                                              std::int64_t beacons) {
    return [=](std::string_view) { return Counts{frames, timestamps, beacons}; };
}

// gtest prints a row by its name through this overload instead of dumping its bytes and functions.
void PrintTo(const ReadableCase& row, std::ostream* out) {
    *out << row.name;
}

class ReadableBadInputTest : public testing::TestWithParam<ReadableCase> {
  protected:
    void SetUp() override { InitChannelCatalogue(session.display); }
    Session session;
    // Declared after `session`, so it is built on an already constructed session.
    RecordingObserver observer{session};
    TempFolder folder;
};

TEST_P(ReadableBadInputTest, WindowAndOkrisCliDecodeTheSameAndKeepTheInput) {
    const ReadableCase& row = GetParam();
    const std::string input = folder / row.file_name;
    // Creates the subfolder when the row's file name holds one.
    fs::create_directories(fs::path(input).parent_path());
    const std::string bytes = row.make();
    WriteFile(input, bytes);
    const Counts expected = row.expected(bytes);

    // The window: File > Open, then TLM File > Write CSV File.
    const DialogResult chosen = DialogResultFromPaths({input});
    const CommandSummary read = row.satnogs ? OpenSatnogsFiles(session, chosen, &observer)
                                            : OpenKissFiles(session, chosen, &observer);
    EXPECT_EQ(read.UnreadableFiles(), 0);
    EXPECT_EQ(read.Frames(), expected.frames);
    EXPECT_EQ(read.TimestampFrames(), expected.timestamp_frames);
    EXPECT_EQ(read.Beacons(), expected.beacons);
    EXPECT_EQ(session.store.RecordCount(), expected.beacons);
    // The status line must be exactly what AfterLoadStatusText makes of the read's files and the
    // input path.
    EXPECT_EQ(session.display.status_line, AfterLoadStatusText(read.files, input));
    row.check(session);

    const std::string table = ChannelTablePath(input);
    ASSERT_TRUE(WriteChannelTable(session)) << session.display.status_line;
    EXPECT_EQ(session.display.status_line, table + " has been written");
    const std::string window_table = ReadFile(table);
    // One line more than there are beacons.
    EXPECT_EQ(LineCount(window_table), expected.beacons + 1);
    EXPECT_PRED_FORMAT2(SameText, ReadFile(input), bytes);
    // The input and the table are all that the folder holds, plus the subfolder entry when there
    // is one, so no temporary or extra file is left behind.
    EXPECT_EQ(FilesUnder(folder.path()).size(),
              fs::path(row.file_name).has_parent_path() ? 3u : 2u);

    // okris-cli on the same file writes the same table to the same place.
    fs::remove(table);
    // The window's table was removed just before, so the comparison below sees okris-cli's own
    // output.
    std::vector<std::string> args;
    if (row.satnogs) args.push_back("--satnogs");
    args.push_back(input);
    const CliRun cli = RunOkrisCli(args, folder);
    EXPECT_EQ(cli.exit_status, 0);
    // The foreign count is taken from the window's read, so the window and okris-cli must agree on
    // it.
    EXPECT_EQ(cli.stderr_text, CliSummary(expected, 1, 0, expected.beacons, read.ForeignRecords(),
                                          "; table: " + table));
    EXPECT_PRED_FORMAT2(SameText, ReadFile(table), window_table);
    EXPECT_PRED_FORMAT2(SameText, ReadFile(input), bytes);
}

// The capture time every SatNOGS row puts in its lines.
const std::string kTime = "2018-09-26 20:22:48";

INSTANTIATE_TEST_SUITE_P(
    Rows, ReadableBadInputTest,
    testing::Values(
        // KISS captures.
        ReadableCase{"EmptyFile", false, "empty.kss", [] { return std::string(); }, Fixed(0, 0, 0)},
        ReadableCase{"OnlyFends", false, "fends.kss", [] { return std::string(4096, '\xC0'); },
                     Fixed(0, 0, 0)},
        ReadableCase{"TenMegabytesOfRandomBytes", false, "random.kss",
                     [] { return RandomBytes(10 << 20, 7); }, &KissCountsByTheRules,
                     [](const Session& s) {
                         // Random bytes hold many pieces long enough to be taken for beacons.
                         EXPECT_GT(s.store.RecordCount(), 1000);
                     }},
        ReadableCase{"OneMegabyteFrame", false, "huge.kss",
                     [] { return Text(Kiss({Beacon(77, 1 << 20)})); }, Fixed(1, 0, 1),
                     [](const Session& s) {
                         // The frame length follows the frame, with no upper bound below one
                         // mebibyte.
                         EXPECT_EQ(s.workspace.FrameLength, 1 << 20);
                         EXPECT_EQ(MarkerOf(s.store[1]), 77);
                         // The hex-dump line covers the whole frame, not just its cells.
                         EXPECT_EQ(s.display.log.HexBytes(0).size(), std::size_t{1} << 20);
                     }},
        ReadableCase{"Frame269BytesIsNotABeacon", false, "269.kss",
                     [] { return Text(Kiss({Beacon(1, 269)})); }, Fixed(1, 0, 0)},
        ReadableCase{"Frame270BytesIsABeacon", false, "270.kss",
                     [] { return Text(Kiss({Beacon(1, 270)})); }, Fixed(1, 0, 1),
                     [](const Session& s) { EXPECT_EQ(MarkerOf(s.store[1]), 1); }},
        ReadableCase{"Frame300BytesWithType9OnlySetsTheTime", false, "type9.kss",
                     [] { return Text(Kiss({TimeFrame(kTime + std::string(280, 'x'))})); },
                     Fixed(1, 1, 0),
                     [](const Session& s) { EXPECT_EQ(s.workspace.CaptureTimeText, kTime); }},
        ReadableCase{"TruncatedCaptureLosesOnlyTheCutFrame", false, "cut.kss",
                     [] {
                         const std::string whole = Text(Kiss({Beacon(1), Beacon(2)}));
                         // Cutting off the last 100 bytes cuts into the second frame and removes
                         // its closing FEND, so only the first frame counts.
                         return whole.substr(0, whole.size() - 100);
                     },
                     Fixed(1, 0, 1), [](const Session& s) { EXPECT_EQ(MarkerOf(s.store[1]), 1); }},
        ReadableCase{
            "GarbageBetweenFrames", false, "garbage.kss",
            [] { return Text(Kiss({Beacon(1)})) + RandomBytes(200, 3) + Text(Kiss({Beacon(2)})); },
            &KissCountsByTheRules,
            [](const Session& s) {
                ASSERT_EQ(s.store.RecordCount(), 2);
                EXPECT_EQ(MarkerOf(s.store[1]), 1);
                EXPECT_EQ(MarkerOf(s.store[2]), 2);
            }},
        ReadableCase{"PathWithBlanksAndNonAsciiLetters", false, "Empfang März/Überflug 1 ö.kss",
                     [] { return Text(Kiss({Beacon(5)})); }, Fixed(1, 0, 1),
                     [](const Session& s) { EXPECT_EQ(MarkerOf(s.store[1]), 5); }},
        // SatNOGS exports.
        ReadableCase{"SatnogsOddLengthHex", true, "odd.csv",
                     [] {
                         // 539 digits make 270 bytes, the last from one digit; 75 make 38.
                         std::string beacon = SatnogsExportLine(kTime, Beacon(3, 271));
                         beacon.pop_back();
                         std::string short_line = SatnogsExportLine(kTime, Beacon(4, 270));
                         // Keeps the 20 characters before the digits and 75 digits, so this line
                         // is a frame but far too short to be a beacon.
                         short_line.resize(20 + 75);
                         return beacon + "\r\n" + short_line + "\r\n";
                     },
                     Fixed(2, 0, 1),
                     [](const Session& s) {
                         EXPECT_EQ(MarkerOf(s.store[1]), 3);
                         EXPECT_EQ(s.workspace.FrameLength, 270);  // the first line, read last
                     }},
        ReadableCase{"SatnogsNonHexCharacters", true, "nonhex.csv",
                     [] {
                         std::string line = SatnogsExportLine(kTime, Beacon(0xAB));
                         // The row expects marker 7 from these two characters, not 0xAB, and still
                         // one beacon, so non-hex characters do not end the line's frame.
                         line.replace(MarkerDigitsAt(), 2, "7z");
                         // Four more non-hex characters further into the data.
                         line.replace(60, 4, "g-?!");
                         return line + "\r\n";
                     },
                     Fixed(1, 0, 1), [](const Session& s) { EXPECT_EQ(MarkerOf(s.store[1]), 7); }},
        ReadableCase{"SatnogsLineOf10000Characters", true, "long.csv",
                     [] {
                         std::string line = SatnogsExportLine(kTime, Beacon(9));
                         // Pads the line with 'A' digits to 10000 characters, which gives (10000 -
                         // 20) / 2 = 4990 bytes of frame.
                         line.resize(10000, 'A');
                         return line + "\r\n";
                     },
                     Fixed(1, 0, 1),
                     [](const Session& s) {
                         EXPECT_EQ(s.workspace.FrameLength, (10000 - 20) / 2);
                         EXPECT_EQ(MarkerOf(s.store[1]), 9);
                     }},
        ReadableCase{"SatnogsNulBytes", true, "nul.csv",
                     [] {
                         std::string line = SatnogsExportLine(kTime, Beacon(6));
                         // One NUL in the time and one in the data; the check below shows the time
                         // keeps its NUL instead of being cut short there.
                         line[4] = '\0';
                         line[400] = '\0';
                         // A line of 30 NULs counts as a frame but not as a beacon.
                         return line + "\r\n" + std::string(30, '\0') + "\r\n";
                     },
                     Fixed(2, 0, 1),
                     [](const Session& s) {
                         EXPECT_EQ(MarkerOf(s.store[1]), 6);
                         std::string time = kTime;
                         time[4] = '\0';
                         EXPECT_EQ(s.store[1].CaptureTime.view(), time);
                     }},
        ReadableCase{"SatnogsOnlyAHeader", true, "header.csv",
                     [] { return std::string("timestamp|frame|observer\r\n"); }, Fixed(1, 0, 0)},
        ReadableCase{"SatnogsResavedWithByteOrderMark", true, "bom.csv",
                     [] {
                         // Spreadsheets saving "CSV UTF-8" put a byte-order mark first.
                         return "\xEF\xBB\xBF" + SatnogsExportLine(kTime, Beacon(1)) + "\r\n" +
                                SatnogsExportLine(kTime, Beacon(2)) + "\r\n";
                     },
                     Fixed(2, 0, 2),
                     [](const Session& s) {
                         // The byte-order mark must not spoil the first line: record 2, read from
                         // it, still has the plain kTime.
                         ASSERT_EQ(s.store.RecordCount(), 2);
                         EXPECT_EQ(MarkerOf(s.store[2]), 1);  // the first line is read last
                         EXPECT_EQ(s.store[2].CaptureTime.view(), kTime);
                     }}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- capture files that cannot be read -------------------------------------------------------
// Tests run as root, so a missing read permission is shown by paths that cannot be opened at all.

struct UnreadableCase {
    const char* name;
    std::string path;  // below the test folder
    std::function<void(const TempFolder&)> make;
    // The text after "could not read <path>: ", in the status line and in okris-cli's stderr
    // alike.
    std::string reason;
};

// gtest prints a row by its name through this overload.
void PrintTo(const UnreadableCase& row, std::ostream* out) {
    *out << row.name;
}

class UnreadableInputTest : public testing::TestWithParam<UnreadableCase> {
  protected:
    void SetUp() override { InitChannelCatalogue(session.display); }
    Session session;
    RecordingObserver observer{session};
    TempFolder folder;
};

TEST_P(UnreadableInputTest, IsNamedAndTheOtherFilesAreStillRead) {
    const UnreadableCase& row = GetParam();
    row.make(folder);
    const std::string bad = folder / row.path;
    const std::string good = folder / "zz-good.kss";  // sorts after every bad path
    WriteFile(good, Kiss({Beacon(4)}));
    // Taken after setup, so the comparison below shows that reading created, changed and removed
    // nothing.
    const std::vector<std::string> before = FilesUnder(folder.path());
    const std::string reason_text = "could not read " + bad + ": " + row.reason;

    const CommandSummary read =
        OpenKissFiles(session, DialogResultFromPaths({good, bad}), &observer);
    // Exactly one of the two paths is unreadable, and the good file's beacon is still read.
    EXPECT_EQ(read.UnreadableFiles(), 1);
    ASSERT_EQ(session.store.RecordCount(), 1);
    EXPECT_EQ(MarkerOf(session.store[1]), 4);
    // The status line names the unreadable file, even though a good file was read in the same
    // command.
    EXPECT_EQ(session.display.status_line, reason_text);
    // The window is told of the bad file too, and refreshes its display all the same.
    EXPECT_EQ(observer.files_read.size(), 2u);
    EXPECT_EQ(FilesUnder(folder.path()), before);

    const std::string table = ChannelTablePath(good);
    // okris-cli gets the paths in the other order, bad first; it must still read the good file,
    // then exit with status 1.
    const CliRun cli = RunOkrisCli({bad, good}, folder);
    EXPECT_EQ(cli.exit_status, 1);
    // The reason line comes before the summary, which counts 2 files, 1 of them unreadable, and
    // one beacon.
    EXPECT_EQ(cli.stderr_text, "okris-cli: " + reason_text + "\n" +
                                   CliSummary({1, 0, 1}, 2, 1, 1, 0, "; table: " + table));
    // The table holds the good file's one record plus one more line.
    EXPECT_EQ(LineCount(ReadFile(table)), 2);
}

// The first and third reasons are the C library's English texts for a missing path and a path
// through a regular file; the folder case has a text of its own.
INSTANTIATE_TEST_SUITE_P(
    Rows, UnreadableInputTest,
    testing::Values(UnreadableCase{"Missing", "missing.kss", [](const TempFolder&) {},
                                   "No such file or directory"},
                    UnreadableCase{
                        "Folder", "a folder.kss",
                        [](const TempFolder& f) { fs::create_directory(f / "a folder.kss"); },
                        "is a folder, not a file"},
                    UnreadableCase{"BelowARegularFile", "plain.kss/inner.kss",
                                   [](const TempFolder& f) { WriteFile(f / "plain.kss", "x"); },
                                   "Not a directory"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- exports that cannot be written ----------------------------------------------------------

struct UnwritableCase {
    const char* name;
    // Joined to the test folder; it may pass through folders or files that the row's `make`
    // creates.
    std::string path;  // below the test folder
    std::function<void(const TempFolder&)> make;
    // The text after "could not write <path>: ".
    std::string reason;
};

void PrintTo(const UnwritableCase& row, std::ostream* out) {
    *out << row.name;
}

class UnwritableOutputTest : public testing::TestWithParam<UnwritableCase> {
  protected:
    // Every row starts from a session holding the two beacons of in.kss, so each export has
    // records to write; a failed ASSERT here skips the test body.
    void SetUp() override {
        InitChannelCatalogue(session.display);
        WriteFile(input, Kiss({Beacon(1), Beacon(2)}));
        OpenKissFiles(session, DialogResultFromPaths({input}));
        ASSERT_EQ(session.store.RecordCount(), 2);
    }
    Session session;
    TempFolder folder;
    // Declared after `folder`, so the folder exists when this path is built from it.
    std::string input = folder / "in.kss";
};

TEST_P(UnwritableOutputTest, IsReportedAndNothingIsLeftBehind) {
    const UnwritableCase& row = GetParam();
    row.make(folder);
    const std::string target = folder / row.path;
    const std::vector<std::string> before = FilesUnder(folder.path());
    const std::string reason_text = "could not write " + target + ": " + row.reason;

    // Both exports are aimed at the same target and must fail with the same reason, each setting
    // the status line.
    EXPECT_FALSE(WriteChannelTableTo(session, target));
    EXPECT_EQ(session.display.status_line, reason_text);
    EXPECT_FALSE(WriteTelemetryReportTo(session, target));
    EXPECT_EQ(session.display.status_line, reason_text);
    // No partial file was left at the target or beside it.
    EXPECT_EQ(FilesUnder(folder.path()), before);

    // okris-cli is run once for each export option against the same target.
    for (const char* option : {"--csv", "--report"}) {
        SCOPED_TRACE(option);
        std::vector<std::string> args = {option, target, input};
        const CliRun cli = RunOkrisCli(args, folder);
        EXPECT_EQ(cli.exit_status, 1);
        // Searched for rather than compared, since stderr also holds the summary line.
        EXPECT_NE(cli.stderr_text.find("okris-cli: " + reason_text + "\n"), std::string::npos)
            << cli.stderr_text;
        // The input's two records were still read although the write failed.
        EXPECT_NE(cli.stderr_text.find(" 2 records"), std::string::npos) << cli.stderr_text;
    }
}

// The folder case has a reason of its own; the other two are the C library's texts.
INSTANTIATE_TEST_SUITE_P(
    Rows, UnwritableOutputTest,
    testing::Values(UnwritableCase{"FolderMissing", "no such folder/out.csv",
                                   [](const TempFolder&) {}, "No such file or directory"},
                    UnwritableCase{"BelowARegularFile", "plain.txt/out.csv",
                                   [](const TempFolder& f) { WriteFile(f / "plain.txt", "keep"); },
                                   "Not a directory"},
                    UnwritableCase{"TargetIsAFolder", "out.csv",
                                   [](const TempFolder& f) { fs::create_directory(f / "out.csv"); },
                                   "is a folder"}),
    [](const auto& info) { return std::string(info.param.name); });

// Files may grow to `bytes` at most while it lives: a write past that fails as on a full disk,
// which root cannot be kept from otherwise. Child processes inherit the limit.
class FileSizeLimit {
  public:
    // Only the soft limit changes; the hard limit stays, so the destructor can restore the old
    // soft limit.
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        // Ignoring SIGXFSZ makes a write past the limit fail with EFBIG ("File too large") instead
        // of the signal ending the test process.
        old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Undoes the constructor's steps in reverse: first the limit, then the old handler.
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, old_handler_);
    }
    // Not copyable: each copy would restore the saved limit and handler again.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    // The limits in force before, restored at destruction.
    rlimit saved_{};
    void (*old_handler_)(int) = SIG_DFL;
};

TEST_F(UnwritableOutputTest, ExistingExportsSurviveAFailedRewriteUnchanged) {
    const std::string table = ChannelTablePath(input);
    const std::string report = TelemetryReportPath(input);
    // Both old files are far under the 1024-byte limit, so only the new exports can run into it.
    const std::string old_table = "time;old table\r\n";
    const std::string old_report = "old report\r\n";
    WriteFile(table, old_table);
    WriteFile(report, old_report);
    const std::vector<std::string> before = FilesUnder(folder.path());

    // Start as true, so a false afterwards can only come from the calls.
    bool table_written = true, report_written = true;
    std::string table_status, report_status;
    CliRun cli;
    {
        // Both exports are larger than this; their old files are not.
        FileSizeLimit limit(1024);
        table_written = WriteChannelTable(session);
        table_status = session.display.status_line;
        report_written = WriteTelemetryReport(session);
        report_status = session.display.status_line;
        // The child inherits the limit; the checks below expect it to fail on the table as well as
        // on the report.
        cli = RunOkrisCli({"--report", report, input}, folder);
    }
    // Each export fails with the C library's text for EFBIG.
    EXPECT_FALSE(table_written);
    EXPECT_EQ(table_status, "could not write " + table + ": File too large");
    EXPECT_FALSE(report_written);
    EXPECT_EQ(report_status, "could not write " + report + ": File too large");
    EXPECT_EQ(cli.exit_status, 1);
    EXPECT_NE(cli.stderr_text.find("okris-cli: could not write " + table + ": File too large\n"),
              std::string::npos)
        << cli.stderr_text;
    EXPECT_NE(cli.stderr_text.find("okris-cli: could not write " + report + ": File too large\n"),
              std::string::npos)
        << cli.stderr_text;

    // A failed rewrite leaves the old contents byte for byte.
    EXPECT_PRED_FORMAT2(SameText, ReadFile(table), old_table);
    EXPECT_PRED_FORMAT2(SameText, ReadFile(report), old_report);
    EXPECT_EQ(FilesUnder(folder.path()), before);  // no temporary file left behind

    // With room again, the same commands replace both.
    EXPECT_TRUE(WriteChannelTable(session));
    // Two records plus one more line.
    EXPECT_EQ(LineCount(ReadFile(table)), 3);
    EXPECT_TRUE(WriteTelemetryReport(session));
    // Rewritten once the limit is gone.
    EXPECT_NE(ReadFile(report), old_report);
}

}  // namespace
}  // namespace okris
