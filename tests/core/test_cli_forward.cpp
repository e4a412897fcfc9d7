// okris-cli --forward, --outbox and --outbox-retry-rejected run as a script runs them, against the
// scripted loopback server: every beacon arrives once with its fields, across reruns, refusals, a
// server that is down and a killed program; bad settings and an outbox that cannot be written are
// refused before anything is read or received, and no secret reaches standard error.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "build_info.h"
#include "forward/forward_pump.h"
#include "http_server_support.h"
#include "live_test_support.h"
#include "readers/kiss_reader.h"

namespace okris {
namespace {

using namespace test_support;
namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Drives the built okris-cli binary as a child process against FakeHttpServer and
// LoopbackKissServer, then checks what it posts, prints and keeps in its outbox. NumberedCapture
// builds a KISS stream of time frames and numbered beacons, and records for each beacon's hex the
// timestamp and NORAD ID the server must receive; PostedFrames and Keys turn the server's log and
// that record into sets that can be compared. The CliForwardTest fixture gives each test a fresh
// TempFolder and writes station.ini there with OUTBOX_PATH inside it, so every run within one test
// shares one outbox and separate tests share nothing. Run starts the program, waits for it and
// returns its status with standard output and error read back from files. Parameterised suites
// vary settings, signals, kill points and options over that same fixture.
const std::string kCli = OKRIS_BIN_DIR "/okris-cli";
// Written into station.ini as NORAD_QT7KVA, and expected back in the noradID field of every QT7KVA
// beacon the server gets.
constexpr int kNoradA = 99901;
// Written as NORAD_QT7KVB unless StationKeys::norad_b is false; without it, QT7KVB beacons are not
// sent.
constexpr int kNoradB = 99902;
// 2024-05-01 10:00:00 UTC: beacon k of a capture is received k seconds later.
constexpr std::uint64_t kFirstSecond = 1714557600;
// Reply script for FakeHttpServer: each POST without a scripted answer of its own gets status 201.
const std::string kReplyCreated = R"({"POST_default": {"status": 201}})";

// Beacon `k`: its own value in channel 9 (a 16-bit field), so no two frames are alike.
Bytes NumberedBeacon(int k, std::string_view callsign) {
    // Only the callsign and channel 9 vary between beacons; everything else is the same in each
    // one.
    BeaconContent content;
    content.source_callsign = callsign;
    // The same fixed BCD time goes into every beacon, so it cannot tell beacons apart; the
    // reception time comes from the preceding time frame instead.
    content.pwr_time1 = ToBcd(24, 5, 1, 10, 0, 0);
    content.raw[9] = k;
    return BuildBeaconFrame(content);
}

// Hex of a KISS frame, starting at index 1 so the leading KISS type byte is left out; the result
// is the key that is compared with the server's "frame" field.
std::string HexOf(const Bytes& kiss_frame) {
    std::string hex;
    for (std::size_t k = 1; k < kiss_frame.size(); ++k) AppendHexByte2(hex, kiss_frame[k]);
    return hex;
}

// A beacon the server should get: its frame's hex, SatNOGS timestamp and NORAD ID.
struct Sent {
    // In the form the server must receive, built by NumberedCapture from the time frame before the
    // beacon.
    std::string timestamp;
    // kNoradA for QT7KVA beacons, kNoradB for QT7KVB beacons.
    int norad = 0;
};

// Beacons OKRIS-A and -B in turn, each after a reception-time frame of its own second.
struct Capture {
    // One KISS stream of all frames in order, ready to be written as a capture file or sent over a
    // loopback KISS link.
    Bytes bytes;
    // Holds beacons only: the time frames get no entry here.
    std::map<std::string, Sent> beacons;  // by frame hex
};

// Beacons are numbered first to first + count - 1, so a second capture with a later `first` never
// repeats a frame. Even k goes to QT7KVA, odd k to QT7KVB. Example: NumberedCapture(5, 2500) gives
// beacons 2500..2504, distinct from NumberedCapture(2500).
Capture NumberedCapture(int count, int first = 0) {
    Capture capture;
    std::vector<Bytes> frames;
    for (int k = first; k < first + count; ++k) {
        // Beacon k's reception time is kFirstSecond + k seconds; for k = 3 that is three seconds
        // after beacon 0.
        const std::string time = UtcTimeText(kFirstSecond + static_cast<std::uint64_t>(k));
        // Odd-numbered beacons are OKRIS-B, so a capture of n beacons alternates A, B, A, ...
        const bool b = k % 2 == 1;
        // The time frame must come before its beacon: a beacon that has no preceding time frame is
        // not forwarded (see the delivery test).
        frames.push_back(TimeFrame(time));
        frames.push_back(NumberedBeacon(k, b ? "QT7KVB" : "QT7KVA"));
        // Character 10, the one following the date part, is overwritten with 'T', and ".000Z" is
        // added for whole-second precision.
        std::string timestamp = time + ".000Z";
        timestamp[10] = 'T';
        // Keyed by the beacon just pushed (frames.back()), not by its time frame.
        capture.beacons[HexOf(frames.back())] = {timestamp, b ? kNoradB : kNoradA};
    }
    capture.bytes = Kiss(frames);
    return capture;
}

// The frames of the POSTs the server logged, each as often as it came.
std::multiset<std::string> PostedFrames(const FakeHttpServer& server) {
    // A multiset, so a frame posted twice counts twice; the kill tests depend on this to measure
    // repeats.
    std::multiset<std::string> frames;
    for (const LoggedRequest& request : server.Requests())
        if (request.method == "POST") frames.insert(FormFields(request.body)["frame"]);
    return frames;
}

// The hex of every expected beacon, ready to be compared with the set of distinct posted frames.
std::set<std::string> Keys(const std::map<std::string, Sent>& beacons) {
    std::set<std::string> keys;
    for (const auto& [hex, sent] : beacons) keys.insert(hex);
    return keys;
}

// An empty `part` always matches, so a case whose expected note is "" checks nothing.
bool Holds(const std::string& text, std::string_view part) {
    return text.find(part) != std::string::npos;
}

// One finished run; comparing `status` with a number fails whenever the optional is empty.
struct CliRun {
    std::optional<int> status;
    std::string out, err;
};

// Every flag defaults to true, so StationKeys{} gives a full, valid SatNOGS station; the cases
// below switch single lines off.
struct StationKeys {
    bool callsign = true;
    bool norad_b = true;
    bool satnogs = true;
    // Lines in `extra` come last and can repeat an earlier key to override its value.
    std::string extra;  // more lines, after the others (a later line wins)
};

// Each test gets its own TempFolder, so the outbox, station.ini, captures and output files never
// carry over from one test to another.
class CliForwardTest : public testing::Test {
  protected:
    // Every test spawns the binary, so a missing build fails up front rather than as a confusing
    // exit status.
    void SetUp() override { ASSERT_TRUE(fs::exists(kCli)) << "build okris-cli first: " << kCli; }

