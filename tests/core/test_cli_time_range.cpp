// okris-cli --from/--to run as a script runs it: the table equals the full table's rows whose time
// falls in the range (filtered here on the time column, apart from the program's own parsing), the
// report describes the first record in the range as it describes record 1 of a capture holding
// only the records in the range, and wrong ranges are refused as wrong usage.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "live_test_support.h"
#include "readers/kiss_framing.h"

namespace okris {
namespace {

using namespace test_support;
using Bytes = std::vector<std::uint8_t>;

const std::string kCli = OKRIS_BIN_DIR "/okris-cli";

struct CliRun {
    std::optional<int> exit_status;
    std::string out, err;
};

// One beacon as received: the reception time text its KISS time frame (or SatNOGS line) carries,
// none for a beacon before any time frame.
struct Reception {
    std::optional<std::string> time;
    int marker;
    std::string callsign = "QT7KVA";
};

// The beacon of a reception, told apart from the others by its values (channel 40), its on-board
// time and its error log, the last two in the report's log block.
Bytes BeaconOf(const Reception& r) {
    BeaconContent content;
    content.source_callsign = r.callsign;
    content.pwr_time1 = ToBcd(19, 6, 1, 0, 0, r.marker);
    content.raw[40] = r.marker;
    content.error_log[0] = static_cast<std::uint8_t>(r.marker);
    return BuildBeaconFrame(content);
}

Bytes KissCapture(const std::vector<Reception>& receptions) {
    std::vector<Bytes> frames;
    for (const Reception& r : receptions) {
        if (r.time) frames.push_back(TimeFrame(*r.time));
        frames.push_back(BeaconOf(r));
    }
    return Kiss(frames);
}

// A SatNOGS line's time has 19 characters: other texts are cut or padded to that.
std::string SatnogsExport(const std::vector<Reception>& receptions) {
    std::string text;
    for (const Reception& r : receptions) {
        std::string time = r.time.value_or("0000-00-00 00:00:00");
        time.resize(19, ' ');
        text += SatnogsExportLine(time, BeaconOf(r)) + "\r\n";
    }
    return text;
}

// --- the range as this test reads it, independent of the program's parsing ---

bool IsDigits(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "YYYY-MM-DD hh:mm:ss" naming a second the calendar has.
bool IsFullTime(std::string_view t) {
    if (t.size() != 19 || t[4] != '-' || t[7] != '-' || t[10] != ' ' || t[13] != ':' ||
        t[16] != ':')
        return false;
    for (auto [at, n] : {std::pair{0, 4}, {5, 2}, {8, 2}, {11, 2}, {14, 2}, {17, 2}})
        if (!IsDigits(t.substr(static_cast<std::size_t>(at), static_cast<std::size_t>(n))))
            return false;
    const auto number = [&](std::size_t at, std::size_t n) {
        return std::stoi(std::string(t.substr(at, n)));
    };
    const std::chrono::year_month_day date{std::chrono::year{number(0, 4)},
                                           std::chrono::month{static_cast<unsigned>(number(5, 2))},
                                           std::chrono::day{static_cast<unsigned>(number(8, 2))}};
    return date.ok() && number(11, 2) < 24 && number(14, 2) < 60 && number(17, 2) < 60;
}

// An accepted --from/--to argument in the table's time form, which sorts as time does.
std::string AsTableTime(std::string argument) {
    if (argument.size() == 10) return argument + " 00:00:00";
    if (argument.ends_with('Z')) argument.pop_back();
    argument[10] = ' ';
    return argument;
}

struct Bounds {
    std::optional<std::string> from, to;  // as given on the command line
};

std::vector<std::string> RangeArguments(const Bounds& bounds) {
    std::vector<std::string> args;
    if (bounds.from) args.insert(args.end(), {"--from", *bounds.from});
    if (bounds.to) args.insert(args.end(), {"--to", *bounds.to});
    return args;
}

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

struct Filtered {
    std::string table;  // header and the rows in the range, in their order
    std::int64_t taken = 0, outside = 0, without_time = 0;
};

Filtered FilterByTimeColumn(const std::string& full_table, const Bounds& bounds) {
    Filtered f;
    const std::vector<std::string> lines = Lines(full_table);
    if (lines.empty()) return f;
    f.table = lines[0] + "\r\n";
    const std::optional<std::string> from =
        bounds.from ? std::optional(AsTableTime(*bounds.from)) : std::nullopt;
    const std::optional<std::string> to =
        bounds.to ? std::optional(AsTableTime(*bounds.to)) : std::nullopt;
    for (std::size_t k = 1; k < lines.size(); ++k) {
        const std::string time = lines[k].substr(0, lines[k].find(';'));
        if (!IsFullTime(time)) {
            ++f.without_time;
        } else if ((from && time < *from) || (to && time >= *to)) {
            ++f.outside;
        } else {
            ++f.taken;
            f.table += lines[k] + "\r\n";
        }
    }
    return f;
}

// Receptions around June 1st 2019: at both ends of the day, before any time frame, with dates
// and texts that are no full time, out of time order, and of three satellites.
const std::vector<Reception> kReceptions = {
    {std::nullopt, 1},                      // before any time frame: no time at all
    {"2019-05-31 23:59:59", 2},             // the last second before the day
    {"2019-06-01 00:00:00", 3, "DL0XYZ"},   // the day's first second, another satellite
    {"2019-06-01 06:30:00", 4, "QT7KVB"},   //
    {"2019-06-15", 5},                      // a date alone
    {"2019-06-01 12:00:00", 6},             //
    {"2019-02-30 12:00:00", 7},             // no such day
    {"2019-05-01 08:00:00", 8},             // out of order: a month earlier
    {"2019-06-01 12:00:01", 9, "QT7KVB"},   //
    {"pass 12 of OKRIS-A", 10},             // a text of another kind
    {"2019-06-01 23:59:59", 11, "QT7KVB"},  // the day's last second
    {"2019-06-01 23:59:59", 12, "DL0XYZ"},  //
    {"2019-06-02 00:00:00", 13},            // the next day's first second
    {"2020-01-01 00:00:00", 14},            //
};

class CliTimeRangeTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(std::filesystem::exists(kCli)) << "build okris-cli first: " << kCli;
        WriteFile(capture, KissCapture(kReceptions));
    }

