// okris-cli run as a script runs it: arguments, outputs, locale, messages and exit status.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "capture_test_support.h"
#include "export/channel_table.h"
#include "model/display_state.h"
#include "readers/open_commands.h"
#include "same_text.h"

namespace okris {
namespace {

using namespace test_support;
namespace fs = std::filesystem;

// Wraps a word in single quotes for the POSIX shell that std::system starts, so blanks and other
// shell characters pass through unchanged. A quote inside the word cannot be escaped within single
// quotes, so each one becomes '\'' : close the quote, add an escaped quote, open again. For
// example, it's comes out as 'it'\''s'.
std::string Quoted(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Holds what one run of the program left behind: its exit code and the text it wrote to standard
// output and standard error. exit_status stays -1 when the process did not end by exiting, for
// example when a signal killed it, so it can never pass as 0, 1 or 2.
struct CliRun {
    int exit_status = -1;
    std::string out, err;
};

class OkrisCliTest : public testing::Test {
  protected:
    // The ASSERT ends the test before any run when the program is not built. Each test gets a
    // fresh folder with its own copy of the sample.
    void SetUp() override {
        ASSERT_TRUE(fs::exists(kCli)) << "build okris-cli first: " << kCli;
        // The blank makes every run that names this file depend on Quoted doing its work.
        sample = folder / "pass 1.kss";  // a blank in the name survives
        fs::copy_file(OKRIS_SOURCE_DIR "/samples/sample.kss", sample);
    }

    // `locale` is put before the program as environment assignments, all three unset first.
    CliRun Cli(const std::vector<std::string>& args, const std::string& locale = "LC_ALL=C") {
        // The cd makes relative paths such as out.tlm or chosen.csv land in the test folder. env
        // -u drops the three locale variables the test process may have inherited, so only
        // `locale` decides the locale. An empty `locale`, as in the Unset case, leaves none of
        // them set.
        std::string command = "cd " + Quoted(folder.path().string()) +
                              " && env -u LC_ALL -u LC_NUMERIC -u LANG " + locale + " " +
                              Quoted(kCli);
        for (const std::string& a : args) command += " " + Quoted(a);
        // Both streams go to files in the folder rather than pipes, so the program cannot block on
        // a full pipe while std::system waits for it.
        command += " >" + Quoted(folder / "stdout.txt") + " 2>" + Quoted(folder / "stderr.txt");
        const int status = std::system(command.c_str());
        CliRun run;
        // std::system gives a wait status, not the exit code, so WEXITSTATUS takes the code out of
        // it.
        run.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.out = ReadFile(folder / "stdout.txt");
        run.err = ReadFile(folder / "stderr.txt");
        // The capture files are removed after every run. Otherwise the next run would start with
        // old output, and the usage tests, which expect the folder to hold only the sample, would
        // fail.
        fs::remove(folder / "stdout.txt");
        fs::remove(folder / "stderr.txt");
        return run;
    }

    // Reads an expected file from the golden folder of the test data, named by `name`.
    static std::string Golden(const char* name) {
        return ReadFile(std::string(OKRIS_TEST_DATA_DIR "/golden/") + name);
    }

    const std::string kCli = OKRIS_BIN_DIR "/okris-cli";
    TempFolder folder;
    std::string sample;
};

TEST_F(OkrisCliTest, WritesTheTableBesideTheInputAsTheWindowWould) {
    // With no option, the table goes beside the input as "<name without suffix>_beacon.csv".
    // Nothing goes to standard output, and the one summary line goes to standard error.
    const CliRun run = Cli({sample});
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(run.out, "");
    const std::string table = folder / "pass 1_beacon.csv";
    EXPECT_EQ(run.err,
              "okris-cli: 1 file(s) (0 unreadable), 75 frames (31 timestamp), "
              "40 beacons, 40 records (4 not from OKRIS-A/B); table: " +
                  table + "\n");
    // SameText compares the table with the expected text and reports where the two differ.
    EXPECT_PRED_FORMAT2(SameText, ReadFile(table), Golden("sample_beacon.csv"));
}

TEST_F(OkrisCliTest, ReportShowsRecord1OnChannel5) {
    // The report path is given as a separate argument and is relative, so it resolves inside the
    // test folder. The summary names it as it was given.
    const CliRun run = Cli({"--report", "out.tlm", sample});
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_PRED_FORMAT2(SameText, ReadFile(folder / "out.tlm"), Golden("sample.tlm"));
    EXPECT_NE(run.err.find("; report: out.tlm"), std::string::npos) << run.err;
}

TEST_F(OkrisCliTest, TableToStandardOutputOrAChosenPath) {
    // A path of "-" sends the table to standard output, and then no table is written beside the
    // input.
    const CliRun to_stdout = Cli({"--csv", "-", sample});
    EXPECT_EQ(to_stdout.exit_status, 0);
    EXPECT_PRED_FORMAT2(SameText, to_stdout.out, Golden("sample_beacon.csv"));
    EXPECT_FALSE(fs::exists(folder / "pass 1_beacon.csv"));

    // The --csv=PATH form works like --csv PATH, and it too replaces the default table beside the
    // input.
    const CliRun to_path = Cli({"--csv=chosen.csv", sample});
    EXPECT_EQ(to_path.exit_status, 0);
    EXPECT_PRED_FORMAT2(SameText, ReadFile(folder / "chosen.csv"), Golden("sample_beacon.csv"));
    EXPECT_FALSE(fs::exists(folder / "pass 1_beacon.csv"));
}

// One locale setting to test. environment is placed before the program as variable assignments.
// separator is the decimal separator expected in both the table and the report.
struct LocaleCase {
    const char* name;
    std::string environment;
    char separator;
};

class OkrisCliLocaleTest : public OkrisCliTest, public testing::WithParamInterface<LocaleCase> {};

TEST_P(OkrisCliLocaleTest, NumbersUseTheLocalesSeparator) {
    // The table and the report come from one run, so both are checked under the same locale.
    const CliRun run = Cli({"--csv", "-", "--report", "r.tlm", sample}, GetParam().environment);
    ASSERT_EQ(run.exit_status, 0) << run.err;
    // Table fields are split by ';' and rows end in CRLF, so a comma as the decimal separator
    // stays inside its field.
    const char s = GetParam().separator;
    // The first record's channel 0 (table) and the report's value of channel 0.
    EXPECT_NE(run.out.find(std::string("\r\n2018-09-26 20:23:49;4") + s + "1524672;"),
              std::string::npos);
    // The report pads the channel name to a fixed width, and the value follows with the locale's
    // separator between 4 and 15.
    EXPECT_NE(ReadFile(folder / "r.tlm").find(std::string("Solar 1/2 Volt      4") + s + "15 "),
              std::string::npos);
}

// The cases cover the order of precedence. LC_ALL outweighs LC_NUMERIC, which outweighs LANG, and
// with none of them set the result is '.'. AllBeforeTheRest gives '.' even though LC_NUMERIC asks
// for a comma.
INSTANTIATE_TEST_SUITE_P(
    Locales, OkrisCliLocaleTest,
    testing::Values(LocaleCase{"C", "LC_ALL=C", '.'}, LocaleCase{"Unset", "", '.'},
                    LocaleCase{"LangGerman", "LANG=de_DE.UTF-8", ','},
                    LocaleCase{"NumericBeforeLang", "LANG=en_US.UTF-8 LC_NUMERIC=de_DE.UTF-8", ','},
                    LocaleCase{"AllBeforeTheRest", "LC_ALL=C LC_NUMERIC=de_DE.UTF-8", '.'},
                    LocaleCase{"French", "LC_ALL=fr_FR.UTF-8", ','}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OkrisCliTest, FilesAreReadInListOrderAndTheTableIsNamedAfterTheLast) {
    fs::copy_file(sample, folder / "A.kss");
    fs::copy_file(sample, folder / "b.kss");
    const CliRun run = Cli({"b.kss", "A.kss"});
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_TRUE(fs::exists(folder / "b_beacon.csv"));
    EXPECT_FALSE(fs::exists(folder / "A_beacon.csv"));
    // The counts double those of one sample run: 2 × 75 = 150 frames, 2 × 31 = 62 timestamp frames
    // and 2 × 40 = 80 beacons.
    EXPECT_NE(run.err.find("2 file(s) (0 unreadable), 150 frames (62 timestamp), 80 beacons, 80 "
                           "records"),
              std::string::npos)
        << run.err;
}

TEST_F(OkrisCliTest, UnreadableInputIsNamedTheRestIsStillDoneAndTheExitIs1) {
    // The readable file comes first and the missing one after it, so reading goes on past a
    // failure.
    const CliRun run = Cli({"pass 1.kss", "missing.kss"});
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_NE(run.err.find("okris-cli: could not read missing.kss: "), std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("(1 unreadable)"), std::string::npos) << run.err;
    // Named after the last input in list order, as the window does, with the readable records.
    const std::string table = ReadFile(folder / "pass 1_beacon.csv");
    // 41 line ends: one header row and the 40 records of the one readable file.
    EXPECT_EQ(std::count(table.begin(), table.end(), '\n'), 41);
}

TEST_F(OkrisCliTest, UnwritableOutputIsNamedAndTheExitIs1) {
    // The folders in the path do not exist, so the write must fail. The exit code is 1 and stderr
    // names the path.
    const CliRun run = Cli({"--csv", "no/such/folder/t.csv", sample});
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_NE(run.err.find("okris-cli: could not write no/such/folder/t.csv: "), std::string::npos)
        << run.err;
    // No message claims the table was written when writing failed.
    EXPECT_EQ(run.err.find("has been written"), std::string::npos);
}

TEST_F(OkrisCliTest, ReadsSatnogsExportsAsOneImport) {
    fs::copy_file(OKRIS_TEST_DATA_DIR "/corpus/satnogs/data_908031_2019-08-11T09-41-34.csv",
                  folder / "obs.csv");
    // --satnogs reads the file as a SatNOGS export instead of a KISS capture. The table is still
    // named after the input's name without its suffix: obs_beacon.csv.
    const CliRun run = Cli({"--satnogs", "obs.csv"});
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_NE(
        run.err.find("1 file(s) (0 unreadable), 1 frames (0 timestamp), 1 beacons, 1 records"),
        std::string::npos)
        << run.err;
    const std::string table = ReadFile(folder / "obs_beacon.csv");
    // The reception time comes from the export and starts the first data row, after the header's
    // CRLF.
    EXPECT_NE(table.find("\r\n2019-08-11 09:41:34;"), std::string::npos);
}

// The sample holds 4 beacons of unknown callsigns among its 40.
TEST_F(OkrisCliTest, OkrisOnlyLeavesOtherCallsignsOutAsTheWindowWould) {
    // --okris-only drops the 4 foreign beacons before they become records, so 40 − 4 = 36 records
    // are left and none of them is foreign.
    const CliRun run = Cli({"--okris-only", "--csv", "-", sample});
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_NE(run.err.find("40 beacons (4 left out), 36 records (0 not from OKRIS-A/B); table: "
                           "standard output"),
              std::string::npos)
        << run.err;

    // The same file is read again through the window's own path: a Session with the channel
    // catalogue and okris_only set. The program's table must match the window's table.
    Session window;
    InitChannelCatalogue(window.display);
    window.okris_only = true;  // as conf.ini OKRIS_ONLY = YES sets it
    OpenKissFiles(window, DialogResultFromPaths({sample}));
    ASSERT_TRUE(WriteChannelTableTo(window, folder / "window.csv"));
    EXPECT_PRED_FORMAT2(SameText, run.out, ReadFile(folder / "window.csv"));
    // 37 line ends: one header row and 36 records.
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 37);
}

TEST_F(OkrisCliTest, RealExportOfAnotherSatelliteIsCountedOrLeftOut) {
    fs::copy_file(OKRIS_TEST_DATA_DIR "/corpus/satnogs/data_908031_2019-08-11T09-41-34.csv",
                  folder / "obs.csv");
    const CliRun all = Cli({"--satnogs", "obs.csv"});
    // The export's one beacon has another callsign. Without the flag it is kept and counted as
    // foreign; with the flag it is left out and no record remains.
    EXPECT_NE(all.err.find("1 beacons, 1 records (1 not from OKRIS-A/B)"), std::string::npos)
        << all.err;
    const CliRun okris_only = Cli({"--satnogs", "--okris-only", "obs.csv"});
    EXPECT_EQ(okris_only.exit_status, 0) << okris_only.err;
    EXPECT_NE(okris_only.err.find("1 beacons (1 left out), 0 records (0 not from OKRIS-A/B)"),
              std::string::npos)
        << okris_only.err;
    const std::string table = ReadFile(folder / "obs_beacon.csv");
    // The second run rewrites obs_beacon.csv, so the table holds that run's result.
    EXPECT_EQ(std::count(table.begin(), table.end(), '\n'), 1);  // the header alone
}

TEST_F(OkrisCliTest, SampleCaptureIsTheGeneratorsOutputForSeed1) {
    // The generator must rebuild the stored sample from seed 1 with 40 beacons. A run with seed 2
    // must differ, which shows the seed actually changes the output.
    const std::string tool = OKRIS_BIN_DIR "/make-sample-capture";
    ASSERT_TRUE(fs::exists(tool));
    const std::string out = folder / "regenerated.kss";
    const std::string command =
        Quoted(tool) + " --seed 1 --beacons 40 --out " + Quoted(out) + " 2>/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_PRED_FORMAT2(SameText, ReadFile(out), ReadFile(OKRIS_SOURCE_DIR "/samples/sample.kss"));
    const std::string other = folder / "other.kss";
    ASSERT_EQ(std::system((Quoted(tool) + " --seed 2 --beacons 40 --out " + Quoted(other)).c_str()),
              0);
    EXPECT_FALSE(ReadFile(other) == ReadFile(out));
}

TEST_F(OkrisCliTest, HelpDocumentsEveryOption) {
    // Help goes to standard output with exit 0. Each listed word must appear in it, so an option
    // or environment variable missing from the help fails here by name.
    const CliRun run = Cli({"--help"});
    EXPECT_EQ(run.exit_status, 0);
    for (const char* word : {"--satnogs", "--okris-only", "--csv", "--report", "LC_ALL",
                             "LC_NUMERIC", "LANG", "_beacon.csv", "Exit status", "standard output"})
        EXPECT_NE(run.out.find(word), std::string::npos) << word;
}

// One wrong command line, together with a part of the message it must produce.
struct UsageCase {
    const char* name;
    std::vector<std::string> args;
    std::string message;
};

class OkrisCliUsageTest : public OkrisCliTest, public testing::WithParamInterface<UsageCase> {};

// Every usage error exits with 2 and points to --help on stderr. The folder must then hold only
// the sample, so no table or report was started.
TEST_P(OkrisCliUsageTest, WrongUsageExits2AndWritesNothing) {
    const CliRun run = Cli(GetParam().args);
    EXPECT_EQ(run.exit_status, 2);
    EXPECT_NE(run.err.find(GetParam().message), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("--help"), std::string::npos);
    EXPECT_EQ(FilesIn(folder.path()), std::vector<std::string>{"pass 1.kss"});
}

// The cases include --csv given last with no path after it, --report= with an empty path, both
// outputs sent to "-", and "-" given as the input, which is refused as standard input.
INSTANTIATE_TEST_SUITE_P(
    Usage, OkrisCliUsageTest,
    testing::Values(UsageCase{"NoFile", {}, "no input FILE"},
                    UsageCase{"UnknownOption", {"--bogus", "pass 1.kss"}, "unknown option --bogus"},
                    UsageCase{"CsvWithoutPath", {"pass 1.kss", "--csv"}, "--csv needs a PATH"},
                    UsageCase{"EmptyPath", {"--report=", "pass 1.kss"}, "may not be empty"},
                    UsageCase{"BothToStdout",
                              {"--csv", "-", "--report", "-", "pass 1.kss"},
                              "only one of --csv and --report"},
                    UsageCase{"StandardInput", {"-"}, "standard input"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace okris