    // Sits in a state/ subfolder that the tests create only when they need to lock the outbox;
    // StationText writes this path into OUTBOX_PATH.
    std::string OutboxPath() const { return folder / "state/outbox.sqlite"; }

    // The settings okris-cli reads. The longitude -13.4 must come back as "13.40W" and the
    // latitude 52.52 as "52.52N" in every SatNOGS post.
    std::string StationText(const std::string& satnogs_url, const StationKeys& keys = {}) const {
        std::string text = keys.callsign ? "STATION_CALLSIGN = DL1ABC\n" : "";
        // NORAD_QT7KVA is always written; only QT7KVB's line can be switched off.
        text += "STATION_LATITUDE = 52.52\nSTATION_LONGITUDE = -13.4\nNORAD_QT7KVA = " +
                std::to_string(kNoradA) + "\n";
        if (keys.norad_b) text += "NORAD_QT7KVB = " + std::to_string(kNoradB) + "\n";
        text += std::string("SATNOGS_FORWARD = ") + (keys.satnogs ? "YES" : "NO") + "\n";
        text += "SATNOGS_URL = " + satnogs_url + "\nOUTBOX_PATH = " + OutboxPath() + "\n";
        return text + keys.extra;
    }
    // Writes station.ini into the test folder and returns its path; each call overwrites what an
    // earlier call wrote.
    std::string Config(const std::string& satnogs_url, const StationKeys& keys = {}) const {
        const std::string path = folder / "station.ini";
        WriteFile(path, StationText(satnogs_url, keys));
        return path;
    }
    // Writes the bytes under `name` in the test folder and returns the path that gets passed as a
    // FILE argument.
    std::string CaptureFile(const Bytes& bytes, const std::string& name = "pass.kss") const {
        WriteFile(folder / name, bytes);
        return folder / name;
    }

    // okris-cli with these arguments (`prefix` runs it, e.g. env or setpriv), to its end.
    CliRun Run(const std::vector<std::string>& args, std::chrono::seconds limit = kGenerousWait,
               std::vector<std::string> prefix = {kCli}) const {
        // prefix[0] is the program that is started, so env or setpriv can run okris-cli with the
        // arguments appended after it.
        prefix.insert(prefix.end(), args.begin(), args.end());
        const std::string out_path = folder / "stdout.txt";
        // Standard output goes to a file, which is truncated on each run, so `out` holds this
        // run's output only.
        const int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        CliRun run;
        {
            // The inner scope ends the CliProcess before its output files are read back, and
            // before `out` is closed.
            CliProcess cli(prefix, folder / "stderr.txt", out);
            run.status = cli.Wait(limit);
        }
        ::close(out);
        // stdout and stderr are overwritten by each Run, so a test keeps the CliRun of any run it
        // wants to check later.
        run.out = ReadFile(out_path);
        run.err = ReadFile(folder / "stderr.txt");
        return run;
    }

    // Every path in a test lives under this folder.
    TempFolder folder;
};

// ---- what is sent ---------------------------------------------------------------------------

struct DeliveryCase {
    // Used as the instantiated test's name.
    const char* name;
    // Whether station.ini gives a NORAD ID for QT7KVB.
    bool norad_b;
    std::vector<const char*> satellites_sent;  // callsigns whose beacons the server gets
    const char* note;                          // on standard error, or ""
};

class CliForwardDeliveryTest : public CliForwardTest,
                               public testing::WithParamInterface<DeliveryCase> {};

// One beacon number per frame lets each POST be matched to the beacon and timestamp it must carry.
TEST_P(CliForwardDeliveryTest, EachBeaconArrivesOnceWithItsFields) {
    FakeHttpServer server(kReplyCreated);
    ASSERT_TRUE(server.listening()) << server.Stderr();
    // Around the numbered beacons: one before any reception time, a foreign one, a short frame.
    const Capture numbered = NumberedCapture(6);
    // Beacon 100 comes before any time frame, so it has no reception time and must not be sent; it
    // is the "1 beacons without a reception date and time".
    Bytes bytes = Kiss({NumberedBeacon(100, "QT7KVA")});
    bytes.insert(bytes.end(), numbered.bytes.begin(), numbered.bytes.end());
    // A beacon from a foreign callsign and a three-byte frame follow; neither may produce a POST.
    const Bytes tail = Kiss({NumberedBeacon(101, "DL0XYZ"), {0x00, 0x01, 0x02}});
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    const std::string capture = CaptureFile(bytes);

    StationKeys keys;
    keys.norad_b = GetParam().norad_b;
    const CliRun run = Run({"--forward", "--config", Config(server.Url("/api/telemetry/"), keys),
                            "--csv", folder / "forwarded.csv", capture});

    // Keeps a numbered beacon only if its satellite is in satellites_sent. With norad_b false only
    // beacons 0, 2 and 4 (QT7KVA) remain, so 3 POSTs are expected instead of 6.
    std::map<std::string, Sent> expected;
    for (const auto& [hex, sent] : numbered.beacons)
        for (const char* callsign : GetParam().satellites_sent)
            if (sent.norad == (std::string_view(callsign) == "QT7KVA" ? kNoradA : kNoradB))
                expected[hex] = sent;
    EXPECT_EQ(run.status, 0) << run.err;
    const std::vector<LoggedRequest> requests = server.Requests();
    // Asserted so that the per-request checks below run against a known count.
    ASSERT_EQ(requests.size(), expected.size()) << run.err;
    std::set<std::string> frames;
    for (const LoggedRequest& request : requests) {
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.path, "/api/telemetry/");
        EXPECT_EQ(request.headers.at("Content-Type"), "application/x-www-form-urlencoded");
        std::map<std::string, std::string> fields = FormFields(request.body);
        frames.insert(fields["frame"]);
        // A frame outside `expected` would be a foreign, undated or NORAD-less beacon that leaked
        // through.
        ASSERT_TRUE(expected.contains(fields["frame"])) << request.body;
        const Sent& sent = expected.at(fields["frame"]);
        EXPECT_EQ(fields["noradID"], std::to_string(sent.norad));
        EXPECT_EQ(fields["source"], "DL1ABC");
        EXPECT_EQ(fields["timestamp"], sent.timestamp);
        EXPECT_EQ(fields["locator"], "longLat");
        // From STATION_LONGITUDE = -13.4: the sign becomes the W and two decimals are shown.
        EXPECT_EQ(fields["longitude"], "13.40W");
        EXPECT_EQ(fields["latitude"], "52.52N");
        EXPECT_EQ(fields["version"], "okris-decoder " + std::string(kProgramVersion));
        // Exactly the eight fields checked above, nothing more.
        EXPECT_EQ(fields.size(), 8u) << request.body;
    }
    // Together with the size check, every expected beacon arrived exactly once.
    EXPECT_EQ(frames, Keys(expected));
    const std::string n = std::to_string(expected.size());
    // n is 6 or 3 depending on the case; this run sent them all and nothing was in the outbox
    // before.
    EXPECT_TRUE(Holds(run.err, "SatNOGS: this run's " + n + " beacons: " + n +
                                   " sent, 0 already sent before, 0 rejected, 0 still waiting"))
        << run.err;
    EXPECT_TRUE(Holds(run.err, "not forwarded: 1 beacons without a reception date and time"))
        << run.err;
    // "" for BothWithNorad, where Holds always passes; otherwise the missing key must be named.
    EXPECT_TRUE(Holds(run.err, GetParam().note)) << run.err;