    CliRun Run(std::vector<std::string> args) {
        args.insert(args.begin(), kCli);
        const std::string out_path = folder / "stdout.txt";
        const int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        CliRun run;
        {
            CliProcess cli(args, folder / "stderr.txt", out);
            run.exit_status = cli.Wait();
            run.err = cli.Stderr();
        }
        ::close(out);
        run.out = ReadFile(out_path);
        std::filesystem::remove(out_path);
        std::filesystem::remove(folder / "stderr.txt");
        return run;
    }

    // okris-cli's table of `input` (to standard output), limited by `bounds` and `more` options.
    CliRun Table(const std::string& input, const Bounds& bounds = {},
                 std::vector<std::string> more = {}) {
        std::vector<std::string> args = RangeArguments(bounds);
        args.insert(args.end(), more.begin(), more.end());
        args.insert(args.end(), {"--csv", "-", input});
        return Run(args);
    }

    TempFolder folder;
    const std::string capture = folder / "pass.kss";
};

struct TableCase {
    const char* name;
    Bounds bounds;
};

class CliTimeRangeTableTest : public CliTimeRangeTest,
                              public testing::WithParamInterface<TableCase> {};

TEST_P(CliTimeRangeTableTest, TableIsTheFullTablesRowsInTheRange) {
    const CliRun full = Table(capture);
    ASSERT_EQ(full.exit_status, 0) << full.err;
    const Filtered expected = FilterByTimeColumn(full.out, GetParam().bounds);
    ASSERT_EQ(std::count(full.out.begin(), full.out.end(), '\n'), 15);  // the filter saw them all

    const CliRun ranged = Table(capture, GetParam().bounds);
    ASSERT_EQ(ranged.exit_status, 0) << ranged.err;
    EXPECT_EQ(ranged.out, expected.table);
    EXPECT_NE(ranged.err.find(": " + std::to_string(expected.taken) +
                              " of 14 in the table and "
                              "report; " +
                              std::to_string(expected.outside) + " outside the range, " +
                              std::to_string(expected.without_time) +
                              " without a full reception date and time left out\n"),
              std::string::npos)
        << ranged.err;
    // The summary still counts every record read.
    EXPECT_NE(ranged.err.find(", 14 records (2 not from OKRIS-A/B)"), std::string::npos)
        << ranged.err;
}

TEST_P(CliTimeRangeTableTest, SatnogsExportIsLimitedTheSameWay) {
    // Newest first, as the SatNOGS DB exports.
    std::vector<Reception> newest_first(kReceptions.rbegin(), kReceptions.rend());
    const std::string csv = folder / "obs.csv";
    WriteFile(csv, SatnogsExport(newest_first));
    const CliRun full = Table(csv, {}, {"--satnogs"});
    ASSERT_EQ(full.exit_status, 0) << full.err;
    const CliRun ranged = Table(csv, GetParam().bounds, {"--satnogs"});
    ASSERT_EQ(ranged.exit_status, 0) << ranged.err;
    EXPECT_EQ(ranged.out, FilterByTimeColumn(full.out, GetParam().bounds).table);
}

INSTANTIATE_TEST_SUITE_P(
    Ranges, CliTimeRangeTableTest,
    testing::Values(TableCase{"OneDay", {"2019-06-01", "2019-06-02"}},
                    TableCase{"FromOnly", {"2019-06-01T12:00:00Z", std::nullopt}},
                    TableCase{"ToOnly", {std::nullopt, "2019-06-01"}},
                    TableCase{"WithoutZ", {"2019-06-01T06:30:00", "2019-06-01T12:00:01"}},
                    TableCase{"OneSecond", {"2019-06-01T23:59:59Z", "2019-06-02T00:00:00Z"}},
                    TableCase{"Years", {"0001-01-01", "9999-12-31T23:59:59"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CliTimeRangeTest, RecordsWithoutTimeAreKeptWithoutARange) {
    const CliRun run = Table(capture);
    ASSERT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(FilterByTimeColumn(run.out, {}).without_time, 4);
    EXPECT_EQ(run.err.find("left out"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("records from"), std::string::npos) << run.err;
}

// The report of the range equals the report of a capture cut to the records in the range: the
// first of them in the value boxes and the log, the satellite of the last OKRIS-A/B one.
TEST_F(CliTimeRangeTest, ReportDescribesTheFirstRecordInTheRange) {
    const Bounds june_1st{"2019-06-01", "2019-06-02"};
    std::vector<Reception> cut;
    for (const Reception& r : kReceptions)
        if (r.time && IsFullTime(*r.time) && *r.time >= "2019-06-01" && *r.time < "2019-06-02")
            cut.push_back(r);
    ASSERT_EQ(cut.size(), 6u);
    WriteFile(folder / "cut.kss", KissCapture(cut));

    std::vector<std::string> args = RangeArguments(june_1st);
    args.insert(args.end(), {"--report", "-", capture});
    const CliRun ranged = Run(args);
    ASSERT_EQ(ranged.exit_status, 0) << ranged.err;
    const CliRun of_cut = Run({"--report", "-", folder / "cut.kss"});
    ASSERT_EQ(of_cut.exit_status, 0) << of_cut.err;
    EXPECT_EQ(ranged.out, of_cut.out);

    // The fixture tells them apart: record 1 and the last satellite of the whole capture differ.
    const CliRun whole = Run({"--report", "-", capture});
    ASSERT_EQ(whole.exit_status, 0) << whole.err;
    EXPECT_NE(whole.out, of_cut.out);
    EXPECT_NE(whole.out.find("QT7KVA (OKRIS-A)"), std::string::npos);
    EXPECT_NE(ranged.out.find("QT7KVB (OKRIS-B)"), std::string::npos);
}

TEST_F(CliTimeRangeTest, SatnogsReportDescribesTheFirstLineInTheRange) {
    std::vector<Reception> newest_first(kReceptions.rbegin(), kReceptions.rend());
    std::vector<Reception> cut;
    for (const Reception& r : newest_first)
        if (r.time && IsFullTime(*r.time) && *r.time >= "2019-06-01 12:00:00") cut.push_back(r);
    ASSERT_EQ(cut.size(), 6u);
    WriteFile(folder / "obs.csv", SatnogsExport(newest_first));
    WriteFile(folder / "cut.csv", SatnogsExport(cut));

    const CliRun ranged =
        Run({"--satnogs", "--from", "2019-06-01T12:00:00", "--report", "-", folder / "obs.csv"});
    ASSERT_EQ(ranged.exit_status, 0) << ranged.err;
    const CliRun of_cut = Run({"--satnogs", "--report", "-", folder / "cut.csv"});
    ASSERT_EQ(of_cut.exit_status, 0) << of_cut.err;
    EXPECT_EQ(ranged.out, of_cut.out);
}

// Nothing in the range is a result, not a fault: the table has its header, the report describes
// no record, as for a capture without beacons, and the exit status is 0.
TEST_F(CliTimeRangeTest, EmptyResultIsHeaderAloneAndSuccess) {
    WriteFile(folder / "no beacons.kss", Kiss({TimeFrame("2019-06-01 00:00:00")}));
    const CliRun no_beacons =
        Run({"--report", folder / "none.tlm", "--csv", "-", folder / "no beacons.kss"});
    ASSERT_EQ(no_beacons.exit_status, 0) << no_beacons.err;

    const CliRun run =
        Run({"--from", "2021-01-01", "--report", folder / "range.tlm", "--csv", "-", capture});
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(run.out, no_beacons.out);
    EXPECT_EQ(ReadFile(folder / "range.tlm"), ReadFile(folder / "none.tlm"));
    EXPECT_NE(run.err.find("records from 2021-01-01T00:00:00Z on: 0 of 14 in the table and "
                           "report; 10 outside the range, 4 without a full reception date and "
                           "time left out\n"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("no record lies in the range"), std::string::npos) << run.err;
}

struct ArgumentCase {
    const char* name;
    std::vector<std::string> args;
    int exit_status;
    std::string message;  // on standard error
};

class CliTimeRangeArgumentTest : public CliTimeRangeTest,
                                 public testing::WithParamInterface<ArgumentCase> {};

TEST_P(CliTimeRangeArgumentTest, AcceptsUtcDatesAndTimesOnly) {
    const ArgumentCase& c = GetParam();
    // After the input, so that an option without its value is the last argument.
    std::vector<std::string> args = {"--csv", folder / "t.csv", capture};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const CliRun run = Run(args);
    EXPECT_EQ(run.exit_status, c.exit_status) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    if (c.exit_status == 2) {
        EXPECT_NE(run.err.find("Try 'okris-cli --help'."), std::string::npos) << run.err;
        EXPECT_FALSE(std::filesystem::exists(folder / "t.csv"));
    } else {
        EXPECT_TRUE(std::filesystem::exists(folder / "t.csv"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, CliTimeRangeArgumentTest,
    testing::Values(
        ArgumentCase{"Date", {"--from", "2019-06-01"}, 0, "records from 2019-06-01T00:00:00Z on"},
        ArgumentCase{"DateTimeZ",
                     {"--from", "2019-06-01T12:00:00Z"},
                     0,
                     "records from 2019-06-01T12:00:00Z on"},
        ArgumentCase{"DateTimeWithoutZ",
                     {"--to", "2019-06-01T12:00:00"},
                     0,
                     "records before 2019-06-01T12:00:00Z:"},
        ArgumentCase{"EqualsForm",
                     {"--from=2019-06-01", "--to=2019-06-02"},
                     0,
                     "records from 2019-06-01T00:00:00Z to before 2019-06-02T00:00:00Z:"},
        ArgumentCase{"OneSecondApart",
                     {"--from", "2019-06-01T12:00:00", "--to", "2019-06-01T12:00:01Z"},
                     0,
                     ": 1 of 14 in the table"},
        ArgumentCase{"Offset",
                     {"--from", "2019-06-01T12:00:00+02:00"},
                     2,
                     "okris-cli: --from '2019-06-01T12:00:00+02:00' is not a UTC date"},
        ArgumentCase{"ZeroOffset", {"--to", "2019-06-01T12:00:00+00:00"}, 2, "--to '"},
        ArgumentCase{"LowerCaseZ", {"--to", "2019-06-01T12:00:00z"}, 2, "is not a UTC date"},
        ArgumentCase{"Fraction", {"--to", "2019-06-01T12:00:00.5Z"}, 2, "is not a UTC date"},
        ArgumentCase{"Space", {"--from", "2019-06-01 12:00:00"}, 2, "is not a UTC date"},
        ArgumentCase{"DateWithZ", {"--from", "2019-06-01Z"}, 2, "is not a UTC date"},
        ArgumentCase{"NoMinutes", {"--from", "2019-06-01T12"}, 2, "is not a UTC date"},
        ArgumentCase{"NoSuchDay", {"--from", "2019-02-29"}, 2, "is not a UTC date"},
        ArgumentCase{"Garbage", {"--from", "yesterday"}, 2, "is not a UTC date"},
        ArgumentCase{"Empty", {"--to="}, 2, "--to '' is not a UTC date"},
        ArgumentCase{"ToEqualsFrom",
                     {"--from", "2019-06-01", "--to", "2019-06-01T00:00:00Z"},
                     2,
                     "--to 2019-06-01T00:00:00Z is not after --from 2019-06-01"},
        ArgumentCase{"ToBeforeFrom",
                     {"--to", "2019-06-01", "--from", "2019-06-02"},
                     2,
                     "is not after --from"},
        ArgumentCase{"GivenTwice",
                     {"--from", "2019-06-01", "--from", "2019-07-01"},
                     2,
                     "--from given twice"},
        ArgumentCase{"MissingValue", {"--to"}, 2, "--to needs a DATE"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CliTimeRangeTest, HelpNamesTheOptionsAndTheirForms) {
    const CliRun run = Run({"--help"});
    EXPECT_EQ(run.exit_status, 0);
    for (const char* words : {"[--from DATE] [--to DATE]", "--from DATE, --to DATE", "2019-06-01",
                              "2019-06-01T12:00:00Z", "exclusive"})
        EXPECT_NE(run.out.find(words), std::string::npos) << words;
}

TEST_F(CliTimeRangeTest, RangeWithoutInputIsWrongUsage) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--from", "2019-06-01", "--forward"},
          std::vector<std::string>{"--outbox", "--to", "2019-06-01"}}) {
        const CliRun run = Run(args);
        EXPECT_EQ(run.exit_status, 2) << run.err;
        EXPECT_NE(run.err.find("--from and --to limit the table and report of FILE or --kiss "
                               "input"),
                  std::string::npos)
            << run.err;
    }
}

// Live records take the time they arrive: now, between 2000 and 9999. The range limits the table,
// never what is received and recorded.
TEST_F(CliTimeRangeTest, LiveRecordsAreLimitedButAllRecorded) {
    std::vector<Bytes> beacons;
    for (int k = 0; k < 5; ++k) beacons.push_back(Beacon(k, 270, k % 2 ? "QT7KVB" : "QT7KVA"));
    const Bytes stream = Kiss(beacons);
    for (const char* to : {"2000-01-01", "9999-12-31"}) {
        SCOPED_TRACE(to);
        const std::string record = folder / (std::string("rec-") + to);
        LoopbackKissServer server([&](int fd, const std::atomic<bool>& stopping) {
            SendInRandomPieces(fd, stream, 5);
            HoldOpen(fd, stopping);
        });
        const CliRun live = Run({"--kiss", server.source(), "--record", record, "--stop-after", "5",
                                 "--to", to, "--csv", "-"});
        ASSERT_EQ(live.exit_status, 0) << live.err;
        const std::string in_range = to == std::string("9999-12-31") ? "5" : "0";
        EXPECT_NE(live.err.find(": " + in_range + " of 5 in the table"), std::string::npos)
            << live.err;

        std::string recorded;
        for (const auto& entry : std::filesystem::directory_iterator(record))
            recorded = entry.path().string();
        const CliRun of_capture = Table(recorded);
        ASSERT_EQ(of_capture.exit_status, 0) << of_capture.err;
        EXPECT_EQ(std::count(of_capture.out.begin(), of_capture.out.end(), '\n'), 6);
        EXPECT_EQ(live.out, FilterByTimeColumn(of_capture.out, {std::nullopt, to}).table);
    }
}

}  // namespace
}  // namespace okris
