// okris-cli --audio - and --audio udp:127.0.0.1:PORT on a generated capture's audio
// (okris-modulate, raw S16LE at 48 kHz): played through a pipe, or as datagrams of 1,024 samples
// (some dropped or reordered on purpose, or after a flood of garbage), the recorded capture holds
// every beacon byte for byte but those whose samples were disturbed, the table is the capture's
// (reception times aside), --record-audio keeps a FLAC that --audio decodes again, and live audio
// is forwarded as this station's reception.
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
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

constexpr std::size_t kDatagramSamples = 1024;

// The sample ranges of the modulated frames: okris-modulate puts exact silence between them.
std::vector<std::pair<std::size_t, std::size_t>> FrameSpans(const std::string& s16le) {
    std::vector<std::pair<std::size_t, std::size_t>> spans;
    const std::size_t count = s16le.size() / 2;
    std::size_t silent = 0;
    for (std::size_t k = 0; k < count; ++k) {
        const bool zero = s16le[2 * k] == 0 && s16le[2 * k + 1] == 0;
        if (zero) {
            ++silent;
            continue;
        }
        if (spans.empty() || silent > 2400)
            spans.emplace_back(k, k + 1);
        else
            spans.back().second = k + 1;
        silent = 0;
    }
    return spans;
}

// The one file ending in `suffix` in `folder`.
std::string OnlyFile(const std::string& folder, const std::string& suffix) {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().string().ends_with(suffix)) found.push_back(entry.path().string());
    return found.size() == 1 ? found.front() : std::string();
}

// Bytes waiting in the receive queue of the UDP socket bound to `port` on 127.0.0.1 (0 when there
// is none): the sender waits for the receiver rather than overrunning the kernel's buffer.
std::size_t ReceiveQueue(std::uint16_t port) {
    std::ifstream table("/proc/net/udp");
    std::string line;
    std::getline(table, line);
    char wanted[16];
    std::snprintf(wanted, sizeof wanted, "0100007F:%04X", port);
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues;
        fields >> slot >> local >> remote >> state >> queues;
        if (local != wanted) continue;
        return std::stoul(queues.substr(queues.find(':') + 1), nullptr, 16);
    }
    return 0;
}