    // The table is the one a run without --forward writes.
    const CliRun plain = Run({"--csv", folder / "plain.csv", capture});
    ASSERT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(ReadFile(folder / "forwarded.csv"), ReadFile(folder / "plain.csv"));
}

// Each case's name becomes the test's name suffix.
INSTANTIATE_TEST_SUITE_P(
    Satellites, CliForwardDeliveryTest,
    testing::Values(DeliveryCase{"BothWithNorad", true, {"QT7KVA", "QT7KVB"}, ""},
                    DeliveryCase{"OkrisBWithoutNorad", false, {"QT7KVA"}, "NORAD_QT7KVB"}),
    [](const auto& info) { return std::string(info.param.name); });

// The outbox remembers what was sent, so rerunning the same file posts nothing more and reports
// all 8 as already sent.
TEST_F(CliForwardTest, SecondRunOverTheSameCaptureSendsNothing) {
    FakeHttpServer server(kReplyCreated);
    ASSERT_TRUE(server.listening()) << server.Stderr();
    const std::string config = Config(server.Url("/api/telemetry/"));
    const std::string capture = CaptureFile(NumberedCapture(8).bytes);
    const CliRun first = Run({"--forward", "--config", config, "--csv", "-", capture});
    ASSERT_EQ(first.status, 0) << first.err;
    // Asserted so the second run is known to start with all 8 already sent.
    ASSERT_EQ(server.RequestCount(), 8u);

    const CliRun second = Run({"--forward", "--config", config, "--csv", "-", capture});
    EXPECT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(server.RequestCount(), 8u);
    EXPECT_TRUE(Holds(second.err,
                      "this run's 8 beacons: 0 sent, 8 already sent before, 0 "
                      "rejected, 0 still waiting"))
        << second.err;
}

// The same beacons in two files count once: 3 beacons and 3 POSTs, not 6.
TEST_F(CliForwardTest, TwoCapturesOfOnePassAreOneRunOfItsBeacons) {
    FakeHttpServer server(kReplyCreated);
    ASSERT_TRUE(server.listening()) << server.Stderr();
    const Capture capture = NumberedCapture(3);
    const CliRun run =
        Run({"--forward", "--config", Config(server.Url("/api/")), "--csv", "-",
             CaptureFile(capture.bytes, "a.kss"), CaptureFile(capture.bytes, "b.kss")});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(Holds(run.err, "this run's 3 beacons: 3 sent, 0 already sent before")) << run.err;
    EXPECT_EQ(server.RequestCount(), 3u);
}

// ---- refusals, the outbox commands ----------------------------------------------------------

TEST_F(CliForwardTest, RefusedBeaconIsKeptWithItsReasonAndSentAgainOnRequest) {
    // Only the first POST gets the 400 with a JSON body naming the frame field; the others get the
    // default 201.
    FakeHttpServer server(
        R"({"POST": [{"status": 400, "body": "{\"frame\": [\"Invalid frame.\"]}"}],
            "POST_default": {"status": 201}})");
    ASSERT_TRUE(server.listening()) << server.Stderr();
    const std::string config = Config(server.Url("/api/telemetry/"));
    const CliRun run =
        Run({"--forward", "--config", config, "--csv", "-", CaptureFile(NumberedCapture(3).bytes)});
    // Status 1 marks a run in which the server rejected a beacon.
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_TRUE(Holds(run.err,
                      "this run's 3 beacons: 2 sent, 0 already sent before, 1 rejected, "
                      "0 still waiting"))
        << run.err;
    EXPECT_TRUE(Holds(run.err, "SatNOGS: rejected: ")) << run.err;
    EXPECT_TRUE(Holds(run.err, "Invalid frame.")) << run.err;
    // Three beacons give three POSTs: the rejected one is kept as rejected, not sent again in this
    // run.
    ASSERT_EQ(server.RequestCount(), 3u) << "a refused beacon is not retried";
    // The first request is the one the script answered with 400.
    const std::string refused = FormFields(server.Requests().front().body)["frame"];

    // With no files, --outbox prints the outbox path and per-target counts to standard output; the
    // server's JSON body shows up as "frame: Invalid frame." in the last error.
    const CliRun counts = Run({"--outbox", "--config", config});
    EXPECT_EQ(counts.status, 0) << counts.err;
    EXPECT_EQ(counts.out, "outbox: " + OutboxPath() +
                              "\nSatNOGS: 0 waiting, 2 sent, 1 rejected; last error: HTTP 400: "
                              "frame: Invalid frame.\n"
                              "InfluxDB (off): 0 waiting, 0 sent, 0 rejected\n");

    // Moves the rejected beacon back to waiting and nothing more; sending is left to a later
    // --forward.
    const CliRun retry = Run({"--outbox-retry-rejected", "--config", config});
    EXPECT_EQ(retry.status, 0) << retry.err;
    EXPECT_TRUE(Holds(retry.err, "1 rejected beacons are waiting again")) << retry.err;
    EXPECT_TRUE(Holds(retry.out, "SatNOGS: 1 waiting, 2 sent, 0 rejected")) << retry.out;
    EXPECT_EQ(server.RequestCount(), 3u) << "--outbox-retry-rejected sends nothing";

    // --forward with no capture sends what is waiting in the outbox; this run has 0 beacons of its
    // own, and the fourth POST is the frame refused earlier.
    const CliRun again = Run({"--forward", "--config", config});
    EXPECT_EQ(again.status, 0) << again.err;
    const std::vector<LoggedRequest> requests = server.Requests();
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(FormFields(requests.back().body)["frame"], refused);
    EXPECT_TRUE(Holds(again.err,
                      "SatNOGS: this run's 0 beacons: 0 sent, 0 already sent before, "
                      "0 rejected, 0 still waiting; in the outbox in all: 0 waiting, "
                      "3 sent, 0 rejected"))
        << again.err;
}

