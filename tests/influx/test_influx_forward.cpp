// okris-cli --forward into a real InfluxDB 1.x: every beacon becomes one point holding the values
// of the channel table, and a server killed in the middle of a forward loses nothing once it is
// back. Skipped where influxd is not installed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/http_server_support.h"
#include "core/live_test_support.h"
#include "influxd_process.h"
#include "readers/kiss_reader.h"

namespace okris {
namespace {

using namespace test_support;
using namespace influx_test;
namespace fs = std::filesystem;

const std::string kCli = OKRIS_BIN_DIR "/okris-cli";
const std::string kMakeCapture = OKRIS_BIN_DIR "/make-sample-capture";

// The numbers of the "values" rows of a /query answer with one series: [[time, v, ...], ...].
// Nothing for an answer without one (an error, or no points).
std::optional<std::vector<std::vector<double>>> SeriesValues(const std::string& json) {
    // The parse starts right after `"values":[`, which is 10 characters long. For
    // `"values":[[1000,2.5],[2000,null]]` it gives {{1000, 2.5}, {2000, NaN}}.
    const std::size_t start = json.find("\"values\":[");
    if (start == std::string::npos) return std::nullopt;
    std::vector<std::vector<double>> rows;
    const char* at = json.c_str() + start + 10;
    // Each pass reads one bracketed row. The loop stops at the `]` that closes the outer array.
    while (*at == '[' || *at == ',') {
        if (*at == ',') ++at;
        if (*at != '[') break;
        ++at;
        std::vector<double> row;
        while (*at != ']' && *at != '\0') {
            if (std::string_view(at).starts_with("null")) {
                row.push_back(std::nan(""));
                at += 4;
            } else {
                char* end = nullptr;
                row.push_back(std::strtod(at, &end));
                // Returns nothing if text that is neither null nor a number appears where a value
                // should be.
                if (end == at) return std::nullopt;
                at = end;
            }
            if (*at == ',') ++at;
        }
        // Returns nothing if the row hit the end of the text before its closing bracket.
        if (*at != ']') return std::nullopt;
        ++at;
        rows.push_back(std::move(row));
    }
    return rows;
}

// The one number a count query gives, or -1.
long long CountOf(InfluxdProcess& influxd, const std::string& statement) {
    const HttpAnswer answer = influxd.Query(statement, "okris");
    const auto rows = SeriesValues(answer.body);
    // Any non-200 answer counts as -1, whatever its body. A 200 with no "values" means the
    // measurement has no points, so 0. For a count the single row is [time, count], so [[0,400]]
    // gives 400.
    if (answer.status != 200) return -1;
    if (!rows) return 0;  // no points: no series
    return rows->size() == 1 && rows->front().size() == 2 ? static_cast<long long>(rows->front()[1])
                                                          : -1;
}

// A number that follows `before` in okris-cli's standard error, or -1.
long long NumberAfter(const std::string& err, const std::string& before) {
    // The atoll result is 0 when no digits follow `before`.
    const std::size_t at = err.find(before);
    return at == std::string::npos ? -1 : std::atoll(err.c_str() + at + before.size());
}
// Walks back over the digits that end right before `after`. For "... 1234 records (" and after "
// records (" this gives 1234, and -1 if no digit precedes it.
long long NumberBefore(const std::string& err, const std::string& after) {
    const std::size_t at = err.find(after);
    if (at == std::string::npos) return -1;
    std::size_t start = at;
    while (start > 0 && std::isdigit(static_cast<unsigned char>(err[start - 1]))) --start;
    return start == at ? -1 : std::atoll(err.c_str() + start);
}

// The channel table's rows by reception time: each row's 101 values.
std::multimap<std::string, std::vector<double>> TableRows(const std::string& csv) {
    // A multimap, because several rows can share one reception-time text.
    std::multimap<std::string, std::vector<double>> rows;
    std::istringstream lines(csv);
    std::string line;
    std::getline(lines, line);  // the captions
    while (std::getline(lines, line)) {
        std::istringstream cells(line);
        std::string time, cell;
        std::getline(cells, time, ';');
        std::vector<double> values;
        while (std::getline(cells, cell, ';') && cell != "\r") values.push_back(std::stod(cell));
        rows.emplace(time, std::move(values));
    }
    return rows;
}

class InfluxForwardTest : public testing::Test {
  protected:
    void SetUp() override {
        // Skips the whole fixture when the influxd binary is missing. Every test then stays
        // skipped instead of failing.
        if (!fs::exists(kInfluxd)) GTEST_SKIP() << kInfluxd << " is not installed";
        ASSERT_TRUE(fs::exists(kCli)) << "build okris-cli first";
        http_port_ = UnusedLoopbackPort();
        // Redraws until the two ports differ, because influxd binds both.
        do rpc_port_ = UnusedLoopbackPort();
        while (rpc_port_ == http_port_);
        fs::create_directories(folder / "influx");
        Start();
        const HttpAnswer created = influxd_->Query("CREATE DATABASE okris");
        ASSERT_EQ(created.status, 200) << created.body;
        // The station configuration points okris-cli's INFLUX_URL at this server's /write for
        // database okris and keeps its outbox in the test folder.
        WriteFile(folder / "station.ini",
                  "STATION_CALLSIGN = DL1ABC\nINFLUX_URL = http://127.0.0.1:" +
                      std::to_string(http_port_) +
                      "/write?db=okris\nOUTBOX_PATH = " + (folder / "outbox.sqlite") + "\n");
    }

