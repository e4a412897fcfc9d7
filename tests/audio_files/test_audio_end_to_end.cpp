// A generated capture through the test transmitter (okris-modulate: noise, WAV or OGG Vorbis) and
// back through okris-cli --audio: the table equals the capture's (reception times aside), the
// recorded capture holds every beacon byte for byte, and forwarding takes a recording's beacons
// only with --own-recording.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "capture_frames.h"
#include "cli_run.h"
#include "core/capture_test_support.h"
#include "core/http_server_support.h"
#include "model/beacon_decoder.h"
#include "model/byte_fields.h"
#include "readers/kiss_reader.h"

namespace okris {
namespace {

using namespace test_support;
namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// The data frames of beacon length, in capture order.
// The reception-time texts of a capture, in order.
std::vector<std::string> TimesOf(const std::string& capture_path) {
    const std::string bytes = ReadFile(capture_path);
    std::vector<std::string> times;
    for (const Bytes& frame : SplitKissFrames(
             std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size())))
        if (frame[0] == kTimestampFrameType) times.emplace_back(frame.begin() + 1, frame.end());
    return times;
}

class AudioEndToEndTest : public testing::Test {
  protected:
    void SetUp() override {
        const CliRun made = RunProgram(folder, "make-sample-capture",
                                       {"--seed", "5", "--beacons", "12", "--out", "sent.kss"});
        ASSERT_EQ(made.exit_status, 0) << made.err;
        const CliRun table = RunProgram(folder, "okris-cli", {"--csv", "sent.csv", "sent.kss"});
        ASSERT_EQ(table.exit_status, 0) << table.err;
        ASSERT_GE(BeaconsOf(folder / "sent.kss").size(), 12u);
    }

    // okris-modulate of the generated capture into `name`.
    void Modulate(const std::string& name, const std::vector<std::string>& options) {
        std::vector<std::string> args = options;
        args.insert(args.end(), {"sent.kss", name});
        const CliRun run = RunProgram(folder, "okris-modulate", args);
        ASSERT_EQ(run.exit_status, 0) << run.err;
    }