// Counting must not create the database: the path is reported as "(none yet)" and stays absent.
// Port 9 is never contacted.
TEST_F(CliForwardTest, OutboxCountsOfAnOutboxNotYetMadeMakeNone) {
    const CliRun run = Run({"--outbox", "--config", Config("http://127.0.0.1:9/")});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "outbox: " + OutboxPath() +
                           " (none yet)\nSatNOGS: 0 waiting, 0 sent, 0 rejected\n"
                           "InfluxDB (off): 0 waiting, 0 sent, 0 rejected\n");
    EXPECT_FALSE(fs::exists(OutboxPath()));
}

// ---- a server that is down, a program that is killed ----------------------------------------

TEST_F(CliForwardTest, ServerDownKeepsTheBeaconsForALaterRun) {
    // Nothing listens on this port until the server below takes it, so the first run cannot
    // connect.
    const std::uint16_t port = UnusedLoopbackPort();
    const std::string config = Config("http://127.0.0.1:" + std::to_string(port) + "/api/");
    const Capture capture = NumberedCapture(5);
    const CliRun down = Run({"--forward", "--forward-wait", "1", "--config", config, "--csv", "-",
                             CaptureFile(capture.bytes)});
    // Status 3 marks a run that ended with beacons still waiting, here after --forward-wait of 1
    // second.
    EXPECT_EQ(down.status, 3) << down.err;
    EXPECT_TRUE(Holds(down.err, "0 sent, 0 already sent before, 0 rejected, 5 still waiting"))
        << down.err;

    // Started on the very port the configuration names, so the waiting beacons now reach it.
    FakeHttpServer server(kReplyCreated, port);
    ASSERT_TRUE(server.listening()) << server.Stderr();
    const CliRun up = Run({"--forward", "--config", config});
    EXPECT_EQ(up.status, 0) << up.err;
    const std::multiset<std::string> frames = PostedFrames(server);
    // The set shows each beacon arrived and the size shows none came twice.
    EXPECT_EQ(std::set<std::string>(frames.begin(), frames.end()), Keys(capture.beacons));
    EXPECT_EQ(frames.size(), 5u);
}

TEST_F(CliForwardTest, AnswersStillComingWhenTheWaitEndsAreAwaitedSoARerunRepeatsNothing) {
    // Slower than --forward-wait, well within the wait for answers already on their way.
    FakeHttpServer server(R"({"POST_default": {"status": 201, "delay": 2}})");
    ASSERT_TRUE(server.listening()) << server.Stderr();
    const std::string config = Config(server.Url("/api/telemetry/"));
    const Capture capture = NumberedCapture(4);
    const CliRun first = Run({"--forward", "--forward-wait", "1", "--config", config, "--csv", "-",
                              CaptureFile(capture.bytes)});
    EXPECT_EQ(first.status, 3) << first.err;
    // At least one POST reached the server before the first run ended.
    ASSERT_GE(server.RequestCount(), 1u) << first.err;

    const CliRun rerun = Run({"--forward", "--config", config});
    EXPECT_EQ(rerun.status, 0) << rerun.err;
    const std::multiset<std::string> frames = PostedFrames(server);
    EXPECT_EQ(std::set<std::string>(frames.begin(), frames.end()), Keys(capture.beacons));
    // No duplicates means the first run took in the answers of requests already under way before
    // it exited, and recorded them as sent.
    EXPECT_EQ(frames.size(), capture.beacons.size()) << "a beacon the server took went again";
}

TEST_F(CliForwardTest, KilledWhileSendingLosesNothingAndRepeatsOnlyWhatWasInFlight) {
    // 5000 beacons at 2 ms per answer take far longer than the wait for 500 requests, so the kill
    // lands mid-run.
    constexpr int kBeacons = 5000;
    FakeHttpServer server(R"({"POST_default": {"status": 201, "delay": 0.002}})");
    ASSERT_TRUE(server.listening()) << server.Stderr();
    const std::string config = Config(server.Url("/api/telemetry/"));
    const Capture capture = NumberedCapture(kBeacons);
    std::size_t logged_at_kill = 0;
    {
        // --forward-wait 600 keeps the program from ending on its own before the kill.
        CliProcess cli({kCli, "--forward", "--forward-wait", "600", "--config", config, "--csv",
                        "-", CaptureFile(capture.bytes)},
                       folder / "stderr-killed.txt");
        ASSERT_TRUE(server.WaitForRequests(500)) << ReadFile(folder / "stderr-killed.txt");
        cli.Signal(SIGKILL);
        cli.Wait();
        ASSERT_TRUE(cli.KilledBy(SIGKILL)) << ReadFile(folder / "stderr-killed.txt");
        logged_at_kill = server.RequestCount();
    }
    // If everything had already been sent, the test would prove nothing about resuming.
    ASSERT_LT(logged_at_kill, static_cast<std::size_t>(kBeacons)) << "killed after sending all";

    // Up to 300 seconds for the remaining few thousand beacons at 2 ms each.
    const CliRun rest = Run({"--forward", "--config", config}, std::chrono::seconds(300));
    EXPECT_EQ(rest.status, 0) << rest.err;
    const std::multiset<std::string> frames = PostedFrames(server);
    const std::set<std::string> distinct(frames.begin(), frames.end());
    EXPECT_EQ(distinct, Keys(capture.beacons));
    // Only requests in flight at the moment of the kill may be posted again, so repeats are
    // bounded by kRequestsInFlight.
    EXPECT_LE(frames.size() - distinct.size(), static_cast<std::size_t>(kRequestsInFlight));
}