// okris-cli run in the background from `folder`, its output in .stdout and .stderr there.
class BackgroundCli {
  public:
    BackgroundCli(const TempFolder& folder, const std::vector<std::string>& args)
        : folder_(folder) {
        pid_ = ::fork();
        if (pid_ != 0) return;
        if (::chdir(folder.path().c_str()) != 0) ::_exit(126);
        const int out = ::open(".stdout", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = ::open(".stderr", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(out, 1);
        ::dup2(err, 2);
        ::setenv("LC_ALL", "C", 1);
        std::vector<std::string> all = {OKRIS_BIN_DIR "/okris-cli"};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ~BackgroundCli() {
        if (pid_ > 0 && !exited_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    std::string Err() const { return ReadFile(folder_ / ".stderr"); }
    // Up to 30 s for `text` on standard error; false when it did not come or the program ended.
    bool WaitFor(const std::string& text) {
        for (int k = 0; k < 3000; ++k) {
            if (Err().find(text) != std::string::npos) return true;
            if (::waitpid(pid_, &status_, WNOHANG) == pid_) {
                exited_ = true;
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    // The exit status within 120 s, else -1 (then it is killed).
    int Exit() {
        for (int k = 0; k < 12000 && !exited_; ++k) {
            if (::waitpid(pid_, &status_, WNOHANG) == pid_)
                exited_ = true;
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (!exited_) return -1;
        return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
    }

  private:
    const TempFolder& folder_;
    pid_t pid_ = -1;
    int status_ = 0;
    bool exited_ = false;
};

class UdpSender {
  public:
    explicit UdpSender(std::uint16_t port) : port_(port), fd_(::socket(AF_INET, SOCK_DGRAM, 0)) {
        address_.sin_family = AF_INET;
        address_.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address_.sin_port = htons(port);
    }
    ~UdpSender() { ::close(fd_); }
    void Send(std::span<const char> bytes) {
        for (int k = 0; k < 20000 && ReceiveQueue(port_) > (64u << 10); ++k)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ::sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&address_),
                 sizeof address_);
    }

  private:
    std::uint16_t port_;
    int fd_;
    sockaddr_in address_{};
};

testing::AssertionResult SameList(const char*, const char*, const auto& got, const auto& expected) {
    if (got == expected) return testing::AssertionSuccess();
    std::size_t k = 0;
    while (k < got.size() && k < expected.size() && got[k] == expected[k]) ++k;
    return testing::AssertionFailure() << got.size() << " items, expected " << expected.size()
                                       << "; the first difference at item " << k;
}

class LiveAudioTest : public testing::Test {
  protected:
    void SetUp() override {
        const CliRun made = RunProgram(folder, "make-sample-capture",
                                       {"--seed", "5", "--beacons", "12", "--out", "sent.kss"});
        ASSERT_EQ(made.exit_status, 0) << made.err;
        const CliRun table = RunProgram(folder, "okris-cli", {"--csv", "sent.csv", "sent.kss"});
        ASSERT_EQ(table.exit_status, 0) << table.err;
        sent = DataFramesOf(folder / "sent.kss");
        ASSERT_GE(BeaconsOf(folder / "sent.kss").size(), 12u);
    }

    // The raw audio of the capture for `modem`, and its frames' sample ranges.
    std::string Raw(const std::string& modem) {
        const std::string name = "pass" + modem + ".raw";
        const CliRun run = RunProgram(folder, "okris-modulate",
                                      {"--modem", modem, "--format", "raw", "sent.kss", name});
        EXPECT_EQ(run.exit_status, 0) << run.err;
        const std::string raw = ReadFile(folder / name);
        spans = FrameSpans(raw);
        EXPECT_EQ(spans.size(), sent.size());
        return raw;
    }

    // The beacons among the sent data frames not in `disturbed`, the first `limit` of them.
    std::vector<Bytes> Expected(const std::set<std::size_t>& disturbed,
                                std::size_t limit = SIZE_MAX) const {
        std::vector<Bytes> beacons;
        for (std::size_t k = 0; k < sent.size() && beacons.size() < limit; ++k)
            if (!disturbed.contains(k) && IsBeacon(sent[k])) beacons.push_back(sent[k]);
        return beacons;
    }

    TempFolder folder;
    std::vector<Bytes> sent;  // data frames
    std::vector<std::pair<std::size_t, std::size_t>> spans;
};

struct PipeCase {
    const char* name;
    const char* modem;
    bool through_cat;  // a pipe; else standard input is the file
    int cut_in_frame;  // the input ends in the middle of this data frame (an odd byte): -1 none
    int stop_after;    // --stop-after: 0 none
    bool record_audio;
};

class LiveAudioPipeTest : public LiveAudioTest, public testing::WithParamInterface<PipeCase> {};

TEST_P(LiveAudioPipeTest, CaptureAndTableAsSent) {
    const PipeCase& c = GetParam();
    std::string raw = Raw(c.modem);
    ASSERT_FALSE(HasFailure());
    std::set<std::size_t> disturbed;
    if (c.cut_in_frame >= 0) {
        const auto [first, end] = spans.at(static_cast<std::size_t>(c.cut_in_frame));
        raw.resize((first + end) / 2 * 2 + 1);  // up to the middle sample, then an odd byte
        for (std::size_t k = static_cast<std::size_t>(c.cut_in_frame); k < sent.size(); ++k)
            disturbed.insert(k);
    }
    WriteFile(folder / "input.raw", raw);
    std::vector<std::string> args = {"--audio", "-", "--modem", c.modem, "--record", "rec"};
    if (c.stop_after > 0) args.insert(args.end(), {"--stop-after", std::to_string(c.stop_after)});
    if (c.record_audio) args.push_back("--record-audio");
    std::string command = "cd " + Quoted(folder.path().string()) + " && " +
                          (c.through_cat ? "cat input.raw | " : "") + "env LC_ALL=C " +
                          Quoted(OKRIS_BIN_DIR "/okris-cli");
    for (const std::string& a : args) command += " " + Quoted(a);
    command += (c.through_cat ? "" : " <input.raw") + std::string(" 2>err.txt");
    const int status = std::system(command.c_str());
    const std::string err = ReadFile(folder / "err.txt");
    ASSERT_TRUE(WIFEXITED(status)) << err;
    EXPECT_EQ(WEXITSTATUS(status), 0) << err;

    const std::string capture = OnlyFile(folder / "rec", ".kss");
    ASSERT_FALSE(capture.empty()) << err;
    const std::vector<Bytes> expected =
        Expected(disturbed, c.stop_after > 0 ? static_cast<std::size_t>(c.stop_after) : SIZE_MAX);
    EXPECT_PRED_FORMAT2(SameList, BeaconsOf(capture), expected);
    if (disturbed.empty() && c.stop_after == 0) {
        EXPECT_PRED_FORMAT2(SameList, RowsWithoutTime(ReadFile(OnlyFile(folder / "rec", ".csv"))),
                            RowsWithoutTime(ReadFile(folder / "sent.csv")));
    }
    if (c.stop_after == 0) {
        EXPECT_NE(err.find("end of the audio input, stopping"), std::string::npos) << err;
    }
    EXPECT_EQ(err.find("odd bytes dropped") != std::string::npos, c.cut_in_frame >= 0) << err;
    if (!c.record_audio) return;

    // The pass again from its FLAC, as a recording.
    const std::string flac = fs::path(capture).replace_extension(".flac").string();
    ASSERT_TRUE(fs::exists(flac)) << err;
    const CliRun again = RunProgram(
        folder, "okris-cli",
        {"--audio", flac, "--modem", c.modem, "--audio-start", "2020-01-01", "--csv", "again.csv"});
    ASSERT_EQ(again.exit_status, 0) << again.err;
    const std::string again_capture = folder / (fs::path(flac).stem().string() + ".kss");
    EXPECT_PRED_FORMAT2(SameList, BeaconsOf(again_capture), expected);
}

INSTANTIATE_TEST_SUITE_P(Pipes, LiveAudioPipeTest,
                         testing::Values(PipeCase{"File9600", "9600", false, -1, 0, false},
                                         PipeCase{"Pipe1200", "1200", true, -1, 0, false},
                                         PipeCase{"StopAfter9600", "9600", true, -1, 5, false},
                                         PipeCase{"EndsMidFrame9600", "9600", true, 9, 0, false},
                                         PipeCase{"EndsMidFrame1200", "1200", false, 4, 0, false},
                                         PipeCase{"RecordAudio9600", "9600", true, -1, 0, true},
                                         PipeCase{"RecordAudio1200", "1200", false, -1, 0, true}),
                         [](const auto& info) { return std::string(info.param.name); });

struct UdpCase {
    const char* name;
    const char* modem;
    std::vector<std::size_t> dropped;    // data frames losing their middle datagram
    std::vector<std::size_t> reordered;  // data frames whose middle datagram comes after the next
    bool garbage_first = false;          // a flood of random and oversized datagrams first
};

class LiveAudioUdpTest : public LiveAudioTest, public testing::WithParamInterface<UdpCase> {};

TEST_P(LiveAudioUdpTest, CaptureHoldsEveryUndisturbedBeacon) {
    const UdpCase& c = GetParam();
    // auto: both chains listen to a 9600 baud pass.
    const std::string raw = Raw(std::string(c.modem) == "auto" ? "9600" : c.modem);
    ASSERT_FALSE(HasFailure());
    std::set<std::size_t> drop, swap, disturbed;
    for (std::size_t frame : c.dropped) {
        drop.insert((spans.at(frame).first + spans.at(frame).second) / 2 / kDatagramSamples);
        disturbed.insert(frame);
    }
    for (std::size_t frame : c.reordered) {
        swap.insert((spans.at(frame).first + spans.at(frame).second) / 2 / kDatagramSamples);
        disturbed.insert(frame);
    }
    const std::vector<Bytes> expected = Expected(disturbed);

    const std::uint16_t port = UnusedLoopbackPort(SOCK_DGRAM);
    const std::string source = "udp:127.0.0.1:" + std::to_string(port);
    BackgroundCli cli(folder, {"--audio", source, "--modem", c.modem, "--record", "rec",
                               "--stop-after", std::to_string(expected.size())});
    ASSERT_TRUE(cli.WaitFor("receiving audio on " + source)) << cli.Err();

    UdpSender sender(port);
    if (c.garbage_first) {
        std::mt19937 random(11);
        std::string junk(65507, '\0');
        for (int k = 0; k < 200; ++k) {
            // Every tenth as large as a datagram gets, the others of any size, odd ones too.
            const std::size_t size = k % 10 == 0 ? junk.size() : 1 + random() % 9000;
            for (std::size_t b = 0; b < size; ++b) junk[b] = static_cast<char>(random());
            sender.Send(std::span(junk).first(size));
        }
        // A second of silence: whatever the garbage began ends before the pass.
        const std::string silence(2 * kDatagramSamples, '\0');
        for (int k = 0; k < 48; ++k) sender.Send(silence);
    }
    const std::size_t datagrams = (raw.size() + 2 * kDatagramSamples - 1) / (2 * kDatagramSamples);
    const auto datagram = [&](std::size_t k) {
        const std::size_t at = k * 2 * kDatagramSamples;
        return std::span(raw).subspan(at, std::min(2 * kDatagramSamples, raw.size() - at));
    };
    for (std::size_t k = 0; k < datagrams; ++k) {
        if (drop.contains(k)) continue;
        if (swap.contains(k) && k + 1 < datagrams) {
            sender.Send(datagram(k + 1));
            sender.Send(datagram(k));
            ++k;
            continue;
        }
        sender.Send(datagram(k));
    }
    ASSERT_EQ(cli.Exit(), 0) << cli.Err();

    const std::string capture = OnlyFile(folder / "rec", ".kss");
    ASSERT_FALSE(capture.empty()) << cli.Err();
    EXPECT_PRED_FORMAT2(SameList, BeaconsOf(capture), expected);
    if (disturbed.empty()) {
        EXPECT_PRED_FORMAT2(SameList, RowsWithoutTime(ReadFile(OnlyFile(folder / "rec", ".csv"))),
                            RowsWithoutTime(ReadFile(folder / "sent.csv")));
    }
    // One line per beacon as it came.
    const std::string err = cli.Err();
    std::size_t lines = 0;
    for (std::size_t at = err.find(", received "); at != std::string::npos;
         at = err.find(", received ", at + 1))
        ++lines;
    EXPECT_EQ(lines, expected.size()) << err;
}

INSTANTIATE_TEST_SUITE_P(
    Datagrams, LiveAudioUdpTest,
    testing::Values(UdpCase{"Clean9600", "9600", {}, {}}, UdpCase{"Clean1200", "1200", {}, {}},
                    UdpCase{"DroppedAndReordered9600", "9600", {2, 7}, {4, 11}},
                    UdpCase{"DroppedAndReordered1200", "1200", {3}, {8}},
                    UdpCase{"AfterGarbage9600", "9600", {}, {}, true},
                    UdpCase{"AfterGarbageAuto", "auto", {}, {}, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The OKRIS-A/B beacons of a capture as the SatNOGS DB gets their frames (hex, no KISS type).
std::multiset<std::string> OkrisBeaconHex(const std::string& capture) {
    std::multiset<std::string> hex;
    for (const Bytes& beacon : BeaconsOf(capture)) {
        FrameCells cells{};
        std::copy_n(beacon.begin(), std::min(beacon.size(), cells.size()), cells.begin());
        if (!IsOkrisCallsign(DecodeCallsign(cells))) continue;
        std::string text;
        for (std::size_t k = 1; k < beacon.size(); ++k) AppendHexByte2(text, beacon[k]);
        hex.insert(text);
    }
    return hex;
}

// Beside another station's recording, whose beacons stay out of the outbox, the live audio's are
// sent.
TEST_F(LiveAudioTest, LiveAudioIsForwardedARecordingBesideItIsNot) {
    FakeHttpServer server(R"({"POST_default": {"status": 201}})");
    ASSERT_TRUE(server.listening()) << server.Stderr();
    WriteFile(folder / "station.ini",
              "STATION_CALLSIGN = DL1ABC\nSTATION_LATITUDE = 52.52\nSTATION_LONGITUDE = -13.4\n"
              "NORAD_QT7KVA = 99901\nNORAD_QT7KVB = 99902\nSATNOGS_FORWARD = YES\nSATNOGS_URL = " +
                  server.Url("/api/telemetry/") + "\nOUTBOX_PATH = " + (folder / "outbox.sqlite") +
                  "\n");
    const CliRun made = RunProgram(folder, "make-sample-capture",
                                   {"--seed", "6", "--beacons", "6", "--out", "other.kss"});
    ASSERT_EQ(made.exit_status, 0) << made.err;
    const CliRun modulated =
        RunProgram(folder, "okris-modulate", {"--modem", "9600", "other.kss", "other.wav"});
    ASSERT_EQ(modulated.exit_status, 0) << modulated.err;
    WriteFile(folder / "input.raw", Raw("9600"));
    ASSERT_FALSE(HasFailure());

    const std::string command =
        "cd " + Quoted(folder.path().string()) + " && cat input.raw | env LC_ALL=C " +
        Quoted(OKRIS_BIN_DIR "/okris-cli") +
        " --forward --config station.ini --forward-wait 20 --audio other.wav --audio - "
        "--record rec --csv out.csv 2>err.txt";
    const int status = std::system(command.c_str());
    const std::string err = ReadFile(folder / "err.txt");
    ASSERT_TRUE(WIFEXITED(status)) << err;
    EXPECT_EQ(WEXITSTATUS(status), 0) << err;
    EXPECT_PRED_FORMAT2(SameList, BeaconsOf(folder / "rec/other.kss"),
                        BeaconsOf(folder / "other.kss"));
    std::multiset<std::string> posted;
    for (const LoggedRequest& request : server.Requests())
        if (request.method == "POST") posted.insert(FormFields(request.body)["frame"]);
    EXPECT_FALSE(posted.empty());
    EXPECT_EQ(posted, OkrisBeaconHex(folder / "sent.kss"));
}

}  // namespace
}  // namespace okris
