// okris-cli --satellite run as a script runs it: the table holds the full table's rows of that
// satellite's records (told apart here by the order the capture was written in, apart from the
// program's reading of callsigns), also within a range; the report describes the first of them
// as it describes record 1 of a capture holding only them; a live run still records every
// beacon; and the chart's Save data of that satellite holds the table's rows on its channels.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "export/chart_data_table.h"
#include "live_test_support.h"
#include "model/channel_chart.h"
#include "model/display_state.h"
#include "model/utc_time_argument.h"
#include "readers/open_commands.h"

namespace okris {
namespace {

using namespace test_support;
using Bytes = std::vector<std::uint8_t>;

// Path to the built okris-cli binary; SetUp fails each test early with a hint when it is absent.
const std::string kCli = OKRIS_BIN_DIR "/okris-cli";

// One beacon as received: the time text of the time frame written before it, the sender's
// callsign, and a marker that gives each beacon its own values.
struct Reception {
    std::optional<std::string> time;  // none: before any time frame
    std::string callsign;
    int marker;
};

// Of three callsigns, out of time order, two without a time.
const std::vector<Reception> kReceptions = {
    {std::nullopt, "QT7KVA", 1},          {"2019-06-01 00:00:00", "QT7KVB", 2},
    {"2019-06-01 06:00:00", "QT7KVA", 3}, {"2019-06-01 07:00:00", "DL0XYZ", 4},
    {"2019-05-31 23:00:00", "QT7KVB", 5}, {"2019-06-02 00:00:00", "QT7KVA", 6},
    {"2019-06-01 12:00:00", "QT7KVB", 7}, {"2019-06-01", "QT7KVA", 8},
    {"2019-06-01 18:30:00", "QT7KVA", 9}, {"2019-06-01 23:59:59", "QT7KVB", 10},
};

// Scales the marker into several raw values so each record's row differs from every other; marker
// 3, for example, puts 3 in channel 40, 1111 in channel 5, -15 in channel 12 and 9 in channel 6.
Bytes BeaconOf(const Reception& r) {
    BeaconContent content;
    content.source_callsign = r.callsign;
    content.pwr_time1 = ToBcd(19, 6, 1, 0, 0, r.marker);
    content.raw[40] = r.marker;
    content.raw[5] = 1000 + 37 * r.marker;
    content.raw[12] = -5 * r.marker;
    content.raw[6] = 3 * r.marker;
    // Markers here are 1 to 10, so the narrowing cast keeps them unchanged.
    content.error_log[0] = static_cast<std::uint8_t>(r.marker);
    return BuildBeaconFrame(content);
}

// A reception with a time gets a time frame just before its beacon; one without gets none. In
// kReceptions only the first has none, so that beacon comes before any time frame.
Bytes KissCapture(const std::vector<Reception>& receptions) {
    std::vector<Bytes> frames;
    for (const Reception& r : receptions) {
        if (r.time) frames.push_back(TimeFrame(*r.time));
        frames.push_back(BeaconOf(r));
    }
    return Kiss(frames);
}

// Splits at CRLF. A trailing CRLF adds no empty last line, because the loop stops once at reaches
// the end; "h\r\nr\r\n" gives {"h", "r"}, and an empty text gives no lines.
std::vector<std::string> Lines(const std::string& table) {
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < table.size();) {
        const std::size_t end = table.find("\r\n", at);
        if (end == std::string::npos) {
            lines.push_back(table.substr(at));
            break;
        }
        lines.push_back(table.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

// Always returns at least one cell, and keeps empty ones: "a;;b" gives {"a", "", "b"}. Quoting is
// not understood.
std::vector<std::string> Split(const std::string& line) {
    std::vector<std::string> cells;
    std::size_t at = 0;
    for (std::size_t end; (end = line.find(';', at)) != std::string::npos; at = end + 1)
        cells.push_back(line.substr(at, end - at));
    cells.push_back(line.substr(at));
    return cells;
}

// Single-quotes a word for the shell; an embedded quote closes the quoting, adds an escaped quote
// and reopens, so it's becomes 'it'\''s'.
std::string Quoted(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// exit_status stays empty when the process did not exit normally, for example when a signal ended
// it.
struct CliRun {
    std::optional<int> exit_status;
    std::string out, err;
};

class CliSatelliteTest : public testing::Test {
  protected:
    // Writes the shared capture afresh in each test's own temporary folder.
    void SetUp() override {
        ASSERT_TRUE(std::filesystem::exists(kCli)) << "build okris-cli first: " << kCli;
        WriteFile(capture, KissCapture(kReceptions));
    }

    // In the C locale, whatever the test's environment says.
    CliRun Run(const std::vector<std::string>& args) {
        // Unsets the locale variables, then sets LC_ALL=C, so number formatting matches the '.'
        // separator the Save data test sets on its session.
        std::string command = "env -u LC_ALL -u LC_NUMERIC -u LANG LC_ALL=C " + Quoted(kCli);
        for (const std::string& a : args) command += " " + Quoted(a);
        // Both streams go to files in the test folder; they are read and then removed, so the next
        // Run starts without them.
        command += " >" + Quoted(folder / "stdout.txt") + " 2>" + Quoted(folder / "stderr.txt");
        // std::system returns a wait status rather than the exit code, so it is decoded below.
        const int status = std::system(command.c_str());
        CliRun run;
        if (WIFEXITED(status)) run.exit_status = WEXITSTATUS(status);
        run.out = ReadFile(folder / "stdout.txt");
        run.err = ReadFile(folder / "stderr.txt");
        std::filesystem::remove(folder / "stdout.txt");
        std::filesystem::remove(folder / "stderr.txt");
        return run;
    }

    // Declared before capture, which is built from it; members are initialised in declaration
    // order.
    TempFolder folder;
    const std::string capture = folder / "pass.kss";
};

// --- The table -------------------------------------------------------------------------------

struct TableCase {
    const char* name;
    std::vector<std::string> args;
    std::string callsign;
    // Bounds in the table's "YYYY-MM-DD hh:mm:ss" form, compared as text; the arguments use the
    // command-line forms.
    std::optional<std::string> from, to;  // table time texts
    // The text between "okris-cli: records " and " left out" in the standard error output.
    std::string counts;                   // the line on standard error
};

class CliSatelliteTableTest : public CliSatelliteTest,
                              public testing::WithParamInterface<TableCase> {};

TEST_P(CliSatelliteTableTest, IsTheFullTablesRowsOfThatSatellite) {
    const TableCase& c = GetParam();
    const CliRun full = Run({"--csv", "-", capture});
    ASSERT_EQ(full.exit_status, 0) << full.err;
    const std::vector<std::string> lines = Lines(full.out);
    // One header line plus one row per reception, so row k+1 of the full table belongs to
    // kReceptions[k].
    ASSERT_EQ(lines.size(), kReceptions.size() + 1);
    std::string expected = lines[0] + "\r\n";
    for (std::size_t k = 0; k < kReceptions.size(); ++k) {
        const Reception& r = kReceptions[k];
        if (r.callsign != c.callsign) continue;
        if (c.from || c.to) {
            // Every full time here is "YYYY-MM-DD hh:mm:ss"; the range leaves the rest out.
            if (!r.time || r.time->size() != 19) continue;
            // Fixed-width time texts sort as time does. Reception 8's date alone and reception 1's
            // missing time fail the length check, which gives the "2 without a full reception date
            // and time".
            if ((c.from && *r.time < *c.from) || (c.to && *r.time >= *c.to)) continue;
        }
        expected += lines[k + 1] + "\r\n";
    }
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--csv", "-", capture});
    const CliRun run = Run(args);
    ASSERT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(run.out, expected);
    // Checks the whole counts line, so every count in it must match.
    EXPECT_NE(run.err.find("okris-cli: records " + c.counts + " left out\n"), std::string::npos)
        << run.err;
    // The summary still counts every record read.
    EXPECT_NE(run.err.find(", 10 records (1 not from OKRIS-A/B)"), std::string::npos) << run.err;
}

// The counts classify time before callsign. OpenRange traced: receptions 1 and 8 lack a full time;
// 2, 3, 4 and 5 fall before 12:00; 6 and 9 are in range but QT7KVA; 7 and 10 are taken. That gives
// 2 + 4 + 2 + 2 = 10.
INSTANTIATE_TEST_SUITE_P(
    Satellites, CliSatelliteTableTest,
    testing::Values(
        TableCase{"OkrisA",
                  {"--satellite", "A"},
                  "QT7KVA",
                  {},
                  {},
                  "of OKRIS-A: 5 of 10 in the table and report; 5 of other callsigns"},
        TableCase{"OkrisB",
                  {"--satellite=B"},
                  "QT7KVB",
                  {},
                  {},
                  "of OKRIS-B: 4 of 10 in the table and report; 6 of other callsigns"},
        TableCase{"LowerCase",
                  {"--satellite", "b"},
                  "QT7KVB",
                  {},
                  {},
                  "of OKRIS-B: 4 of 10 in the table and report; 6 of other callsigns"},
        TableCase{"WithinARange",
                  {"--from", "2019-06-01", "--to", "2019-06-02", "--satellite", "A"},
                  "QT7KVA",
                  "2019-06-01 00:00:00",
                  "2019-06-02 00:00:00",
                  "of OKRIS-A from 2019-06-01T00:00:00Z to before 2019-06-02T00:00:00Z: 2 of 10 "
                  "in the table and report; 2 outside the range, 2 without a full reception date "
                  "and time, 4 of other callsigns"},
        TableCase{"OpenRange",
                  {"--satellite", "B", "--from", "2019-06-01T12:00:00Z"},
                  "QT7KVB",
                  "2019-06-01 12:00:00",
                  {},
                  "of OKRIS-B from 2019-06-01T12:00:00Z on: 2 of 10 in the table and report; 4 "
                  "outside the range, 2 without a full reception date and time, 2 of other "
                  "callsigns"}),
    [](const auto& info) { return std::string(info.param.name); });

// The report of OKRIS-B's records equals the report of a capture holding only them: the first
// of them in the value boxes and the log, and OKRIS-B as the satellite.
TEST_F(CliSatelliteTest, ReportDescribesTheFirstRecordOfTheSatellite) {
    // Each kept reception carries its own time, so the cut capture gives every beacon the same
    // time it has in the full capture.
    std::vector<Reception> cut;
    for (const Reception& r : kReceptions)
        if (r.callsign == "QT7KVB") cut.push_back(r);
    WriteFile(folder / "cut.kss", KissCapture(cut));
    const CliRun of_b = Run({"--satellite", "B", "--report", "-", capture});
    ASSERT_EQ(of_b.exit_status, 0) << of_b.err;
    const CliRun of_cut = Run({"--report", "-", folder / "cut.kss"});
    ASSERT_EQ(of_cut.exit_status, 0) << of_cut.err;
    EXPECT_EQ(of_b.out, of_cut.out);
    // The whole capture starts with QT7KVA's marker 1, so its report must differ; otherwise the
    // equality above would prove nothing.
    const CliRun whole = Run({"--report", "-", capture});
    EXPECT_NE(whole.out, of_cut.out);
}

TEST_F(CliSatelliteTest, NoRecordOfTheSatelliteIsHeaderAloneAndSuccess) {
    std::vector<Reception> only_a;
    for (const Reception& r : kReceptions)
        if (r.callsign == "QT7KVA") only_a.push_back(r);
    WriteFile(folder / "a.kss", KissCapture(only_a));
    const CliRun run = Run({"--satellite", "B", "--csv", "-", folder / "a.kss"});
    EXPECT_EQ(run.exit_status, 0) << run.err;
    // A single line, the header, whether or not it ends in CRLF.
    EXPECT_EQ(Lines(run.out).size(), 1u);
    EXPECT_NE(run.err.find("no record of OKRIS-B lies in the range"), std::string::npos) << run.err;
}

// --- Wrong usage -----------------------------------------------------------------------------

struct UsageCase {
    const char* name;
    std::vector<std::string> args;
    std::string message;
};

class CliSatelliteUsageTest : public CliSatelliteTest,
                              public testing::WithParamInterface<UsageCase> {};

TEST_P(CliSatelliteUsageTest, Exits2AndWritesNothing) {
    // --csv names a file so that a refused run can be checked for creating none; the case's
    // arguments follow, which leaves MissingValue's --satellite last with no value.
    std::vector<std::string> args = {"--csv", folder / "t.csv"};
    args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
    const CliRun run = Run(args);
    EXPECT_EQ(run.exit_status, 2) << run.err;
    EXPECT_NE(run.err.find(GetParam().message), std::string::npos) << run.err;
    // The usage hint is expected on every refusal, not only on the case's own message.
    EXPECT_NE(run.err.find("Try 'okris-cli --help'."), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(folder / "t.csv"));
}

INSTANTIATE_TEST_SUITE_P(
    Usage, CliSatelliteUsageTest,
    testing::Values(
        UsageCase{"OtherLetter", {"pass.kss", "--satellite", "C"}, "--satellite 'C' is neither A"},
        UsageCase{"SatelliteName", {"pass.kss", "--satellite", "OKRIS-A"}, "is neither A"},
        UsageCase{"Both", {"pass.kss", "--satellite", "AB"}, "is neither A"},
        UsageCase{"Empty", {"pass.kss", "--satellite="}, "--satellite '' is neither A"},
        UsageCase{"MissingValue", {"pass.kss", "--satellite"}, "--satellite needs A or B"},
        UsageCase{"GivenTwice",
                  {"pass.kss", "--satellite", "A", "--satellite", "B"},
                  "--satellite given twice"},
        UsageCase{"WithoutInput",
                  {"--outbox", "--satellite", "A"},
                  "--satellite limits the table and report of FILE or --kiss input"}),
    [](const auto& info) { return std::string(info.param.name); });

// Checks that the help text shows the option in the synopsis, its description, and the QT7KVB
// callsign.
TEST_F(CliSatelliteTest, HelpNamesTheOption) {
    const CliRun run = Run({"--help"});
    EXPECT_EQ(run.exit_status, 0);
    for (const char* words : {"[--satellite A|B]", "--satellite A|B limit", "QT7KVB"})
        EXPECT_NE(run.out.find(words), std::string::npos) << words;
}

// --- Live: the table is limited, the capture is not ------------------------------------------

TEST_F(CliSatelliteTest, LiveRecordsAreLimitedButAllRecorded) {
    std::vector<Bytes> beacons;
    // k % 3 is zero for k = 0 and 3, so 2 of the 6 beacons are QT7KVA and 4 are QT7KVB.
    for (int k = 0; k < 6; ++k) beacons.push_back(Beacon(k, 270, k % 3 ? "QT7KVB" : "QT7KVA"));
    const Bytes stream = Kiss(beacons);
    const std::string record = folder / "rec";
    // The server sends the stream in random pieces and then keeps the connection open, so the run
    // ends through --stop-after 6.
    LoopbackKissServer server([&](int fd, const std::atomic<bool>& stopping) {
        SendInRandomPieces(fd, stream, 7);
        HoldOpen(fd, stopping);
    });
    const std::string out_path = folder / "live.csv";
    std::optional<int> status;
    std::string err;
    {
        CliProcess cli({kCli, "--kiss", server.source(), "--record", record, "--stop-after", "6",
                        "--satellite", "A", "--csv", out_path},
                       folder / "live-stderr.txt");
        status = cli.Wait();
        err = cli.Stderr();
    }
    ASSERT_EQ(status, 0) << err;
    EXPECT_NE(err.find("records of OKRIS-A: 2 of 6 in the table"), std::string::npos) << err;
    // The header plus QT7KVA's two rows.
    EXPECT_EQ(Lines(ReadFile(out_path)).size(), 3u);

    std::string recorded;
    // Takes the last entry the record folder lists; the checks below expect it to hold the one
    // capture written.
    for (const auto& entry : std::filesystem::directory_iterator(record))
        recorded = entry.path().string();
    const CliRun of_capture = Run({"--csv", "-", recorded});
    ASSERT_EQ(of_capture.exit_status, 0) << of_capture.err;
    // The header plus all six beacons: --satellite limited the table, not the recording.
    EXPECT_EQ(Lines(of_capture.out).size(), 7u);
}

// --- The chart's Save data -------------------------------------------------------------------

class StringSink : public ByteSink {
  public:
    // Appends every piece, so text ends up holding all the bytes written.
    void Write(std::string_view bytes) override { text.append(bytes); }
    std::string text;
};

struct SaveCase {
    const char* name;
    std::vector<std::string> args;
    // The chart's selection and range, matching the command-line arguments of the same case.
    SatelliteSelection satellites;
    TimeRange range;
};

class CliSatelliteSaveDataTest : public CliSatelliteTest,
                                 public testing::WithParamInterface<SaveCase> {};

TEST_P(CliSatelliteSaveDataTest, HoldsTheTablesRowsOnItsChannels) {
    const SaveCase& c = GetParam();
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--csv", "-", capture});
    const CliRun run = Run(args);
    ASSERT_EQ(run.exit_status, 0) << run.err;
    const std::vector<std::string> table = Lines(run.out);

    Session session;
    // The session reads the same capture the command line reads, then sets the chart to a time
    // axis with the case's satellites and range before drawing it and adding two channels.
    InitChannelCatalogue(session.display);
    // Matches the LC_ALL=C set for okris-cli in Run, so numbers are written the same way on both
    // sides.
    session.decimal_separator = '.';  // the C locale's
    OpenKissFiles(session, DialogResultFromPaths({capture}));
    session.display.chart_axis = ChartAxis::Time;
    session.display.chart_satellites = c.satellites;
    session.display.chart_range = c.range;
    DrawChannelChart(session, 5);
    ASSERT_TRUE(AddChartChannel(session, 12));
    ASSERT_TRUE(AddChartChannel(session, 6));
    StringSink data;
    WriteChartDataBytes(session, data);
    const std::vector<std::string> saved = Lines(data.text);

    // Equal line counts show the chart kept the same rows as the limited table; the loop then
    // compares them in order.
    ASSERT_EQ(saved.size(), table.size());
    // At least one data row, so the loop compares something.
    ASSERT_GT(saved.size(), 1u);
    for (std::size_t k = 1; k < saved.size(); ++k) {
        const std::vector<std::string> row = Split(table[k]);
        const std::vector<std::string> cells = Split(saved[k]);
        // Six cells per row; the second cell is not compared.
        ASSERT_EQ(cells.size(), 6u) << saved[k];
        // The table's time is the reception time text; Save data's its ISO form.
        const std::string& time = row[0];
        // "2019-06-01 06:00:00" is expected as "2019-06-01T06:00:00Z"; any other length, such as
        // the date alone "2019-06-01" or a missing time, is expected to be empty.
        EXPECT_EQ(cells[0],
                  time.size() == 19 ? time.substr(0, 10) + "T" + time.substr(11) + "Z" : "")
            << saved[k];
        // Every saved row names the one satellite selected.
        EXPECT_EQ(cells[2], c.satellites == kOkrisAOnly ? "QT7KVA" : "QT7KVB") << saved[k];
        EXPECT_EQ(cells[3], row[6]) << saved[k];
        EXPECT_EQ(cells[4], row[13]) << saved[k];
        EXPECT_EQ(cells[5], row[7]) << saved[k];
    }
}

// The chart range built from the same texts the OkrisBOnJune1st case gives to --from and --to.
TimeRange June1st() {
    TimeRange range;
    range.from = ParseUtcTimeArgument("2019-06-01");
    range.to = ParseUtcTimeArgument("2019-06-02");
    return range;
}

// Each case gives the command-line options and the equivalent chart selection, so both sides limit
// the same records.
INSTANTIATE_TEST_SUITE_P(Selections, CliSatelliteSaveDataTest,
                         testing::Values(SaveCase{"OkrisA", {"--satellite", "A"}, kOkrisAOnly, {}},
                                         SaveCase{"OkrisB", {"--satellite", "B"}, kOkrisBOnly, {}},
                                         SaveCase{"OkrisBOnJune1st",
                                                  {"--satellite", "B", "--from", "2019-06-01",
                                                   "--to", "2019-06-02"},
                                                  kOkrisBOnly,
                                                  June1st()}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace okris