TEST_F(CliForwardTest, BeaconsAnOutboxCannotTakeAreCountedAndQueuedByALaterRun) {
    // prlimit is what imposes the file-size limit; without it the scenario cannot be set up.
    if (!fs::exists("/usr/bin/prlimit")) GTEST_SKIP() << "prlimit (util-linux) is missing";
    FakeHttpServer server(kReplyCreated);
    ASSERT_TRUE(server.listening()) << server.Stderr();
    const std::string config = Config(server.Url("/api/"));
    const Capture capture = NumberedCapture(3000);
    const std::string path = CaptureFile(capture.bytes);
    // A file-size limit the outbox outgrows after a few hundred beacons; the table goes nowhere.
    {
        // A 300000-byte file-size limit makes outbox writes fail partway through the 3000 beacons;
        // --csv - writes the table to standard output, so no file grows except the outbox.
        CliProcess cli({"/usr/bin/prlimit", "--fsize=300000", kCli, "--forward", "--forward-wait",
                        "1", "--config", config, "--csv", "-", path},
                       folder / "stderr-limited.txt");
        // Status 1: some beacons could not be queued.
        EXPECT_EQ(cli.Wait(), 1) << cli.Stderr();
        const std::string err = cli.Stderr();
        const std::size_t queued = err.find("this run's ");
        const std::size_t refused = err.find(" beacons could not be put in the outbox");
        ASSERT_NE(queued, std::string::npos) << err;
        ASSERT_NE(refused, std::string::npos) << err;
        std::size_t digits = refused;
        while (digits > 0 && std::isdigit(static_cast<unsigned char>(err[digits - 1]))) --digits;
        // 11 is the length of "this run's ", so the first atoi reads the queued count. The second
        // reads the digits just before the refusal text; e.g. "412 beacons could not be put" gives
        // 412. The two must add up to 3000.
        EXPECT_EQ(std::atoi(err.c_str() + queued + 11) + std::atoi(err.c_str() + digits), 3000)
            << err;
        // At least one beacon must really have been refused, or the limit did not bite.
        EXPECT_GT(std::atoi(err.c_str() + digits), 0) << err;
    }
    // The same file with no limit queues what was missed, and every beacon is eventually posted.
    const CliRun rest = Run({"--forward", "--config", config, "--csv", "-", path});
    EXPECT_EQ(rest.status, 0) << rest.err;
    const std::multiset<std::string> frames = PostedFrames(server);
    EXPECT_EQ(std::set<std::string>(frames.begin(), frames.end()), Keys(capture.beacons));
}

// ---- refused before anything is read or received --------------------------------------------

struct OutboxPlaceCase {
    const char* name;
    // Only the FolderNotWritable case needs it; ParentIsAFile fails for any user.
    bool needs_permissions;  // a folder's mode must bind: not as root
};

class CliForwardOutboxPlaceTest : public CliForwardTest,
                                  public testing::WithParamInterface<OutboxPlaceCase> {};

TEST_P(CliForwardOutboxPlaceTest, IsRefusedBeforeAnythingIsReadOrReceived) {
    std::vector<std::string> runner = {kCli};
    // Root ignores the folder's 0555 mode, so the run is switched to an unprivileged user.
    if (GetParam().needs_permissions && ::geteuid() == 0) {
        // Root writes anywhere: the run goes as the unprivileged user "nobody".
        const passwd* nobody = ::getpwnam("nobody");
        if (!nobody || !fs::exists("/usr/bin/setpriv"))
            GTEST_SKIP() << "running as root, where folder permissions do not bind, without "
                            "setpriv or the user nobody to run okris-cli unprivileged";
        // setpriv runs okris-cli with nobody's uid and gid and no supplementary groups.
        runner = {"/usr/bin/setpriv", "--reuid=" + std::to_string(nobody->pw_uid),
                  "--regid=" + std::to_string(nobody->pw_gid), "--clear-groups", kCli};
    }
    std::string outbox;
    if (GetParam().needs_permissions) {
        fs::create_directories(folder / "locked");
        // Mode 0555 lets everyone read and enter but not create files, so the outbox cannot be
        // made there.
        fs::permissions(folder / "locked", fs::perms(0555));
        outbox = folder / "locked/outbox.sqlite";
    } else {
        WriteFile(folder / "plain-file", "not a folder");
        // The parent is a regular file, so no user can create the outbox beneath it.
        outbox = folder / "plain-file/outbox.sqlite";
    }
    // Everything else is open to the unprivileged user.
    fs::create_directories(folder / "open");
    // The record folder and table live here, so only the outbox path can be the cause of the
    // refusal.
    fs::permissions(folder / "open", fs::perms::all);
    StationKeys keys;
    // Comes after StationText's own OUTBOX_PATH line and overrides it.
    keys.extra = "OUTBOX_PATH = " + outbox + "\n";
    const std::string config = Config("http://127.0.0.1:9/", keys);
    // The KISS source holds any connection open; a count of 0 clients shows the program never
    // connected.
    LoopbackKissServer kiss(HoldOpen);

    const CliRun run =
        Run({"--forward", "--config", config, "--kiss", kiss.source(), "--record", folder / "open",
             "--csv", folder / "open/table.csv", CaptureFile(NumberedCapture(2).bytes)},
            kGenerousWait, runner);
    // The owner's permissions are restored so TempFolder can remove the locked folder; the error
    // is ignored since in the ParentIsAFile case the folder does not exist.
    std::error_code ignored;  // the folder can be removed again
    fs::permissions(folder / "locked", fs::perms::owner_all, fs::perm_options::add, ignored);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_TRUE(Holds(run.err, "okris-cli: ")) << run.err;
    // The message must name the outbox path that failed.
    EXPECT_TRUE(Holds(run.err, outbox)) << run.err;
    EXPECT_EQ(kiss.clients(), 0) << run.err;
    // "file(s)" appears only once captures have been read, so its absence shows the capture was
    // not read.
    EXPECT_FALSE(Holds(run.err, "file(s)")) << "the capture was read: " << run.err;
    EXPECT_FALSE(fs::exists(folder / "open/table.csv"));
}

INSTANTIATE_TEST_SUITE_P(Places, CliForwardOutboxPlaceTest,
                         testing::Values(OutboxPlaceCase{"ParentIsAFile", false},
                                         OutboxPlaceCase{"FolderNotWritable", true}),
                         [](const auto& info) { return std::string(info.param.name); });

struct BadSettingsCase {
    const char* name;
    StationKeys keys;
    // A part of the expected message; each names the offending key.
    const char* error;   // on standard error
    bool outbox_opened;  // an invalid value is refused before, a missing one after
};

class CliForwardBadSettingsTest : public CliForwardTest,
                                  public testing::WithParamInterface<BadSettingsCase> {};