    TempFolder folder;
};

struct RoundTripCase {
    const char* name;
    const char* modem;
    std::vector<std::string> modulation;  // okris-modulate's options beside --modem
    const char* file_name;
    bool needs_repair = false;  // some beacons come through only repaired
};

// Equal lists, told by their sizes and the first difference rather than in full.
testing::AssertionResult SameList(const char*, const char*, const auto& got, const auto& expected) {
    if (got == expected) return testing::AssertionSuccess();
    std::size_t k = 0;
    while (k < got.size() && k < expected.size() && got[k] == expected[k]) ++k;
    return testing::AssertionFailure() << got.size() << " items, expected " << expected.size()
                                       << "; the first difference at item " << k;
}

class AudioRoundTripTest : public AudioEndToEndTest,
                           public testing::WithParamInterface<RoundTripCase> {};

TEST_P(AudioRoundTripTest, TableAndBeaconsAsGenerated) {
    const RoundTripCase& c = GetParam();
    std::vector<std::string> modulation = {"--modem", c.modem};
    modulation.insert(modulation.end(), c.modulation.begin(), c.modulation.end());
    Modulate(c.file_name, modulation);
    const CliRun run = RunProgram(folder, "okris-cli",
                                  {"--audio", c.file_name, "--modem", c.modem, "--record", "rec",
                                   "--audio-start", "2020-02-03T04:05:06Z"});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    const std::string stem = fs::path(c.file_name).stem().string();
    const std::string capture = folder / ("rec/" + stem + ".kss");
    const std::vector<Bytes> sent = BeaconsOf(folder / "sent.kss");
    EXPECT_PRED_FORMAT2(SameList, BeaconsOf(capture), sent);
    EXPECT_PRED_FORMAT2(SameList,
                        RowsWithoutTime(ReadFile(folder / ("rec/" + stem + "_beacon.csv"))),
                        RowsWithoutTime(ReadFile(folder / "sent.csv")));
    // Every frame dated from the start on, in order.
    const std::vector<std::string> times = TimesOf(capture);
    ASSERT_FALSE(times.empty());
    EXPECT_GE(times.front(), "2020-02-03 04:05:06");
    EXPECT_TRUE(std::is_sorted(times.begin(), times.end()));
    EXPECT_NE(run.err.find(std::string(c.file_name) + ": "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(std::to_string(sent.size()) + " beacons, "), std::string::npos)
        << run.err;
    EXPECT_EQ(run.err.find(" 0 repaired") == std::string::npos, c.needs_repair) << run.err;
}

INSTANTIATE_TEST_SUITE_P(
    Recordings, AudioRoundTripTest,
    // Eb/N0 16 dB: moderate noise (at 10 dB beacons are lost; at 12 dB, with this noise seed, OKRIS
    // beacons come through only with the repair). Vorbis below quality 0.7 blurs 9600 baud too
    // much.
    testing::Values(
        RoundTripCase{"Wav9600", "9600", {"--format", "wav", "--ebn0", "16"}, "pass.wav"},
        RoundTripCase{"OggVorbis9600",
                      "9600",
                      {"--format", "ogg", "--quality", "0.7", "--ebn0", "16"},
                      "pass.ogg"},
        RoundTripCase{"Wav1200", "1200", {"--format", "wav", "--ebn0", "16"}, "afsk.wav"},
        RoundTripCase{
            "Wav9600Repaired", "9600", {"--format", "wav", "--ebn0", "12"}, "weak.wav", true},
        RoundTripCase{"Flac1200At22k",
                      "1200",
                      {"--format", "flac", "--rate", "22050", "--ebn0", "16"},
                      "afsk.flac"}),
    [](const auto& info) { return std::string(info.param.name); });

struct StartCase {
    const char* name;
    const char* file_name;
    std::vector<std::string> options;
    bool first;            // which frame's time is known: the first or the last
    const char* expected;  // its reception time
};

class AudioStartTest : public AudioEndToEndTest, public testing::WithParamInterface<StartCase> {};

// okris-modulate leaves 0.5 s of silence before each frame and after the last; a beacon lasts
// 0.23 s at 9600 baud. So the first frame ends 0.73 s after the start, the last 0.5 s before the
// end of the file: both within the second they are dated to.
TEST_P(AudioStartTest, FramesDatedFromTheRecordingsStart) {
    const StartCase& c = GetParam();
    Modulate(c.file_name, {"--modem", "9600"});
    // Written at the turn of the year.
    const std::chrono::sys_seconds new_year{std::chrono::sys_days{std::chrono::year{2022} / 1 / 1}};
    fs::last_write_time(folder / c.file_name, fs::file_time_type::clock::from_sys(new_year));
    std::vector<std::string> args = {"--audio", c.file_name, "--csv", "-"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const CliRun run = RunProgram(folder, "okris-cli", args);
    ASSERT_EQ(run.exit_status, 0) << run.err;
    const std::vector<std::string> times =
        TimesOf(folder / (fs::path(c.file_name).stem().string() + ".kss"));
    ASSERT_EQ(times.size(), BeaconsOf(folder / "sent.kss").size());
    EXPECT_EQ(c.first ? times.front() : times.back(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Starts, AudioStartTest,
    testing::Values(
        StartCase{
            "SatnogsName", "satnogs_77_2021-05-06T07-08-09.wav", {}, true, "2021-05-06 07:08:09"},
        StartCase{"OptionOverName",
                  "satnogs_77_2021-05-06T07-08-09.wav",
                  {"--audio-start", "2023-03-03T03:03:03Z"},
                  true,
                  "2023-03-03 03:03:03"},
        StartCase{"ModificationTimeLessDuration", "pass.wav", {}, false, "2021-12-31 23:59:59"}),
    [](const auto& info) { return std::string(info.param.name); });

// A recording next to a good one must not keep it from being decoded, nor a good one hide it.
TEST_F(AudioEndToEndTest, BadRecordingNamedGoodOneDecoded) {
    Modulate("good.wav", {"--modem", "9600"});
    WriteFile(folder / "bad.wav", std::string("RIFF\x10\0\0\0WAVEfmt ", 16));
    const CliRun run = RunProgram(
        folder, "okris-cli", {"--audio", "bad.wav", "--audio", "good.wav", "--csv", "out.csv"});
    EXPECT_EQ(run.exit_status, 1) << run.err;
    EXPECT_NE(run.err.find("cannot decode bad.wav: "), std::string::npos) << run.err;
    EXPECT_PRED_FORMAT2(SameList, BeaconsOf(folder / "good.kss"), BeaconsOf(folder / "sent.kss"));
    EXPECT_PRED_FORMAT2(SameList, RowsWithoutTime(ReadFile(folder / "out.csv")),
                        RowsWithoutTime(ReadFile(folder / "sent.csv")));
}

// ---- forwarding ----------------------------------------------------------------------------

class AudioForwardTest : public AudioEndToEndTest {
  protected:
    std::string Config(const std::string& satnogs_url) const {
        const std::string path = folder / "station.ini";
        WriteFile(path,
                  "STATION_CALLSIGN = DL1ABC\nSTATION_LATITUDE = 52.52\n"
                  "STATION_LONGITUDE = -13.4\nNORAD_QT7KVA = 99901\nNORAD_QT7KVB = 99902\n"
                  "SATNOGS_FORWARD = YES\nSATNOGS_URL = " +
                      satnogs_url + "\nOUTBOX_PATH = " + (folder / "outbox.sqlite") + "\n");
        return path;
    }
    // The OKRIS-A/B beacons of a capture, as the server gets their frames.
    std::multiset<std::string> OkrisBeaconHex(const std::string& capture = "sent.kss") const {
        std::multiset<std::string> hex;
        for (const Bytes& beacon : BeaconsOf(folder / capture)) {
            FrameCells cells{};
            std::copy_n(beacon.begin(), std::min(beacon.size(), cells.size()), cells.begin());
            if (!IsOkrisCallsign(DecodeCallsign(cells))) continue;
            std::string text;
            for (std::size_t k = 1; k < beacon.size(); ++k) AppendHexByte2(text, beacon[k]);
            hex.insert(text);
        }
        return hex;
    }
    static std::multiset<std::string> Posted(const FakeHttpServer& server) {
        std::multiset<std::string> frames;
        for (const LoggedRequest& request : server.Requests())
            if (request.method == "POST") frames.insert(FormFields(request.body)["frame"]);
        return frames;
    }
};

TEST_F(AudioForwardTest, RecordingsAreForwardedOnlyAsTheStationsOwn) {
    FakeHttpServer server(R"({"POST_default": {"status": 201}})");
    ASSERT_TRUE(server.listening()) << server.Stderr();
    const std::string config = Config(server.Url("/api/telemetry/"));
    Modulate("pass.wav", {"--modem", "9600"});
    ASSERT_FALSE(OkrisBeaconHex().empty());

    const CliRun other = RunProgram(folder, "okris-cli",
                                    {"--forward", "--config", config, "--forward-wait", "20",
                                     "--audio", "pass.wav", "--record", "other", "--csv", "-"});
    EXPECT_EQ(other.exit_status, 0) << other.err;
    EXPECT_PRED_FORMAT2(SameList, BeaconsOf(folder / "other/pass.kss"),
                        BeaconsOf(folder / "sent.kss"));
    EXPECT_EQ(server.RequestCount(), 0u);

    const CliRun own = RunProgram(
        folder, "okris-cli",
        {"--forward", "--own-recording", "--config", config, "--forward-wait", "20", "--audio",
         "pass.wav", "--audio-start", "2024-05-01T10:00:00", "--record", "own", "--csv", "-"});
    EXPECT_EQ(own.exit_status, 0) << own.err;
    EXPECT_EQ(Posted(server), OkrisBeaconHex());
}

// Read in one command with a capture FILE, the recording's beacons still stay out of the outbox.
TEST_F(AudioForwardTest, CaptureFilesBesideARecordingAreForwarded) {
    FakeHttpServer server(R"({"POST_default": {"status": 201}})");
    ASSERT_TRUE(server.listening()) << server.Stderr();
    const CliRun made = RunProgram(folder, "make-sample-capture",
                                   {"--seed", "6", "--beacons", "6", "--out", "own.kss"});
    ASSERT_EQ(made.exit_status, 0) << made.err;
    Modulate("pass.wav", {"--modem", "9600"});
    ASSERT_FALSE(OkrisBeaconHex("own.kss").empty());

    // The capture read before the recording's ("rec-...") and after it.
    for (const char* file : {"own.kss", "z-own.kss"}) {
        if (!fs::exists(folder / file)) fs::copy_file(folder / "own.kss", folder / file);
        const CliRun run = RunProgram(
            folder, "okris-cli",
            {"--forward", "--config", Config(server.Url("/api/")), "--forward-wait", "20",
             "--audio", "pass.wav", "--record", std::string("rec-") + file, "--csv", "-", file});
        EXPECT_EQ(run.exit_status, 0) << run.err;
        EXPECT_EQ(Posted(server), OkrisBeaconHex("own.kss")) << file;
    }
}

}  // namespace
}  // namespace okris