    void Start() {
        // Replaces any earlier InfluxdProcess, whose destructor kills it first. On a failed start
        // the assertion prints the server log.
        influxd_ = std::make_unique<InfluxdProcess>(folder / "influx", http_port_, rpc_port_);
        ASSERT_TRUE(influxd_->WaitUntilReady()) << influxd_->Log();
    }

    std::string MakeCapture(int beacons) {
        const std::string path = folder / ("capture-" + std::to_string(beacons) + ".kss");
        // A fixed seed gives the same capture every run. The output path is single-quoted for the
        // shell.
        const std::string command = kMakeCapture + " --seed 11 --beacons " +
                                    std::to_string(beacons) + " --out '" + path + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
        return path;
    }

    std::vector<std::string> Forward(std::vector<std::string> args) {
        // Prepends env with LC_ALL=C, the CLI, --forward and the station config to the caller's
        // arguments.
        args.insert(args.begin(), {"/usr/bin/env", "LC_ALL=C", kCli, "--forward", "--config",
                                   folder / "station.ini"});
        return args;
    }

    TempFolder folder;
    std::uint16_t http_port_ = 0, rpc_port_ = 0;
    std::unique_ptr<InfluxdProcess> influxd_;
};

TEST_F(InfluxForwardTest, EveryBeaconIsOnePointWithTheTablesValues) {
    const std::string capture = MakeCapture(400);
    CliProcess cli(Forward({"--csv", folder / "table.csv", capture}), folder / "stderr.txt");
    ASSERT_EQ(cli.Wait(), 0) << cli.Stderr();
    const std::string err = cli.Stderr();

    // Every OKRIS record with a full reception time is a point; none overwrote another.
    const long long records = NumberBefore(err, " records (");
    // The number right after " records (" is subtracted as records that are not forwarded. A
    // missing "not forwarded: " text gives -1, which max turns into 0.
    const long long foreign = NumberAfter(err, " records (");
    const long long timeless = std::max(0LL, NumberAfter(err, "not forwarded: "));
    ASSERT_GT(records, 0) << err;
    const long long expected = records - foreign - timeless;
    EXPECT_EQ(NumberAfter(err, "InfluxDB: this run's "), expected) << err;
    // The server's point count must equal the CLI's own tally, and the two satellites' counts
    // below must add up to the same number.
    EXPECT_EQ(CountOf(*influxd_, "SELECT count(\"Bus Curr 1\") FROM okris"), expected)
        << influxd_->Log();
    const long long a = CountOf(*influxd_,
                                "SELECT count(\"Bus Curr 1\") FROM okris WHERE "
                                "satellite = 'OKRIS-A' AND station = 'DL1ABC'");
    const long long b = CountOf(*influxd_,
                                "SELECT count(\"Bus Curr 1\") FROM okris WHERE "
                                "satellite = 'OKRIS-B' AND station = 'DL1ABC'");
    EXPECT_GT(a, 0);
    EXPECT_GT(b, 0);
    EXPECT_EQ(a + b, expected);

    // A few fields, the second "Battery 1 Volt" (channel 66) among them, as the table has them.
    const HttpAnswer answer = influxd_->Query(
        "SELECT \"Battery 1 Volt\", \"Bus Curr 1\", \"Battery 1 Volt (66)\", \"Batt 1 Temp\" "
        "FROM okris",
        "okris");
    const auto points = SeriesValues(answer.body);
    ASSERT_TRUE(points) << answer.body.substr(0, 500);
    ASSERT_EQ(static_cast<long long>(points->size()), expected);
    const std::multimap<std::string, std::vector<double>> table =
        TableRows(ReadFile(folder / "table.csv"));
    // These index each table row's value vector in the order of the selected fields.
    const std::size_t columns[] = {5, 9, 66, 12};  // channel numbers of the fields asked for
    std::map<std::string, int> points_per_second;
    for (const std::vector<double>& point : *points) {
        ASSERT_EQ(point.size(), 5u);
        // Milliseconds are cut to whole seconds to match the table's time text; for example
        // 1700000000999 gives second 1700000000.
        const std::string time = UtcTimeText(static_cast<std::uint64_t>(point[0]) / 1000);
        ++points_per_second[time];
        bool found = false;
        for (auto [row, end] = table.equal_range(time); row != end && !found; ++row) {
            found = true;
            for (std::size_t k = 0; k < 4; ++k) {
                const double want = row->second.at(columns[k]);
                // Relative tolerance 1e-6, plus 1e-9 absolute so that zero values compare too.
                found = found && std::fabs(point[k + 1] - want) <= 1e-6 * std::fabs(want) + 1e-9;
            }
        }
        EXPECT_TRUE(found) << "no table row of " << time << " has the point's values";
    }
    // No second may hold more points than the table has rows for it, so points cannot be doubled
    // within one second.
    for (const auto& [time, count] : points_per_second)
        EXPECT_LE(count, static_cast<int>(table.count(time))) << time;
}

TEST_F(InfluxForwardTest, ServerKilledInTheMiddleLosesNothing) {
    // A capture this large keeps the forward busy long enough for the kill to land mid-run.
    const std::string capture = MakeCapture(100000);
    long long expected = -1;
    {
        CliProcess cli(Forward({"--forward-wait", "600", "--csv", "-", capture}),
                       folder / "stderr-first.txt");
        // Killed as soon as the first points are in, with most of the capture still to send; then
        // okris-cli is told to stop waiting for it.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        long long seen = 0;
        while (seen <= 0 && std::chrono::steady_clock::now() < until) {
            seen = CountOf(*influxd_, "SELECT count(\"Bus Curr 1\") FROM okris");
            if (seen <= 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ASSERT_GT(seen, 0) << cli.Stderr();
        influxd_->Kill();
        cli.Signal(SIGTERM);
        // After SIGTERM with its server gone, the first okris-cli must exit with status 3, and its
        // stderr must report a positive count still waiting.
        EXPECT_EQ(cli.Wait(std::chrono::seconds(300)), 3) << cli.Stderr();
        const std::string err = cli.Stderr();
        // The same expected count as in the first test, taken from this run's standard error.
        expected = NumberBefore(err, " records (") - NumberAfter(err, " records (") -
                   std::max(0LL, NumberAfter(err, "not forwarded: "));
        EXPECT_GT(NumberBefore(err, " still waiting;"), 0) << err;
    }

    Start();  // the same data folder and port
    // With no capture given, this run only has what the outbox kept. The server must end up with
    // exactly the expected count, so nothing was lost or written twice.
    CliProcess rest(Forward({}), folder / "stderr-rest.txt");
    ASSERT_EQ(rest.Wait(std::chrono::seconds(300)), 0) << rest.Stderr();
    EXPECT_EQ(CountOf(*influxd_, "SELECT count(\"Bus Curr 1\") FROM okris"), expected)
        << rest.Stderr();
}

}  // namespace
}  // namespace okris