// Each bad setting makes the run fail with status 1, name the key, and read no capture.
TEST_P(CliForwardBadSettingsTest, AreNamedWithTheKeyAndNothingIsRead) {
    const CliRun run = Run({"--forward", "--config", Config("http://127.0.0.1:9/", GetParam().keys),
                            "--csv", "-", CaptureFile(NumberedCapture(2).bytes)});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_TRUE(Holds(run.err, GetParam().error)) << run.err;
    EXPECT_FALSE(Holds(run.err, "file(s)")) << "the capture was read: " << run.err;
    // Only NoCallsignForSatnogs expects the outbox to exist by the time the run fails.
    EXPECT_EQ(fs::exists(OutboxPath()), GetParam().outbox_opened);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, CliForwardBadSettingsTest,
    testing::Values(
        BadSettingsCase{"LatitudeOutOfRange",
                        {.extra = "STATION_LATITUDE = 95\n"},
                        "station.ini: STATION_LATITUDE: ",
                        false},
        BadSettingsCase{
            "NoradNotANumber", {.extra = "NORAD_QT7KVA = 4380x\n"}, "NORAD_QT7KVA: ", false},
        BadSettingsCase{"ForwardNeitherYesNorNo",
                        {.extra = "SATNOGS_FORWARD = maybe\n"},
                        "SATNOGS_FORWARD: ",
                        false},
        BadSettingsCase{"InfluxUrlNotHttp",
                        {.extra = "INFLUX_URL = ftp://127.0.0.1/write\n"},
                        "INFLUX_URL: ",
                        false},
        BadSettingsCase{"CallsignNotACallsign",
                        {.extra = "STATION_CALLSIGN = DL1 ABC\n"},
                        "STATION_CALLSIGN: ",
                        false},
        BadSettingsCase{"NoCallsignForSatnogs",
                        {.callsign = false, .extra = ""},
                        "station.ini: SatNOGS: STATION_CALLSIGN is not set",
                        true},
        BadSettingsCase{
            "NothingToForwardTo", {.satnogs = false, .extra = ""}, "nothing to forward to", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CliForwardTest, UnreadableConfigIsRefused) {
    // The settings file does not exist; the message must name its path.
    const CliRun run = Run({"--forward", "--config", folder / "missing.ini", "--csv", "-",
                            CaptureFile(NumberedCapture(1).bytes)});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_TRUE(Holds(run.err, "cannot read the settings " + (folder / "missing.ini"))) << run.err;
    EXPECT_FALSE(Holds(run.err, "file(s)")) << run.err;
}

// Each secret appears in a place where it could leak: the URL's password, the query's p=, the
// token setting and the server's answer.
TEST_F(CliForwardTest, SecretsNeverReachStandardError) {
    const std::string token = "Tk-secret-123456";
    const std::string url_password = "Pa55-word-xyz";
    const std::string query_password = "Qp-secret-777";
    // The server even repeats them in its answer.
    FakeHttpServer server(
        R"({"POST_default": {"status": 401, "body": "{\"error\": \"authorization failed for )" +
        token + " " + url_password + " " + query_password + R"(\"}"}})");
    ASSERT_TRUE(server.listening()) << server.Stderr();
    StationKeys keys;
    // SatNOGS is off, so the only target is InfluxDB at this server.
    keys.satnogs = false;
    keys.extra = "INFLUX_URL = http://okuser:" + url_password +
                 "@127.0.0.1:" + std::to_string(server.port()) +
                 "/write?db=okris&u=okuser&p=" + query_password + "\nINFLUX_TOKEN = " + token +
                 "\n";
    const std::string config = Config("http://127.0.0.1:9/", keys);
    const CliRun run =
        Run({"--forward", "--config", config, "--csv", "-", CaptureFile(NumberedCapture(2).bytes)});
    // The 401 counts as a settings error, and the run fails with status 1.
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_TRUE(Holds(run.err, "InfluxDB: settings error")) << run.err;
    const std::vector<LoggedRequest> requests = server.Requests();
    ASSERT_FALSE(requests.empty());
    // The token still reaches the server in the Authorization header; it only has to stay out of
    // the program's own output.
    EXPECT_EQ(requests.front().headers.at("Authorization"), "Token " + token);

    const CliRun counts = Run({"--outbox", "--config", config});
    // Both the failing --forward run and a later --outbox listing are checked, on standard output
    // and standard error.
    for (const CliRun* r : {&run, &counts})
        for (const std::string& secret : {token, url_password, query_password}) {
            EXPECT_FALSE(Holds(r->err, secret)) << r->err;
            EXPECT_FALSE(Holds(r->out, secret)) << r->out;
        }
}

// ---- sharing the outbox, the settings the window reads, live sources ------------------------

TEST_F(CliForwardTest, WhileAnotherProgramSendsOnlyQueues) {
    FakeHttpServer server(kReplyCreated);
    ASSERT_TRUE(server.listening()) << server.Stderr();
    const std::string config = Config(server.Url("/api/"));
    const Capture capture = NumberedCapture(3);
    // The state folder must exist before its lock file can be created next to the outbox.
    fs::create_directories(fs::path(OutboxPath()).parent_path());
    const int lock = ::open((OutboxPath() + ".sender").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    // An exclusive, non-blocking flock on "<outbox>.sender" stands in for another program that is
    // sending; okris-cli sees it and only queues.
    ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);
    const CliRun queued = Run({"--forward", "--forward-wait", "1", "--config", config, "--csv", "-",
                               CaptureFile(capture.bytes)});
    ::close(lock);
    // Status 3, since all 3 beacons stay waiting and the server gets nothing.
    EXPECT_EQ(queued.status, 3) << queued.err;
    EXPECT_TRUE(
        Holds(queued.err, "another program sends from this outbox; beacons are only queued"))
        << queued.err;
    EXPECT_EQ(server.RequestCount(), 0u);
    // The program holding the lock sends them, not a later --forward of this one.
    EXPECT_TRUE(Holds(queued.err,
                      "SatNOGS: still waiting (the program sending from this outbox "
                      "sends them)"))
        << queued.err;
    EXPECT_FALSE(Holds(queued.err, "--forward sends")) << queued.err;
    // Never tried: due at once, not at a time gone by.
    const CliRun counts = Run({"--outbox", "--config", config});
    // A beacon never tried is due at once.
    EXPECT_TRUE(Holds(counts.out, "SatNOGS: 3 waiting, 0 sent, 0 rejected; next attempt due now\n"))
        << counts.out;

    // After the lock is released (the close above), a plain --forward sends all three.
    const CliRun sent = Run({"--forward", "--config", config});
    EXPECT_EQ(sent.status, 0) << sent.err;
    const std::multiset<std::string> frames = PostedFrames(server);
    EXPECT_EQ(std::set<std::string>(frames.begin(), frames.end()), Keys(capture.beacons));
}

struct ConfLookupCase {
    const char* name;
    // True puts conf.ini next to the program copy; false puts it under XDG_CONFIG_HOME.
    bool beside_program;  // else in $XDG_CONFIG_HOME/okris/
};

class CliForwardConfLookupTest : public CliForwardTest,
                                 public testing::WithParamInterface<ConfLookupCase> {};

// Without --config, okris-cli finds conf.ini beside itself or in $XDG_CONFIG_HOME/okris/ and takes
// the station keys from it.
TEST_P(CliForwardConfLookupTest, WindowsConfIniGivesTheStationKeysOnly) {
    FakeHttpServer server(kReplyCreated);
    ASSERT_TRUE(server.listening()) << server.Stderr();
    // A copy of okris-cli in a folder of its own, so the build folder's conf.ini is not beside it.
    fs::create_directories(folder / "bin");
    // Copied into its own folder so that only the conf.ini this test writes can be found beside
    // the program.
    fs::copy_file(kCli, folder / "bin/okris-cli");
    fs::create_directories(folder / "xdg/okris");
    const std::string conf =
        GetParam().beside_program ? folder / "bin/conf.ini" : folder / "xdg/okris/conf.ini";
    // OKRIS_ONLY is the window's key: okris-cli --forward does not start obeying it.
    StationKeys keys;
    keys.extra = "OKRIS_ONLY = YES\n";
    // OKRIS_ONLY = YES comes last; the foreign beacon must still be counted as a record.
    WriteFile(conf, StationText(server.Url("/api/"), keys));
    const Capture capture = NumberedCapture(2);
    Bytes bytes = capture.bytes;
    // A beacon from a foreign callsign follows the two numbered beacons.
    const Bytes foreign = Kiss({NumberedBeacon(9, "DL0XYZ")});
    bytes.insert(bytes.end(), foreign.begin(), foreign.end());

    const CliRun run =
        Run({"--forward", "--csv", "-", CaptureFile(bytes)}, kGenerousWait,
            {"/usr/bin/env", "XDG_CONFIG_HOME=" + (folder / "xdg"), folder / "bin/okris-cli"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(server.RequestCount(), 2u) << run.err;
    // Three records counted, one of them foreign, and 2 POSTs: OKRIS_ONLY changed neither.
    EXPECT_TRUE(Holds(run.err, "3 records (1 not from OKRIS-A/B)")) << run.err;
}

INSTANTIATE_TEST_SUITE_P(Places, CliForwardConfLookupTest,
                         testing::Values(ConfLookupCase{"BesideTheProgram", true},
                                         ConfLookupCase{"UsersConfigFolder", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CliForwardTest, LiveBeaconsAreSentAsTheyArrive) {
    FakeHttpServer server(kReplyCreated);
    ASSERT_TRUE(server.listening()) << server.Stderr();
    const Capture capture = NumberedCapture(4);
    // The server sends the capture in random pieces, then holds the connection open, so only
    // --stop-after ends the run.
    LoopbackKissServer kiss([&](int fd, const std::atomic<bool>& stopping) {
        SendInRandomPieces(fd, capture.bytes, 3);
        HoldOpen(fd, stopping);
    });
    fs::create_directories(folder / "rec");
    const CliRun run =
        Run({"--forward", "--config", Config(server.Url("/api/")), "--kiss", kiss.source(),
             "--stop-after", "4", "--record", folder / "rec", "--csv", "-"});
    EXPECT_EQ(run.status, 0) << run.err;
    std::map<std::string, std::string> timestamps;
    for (const LoggedRequest& request : server.Requests()) {
        std::map<std::string, std::string> fields = FormFields(request.body);
        // Keyed by frame, so the comparison is independent of the order in which the POSTs came.
        timestamps[fields["frame"]] = fields["timestamp"];
    }
    std::map<std::string, std::string> expected;
    for (const auto& [hex, sent] : capture.beacons) expected[hex] = sent.timestamp;
    // Each live beacon carries the reception time of the time frame that preceded it on the link.
    EXPECT_EQ(timestamps, expected);
    // With the map equal, this also rules out any beacon being posted twice.
    EXPECT_EQ(server.RequestCount(), 4u);
}

struct LiveStopCase {
    const char* name;
    const char* forward_wait;
    // True sends a second SIGTERM once "stopping" appears, to cut short the wait for beacons being
    // sent.
    bool second_signal;  // sent once the live reception stopped
    const char* told;    // on standard error
};

class CliForwardLiveStopTest : public CliForwardTest,
                               public testing::WithParamInterface<LiveStopCase> {};

TEST_P(CliForwardLiveStopTest, SigtermLeavesWhatCouldNotBeSentWaiting) {
    // An unused port, so no beacon can be sent and both stay waiting.
    const std::string config =
        Config("http://127.0.0.1:" + std::to_string(UnusedLoopbackPort()) + "/api/");
    const Capture capture = NumberedCapture(2);
    LoopbackKissServer kiss([&](int fd, const std::atomic<bool>& stopping) {
        SendInRandomPieces(fd, capture.bytes, 5);
        HoldOpen(fd, stopping);
    });
    fs::create_directories(folder / "rec");
    CliProcess cli({kCli, "--forward", "--forward-wait", GetParam().forward_wait, "--config",
                    config, "--kiss", kiss.source(), "--record", folder / "rec", "--csv", "-"},
                   folder / "stderr.txt");
    // "record 2: " on standard error shows that both beacons were received before the signal.
    ASSERT_TRUE(cli.WaitForStderr("record 2: ")) << cli.Stderr();
    cli.Signal(SIGTERM);
    if (GetParam().second_signal) {
        ASSERT_TRUE(cli.WaitForStderr("stopping")) << cli.Stderr();
        cli.Signal(SIGTERM);
    }
    // Status 3 in both cases: the beacons are kept in the outbox, not lost.
    EXPECT_EQ(cli.Wait(), 3) << cli.Stderr();
    EXPECT_TRUE(Holds(cli.Stderr(),
                      "this run's 2 beacons: 0 sent, 0 already sent before, 0 "
                      "rejected, 2 still waiting"))
        << cli.Stderr();
    // With a short wait the run says a later --forward sends them; a second signal says it stopped
    // waiting.
    EXPECT_TRUE(Holds(cli.Stderr(), GetParam().told)) << cli.Stderr();
}

INSTANTIATE_TEST_SUITE_P(
    Signals, CliForwardLiveStopTest,
    testing::Values(LiveStopCase{"WaitsAtMostForwardWait", "1", false, "a later --forward sends"},
                    LiveStopCase{"SecondSignalEndsTheWait", "600", true,
                                 "not waiting any longer for the beacons being sent"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- a run killed while it queues its files ------------------------------------------------

enum class FileAfterKill { Kept, Changed, Gone };

struct ResumeCase {
    const char* name;
    // The cases show batches of 1000: 1 batch is 1000 beacons and 2 batches are 2000.
    long batches;  // of the files' beacons committed before the kill
    FileAfterKill file;
    bool given_again;   // the next run reads the capture again
    bool another_file;  // the next run reads another capture
    // 1 when the rest of the capture can no longer be queued.
    int status;         // of the next run, which only queues (3: beacons waiting)
    // Also what --outbox reports after one more run, since nothing is ever sent.
    int waiting;        // beacons in the outbox after it
    const char* told;   // on its standard error after the capture's path; "": not named
};

class CliForwardResumeTest : public CliForwardTest,
                             public testing::WithParamInterface<ResumeCase> {};

// A run killed while queueing leaves the capture part-queued; the next run either queues the rest
// from the file itself or names the file and why it cannot.
TEST_P(CliForwardResumeTest, TheNextRunFinishesTheCaptureOrNamesIt) {
    constexpr int kBeacons = 2500;
    const ResumeCase& c = GetParam();
    // Port 9 is never reached: the lock below keeps every run to queueing.
    const std::string config = Config("http://127.0.0.1:9/api/");
    const std::string capture = CaptureFile(NumberedCapture(kBeacons).bytes);
    // Nothing is sent: another program holds the sender lock, so the counts are what was queued.
    fs::create_directories(fs::path(OutboxPath()).parent_path());
    // The same sender lock as above, held until after the last --forward, so waiting counts equal
    // what was queued.
    const int lock = ::open((OutboxPath() + ".sender").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);
    {
        // OKRIS_CLI_KILL_AFTER_BATCHES makes okris-cli end by SIGKILL after that many committed
        // batches; the assert below checks it did.
        CliProcess killed(
            {"/usr/bin/env", "OKRIS_CLI_KILL_AFTER_BATCHES=" + std::to_string(c.batches), kCli,
             "--forward", "--config", config, "--csv", "-", capture},
            folder / "stderr-killed.txt");
        killed.Wait();
        ASSERT_TRUE(killed.KilledBy(SIGKILL)) << killed.Stderr();
    }
    if (c.file == FileAfterKill::Changed) {
        // Rewritten with 2501 beacons, so the file differs from the one that was part-queued.
        Bytes longer = NumberedCapture(kBeacons + 1).bytes;
        WriteFile(capture, longer);
    } else if (c.file == FileAfterKill::Gone) {
        fs::remove(capture);
    }

    std::vector<std::string> args = {"--forward", "--forward-wait", "0", "--config", config};
    // A table is written only when a capture is read.
    if (c.given_again || c.another_file) args.insert(args.end(), {"--csv", folder / "table.csv"});
    if (c.given_again) args.push_back(capture);
    // Five more beacons numbered from 2500, so none repeats the first capture's; the total becomes
    // 2505.
    if (c.another_file) args.push_back(CaptureFile(NumberedCapture(5, kBeacons).bytes, "b.kss"));
    const CliRun next = Run(args);
    EXPECT_EQ(next.status, c.status) << next.err;
    // When the same capture is given again it is simply read in full, so no "queued only in part"
    // note is expected.
    if (*c.told == '\0') {
        EXPECT_FALSE(Holds(next.err, "queued only in part")) << next.err;
    } else {
        // The note follows the capture's path directly.
        EXPECT_TRUE(Holds(next.err, capture + c.told)) << next.err;
    }
    // Nothing is ever sent, so only the waiting count differs by case.
    const std::string counts = " waiting, 0 sent, 0 rejected";
    EXPECT_TRUE(Holds(Run({"--outbox", "--config", config}).out,
                      "SatNOGS: " + std::to_string(c.waiting) + counts));

    // Told once: a run after it has nothing to finish and nothing to tell.
    const CliRun after = Run({"--forward", "--forward-wait", "0", "--config", config});
    ::close(lock);
    // Status 3 because beacons remain waiting behind the lock.
    EXPECT_EQ(after.status, 3) << after.err;
    EXPECT_FALSE(Holds(after.err, capture)) << after.err;
    EXPECT_TRUE(Holds(Run({"--outbox", "--config", config}).out,
                      "SatNOGS: " + std::to_string(c.waiting) + counts));
}

INSTANTIATE_TEST_SUITE_P(
    Kills, CliForwardResumeTest,
    testing::Values(
        ResumeCase{"BeforeTheFirstBatch", 0, FileAfterKill::Kept, false, false, 3, 2500,
                   " was queued only in part (0 beacons) by an earlier run: queueing the rest"},
        ResumeCase{"AfterOneBatch", 1, FileAfterKill::Kept, false, false, 3, 2500,
                   " was queued only in part (1000 beacons) by an earlier run: queueing the rest"},
        ResumeCase{"AfterTwoBatches", 2, FileAfterKill::Kept, false, false, 3, 2500,
                   " was queued only in part (2000 beacons) by an earlier run: queueing the rest"},
        ResumeCase{"NextRunReadsAnotherCapture", 1, FileAfterKill::Kept, false, true, 3, 2505,
                   " was queued only in part (1000 beacons) by an earlier run: queueing the rest"},
        ResumeCase{"NextRunReadsItAgain", 1, FileAfterKill::Kept, true, false, 3, 2500, ""},
        ResumeCase{"ChangedSince", 1, FileAfterKill::Changed, false, false, 1, 1000,
                   " was queued only in part (1000 beacons) by an earlier run and has changed "
                   "since: its other beacons are not queued"},
        ResumeCase{"GoneSince", 2, FileAfterKill::Gone, false, false, 1, 2000,
                   " was queued only in part (2000 beacons) by an earlier run and is no longer "
                   "there: its other beacons are not queued"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- usage ----------------------------------------------------------------------------------

struct UsageCase {
    const char* name;
    std::vector<std::string> args;
    const char* error;
};

class CliForwardUsageTest : public CliForwardTest, public testing::WithParamInterface<UsageCase> {};

// Status 2 marks a usage error, reported before any file is opened; none of the named files exist.
TEST_P(CliForwardUsageTest, IsRefusedWithStatus2) {
    const CliRun run = Run(GetParam().args);
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_TRUE(Holds(run.err, GetParam().error)) << run.err;
}

INSTANTIATE_TEST_SUITE_P(
    Options, CliForwardUsageTest,
    testing::Values(
        UsageCase{"WaitWithoutForward", {"--forward-wait", "5", "x.kss"}, "goes with --forward"},
        UsageCase{"ConfigAlone", {"--config", "c.ini", "x.kss"}, "--config goes with"},
        UsageCase{"NegativeWait", {"--forward", "--forward-wait", "-1"}, "--forward-wait needs"},
        UsageCase{"OutboxWithFiles", {"--outbox", "x.kss"}, "take no --forward, FILE or --kiss"},
        UsageCase{
            "ForwardOfSatnogsExports", {"--forward", "--satnogs", "x.csv"}, "other stations'"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace okris
