// okris-cli --kiss against loopback KISS servers of our own: whatever the server does, every
// frame fully received is in the capture, and the capture reads back into the same table.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <memory>

#include "live_test_support.h"
#include "model/file_bytes.h"
#include "readers/kiss_framing.h"
#include "readers/kiss_reader.h"

namespace okris {
namespace {

using namespace test_support;
using Bytes = std::vector<std::uint8_t>;

// OKRIS_BIN_DIR is joined to the literal at compile time, so every run starts the okris-cli that
// was built alongside the tests.
const std::string kCli = OKRIS_BIN_DIR "/okris-cli";

// Beacon k has marker first_marker + k and a second argument that cycles from 270 to 276. The
// callsign is QT7KVA for even k and QT7KVB for odd k; for example k = 3 gives marker 3, 273 and
// QT7KVB.
std::vector<Bytes> Beacons(int count, int first_marker = 0) {
    std::vector<Bytes> beacons;
    for (int k = 0; k < count; ++k)
        beacons.push_back(Beacon(first_marker + k, 270 + k % 7, k % 2 ? "QT7KVB" : "QT7KVA"));
    return beacons;
}

class LiveCliTest : public testing::Test {
  protected:
    // Each command gets the binary and "--record <test folder>" put in front, so every run records
    // into this test's own TempFolder.
    std::vector<std::string> Args(std::vector<std::string> args) {
        args.insert(args.begin(), {kCli, "--record", folder.path().string()});
        return args;
    }
    // The one capture okris-cli wrote into the folder.
    std::string CapturePath() {
        // Finds the capture by its okris-live-*.kss name. A second match fails the test, and none
        // gives an empty string, which the SIGTERM test relies on.
        std::string found;
        for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
            const std::string name = entry.path().filename().string();
            if (name.starts_with("okris-live-") && name.ends_with(".kss")) {
                EXPECT_TRUE(found.empty()) << "two captures";
                found = entry.path().string();
            }
        }
        return found;
    }
    // The table okris-cli writes for the capture read as a file.
    std::string TableOfCapture() {
        // Runs okris-cli with the capture file as its input and its standard error discarded. The
        // table it makes must equal the live table, which shows the capture holds everything the
        // live run used.
        const std::string table = folder / "from-file.csv";
        const std::string command =
            kCli + " --csv '" + table + "' '" + CapturePath() + "' 2>/dev/null";
        EXPECT_EQ(std::system(command.c_str()), 0);
        return ReadFile(table);
    }

    TempFolder folder;
};

TEST_F(LiveCliTest, StreamSplitAtRandomGivesTheTableOfItsCapture) {
    Bytes stream;
    for (const Bytes& beacon : Beacons(30)) {
        AppendKissFrame(stream, beacon);
        // Bytes outside any frame, among them a lone FESC (0xDB), which the reader must skip
        // without losing the next frame.
        stream.insert(stream.end(), {0x41, 0xDB, 0x42});  // junk between frames
    }
    LoopbackKissServer server([&](int fd, const std::atomic<bool>& stopping) {
        SendInRandomPieces(fd, stream, 3);
        HoldOpen(fd, stopping);
    });
    CliProcess cli(
        Args({"--kiss", server.source(), "--stop-after", "30", "--csv", folder / "live.csv"}),
        folder / "stderr.txt");
    // --stop-after 30 ends the run once 30 beacons have arrived, while the server holds the
    // connection open; exit 0 therefore comes from the count, not from the stream closing.
    ASSERT_EQ(cli.Wait(), 0) << cli.Stderr();
    // The 30th beacon has k = 29, which is odd, so its callsign is QT7KVB.
    EXPECT_NE(cli.Stderr().find("record 30: QT7KVB (OKRIS-B), received 20"), std::string::npos)
        << cli.Stderr();
    const std::string live_table = ReadFile(folder / "live.csv");
    // 30 records give 31 newlines: one line for each record and one line more, the same rule that
    // gives 11 lines for 10 records and 3 lines for 2 records below.
    EXPECT_EQ(std::count(live_table.begin(), live_table.end(), '\n'), 31);
    EXPECT_EQ(TableOfCapture(), live_table);
}

TEST_F(LiveCliTest, ServerClosingMidFrameThenRestartingContinuesTheSameCapture) {
    const std::vector<Bytes> beacons = Beacons(10);
    Bytes first = Kiss(std::vector<Bytes>(beacons.begin(), beacons.begin() + 5));
    const Bytes second = Kiss(std::vector<Bytes>(beacons.begin() + 5, beacons.end()));
    const Bytes cut = Kiss({Beacon(99)});
    // Only the first 150 bytes of the frame for beacon 99 are sent before the server closes, so
    // that frame never ends with a FEND.
    first.insert(first.end(), cut.begin(), cut.begin() + 150);  // closed in the middle of it

    auto server = std::make_unique<LoopbackKissServer>(
        [&](int fd, const std::atomic<bool>&) { SendInRandomPieces(fd, first, 5); });
    const std::uint16_t port = server->port();
    CliProcess cli(
        Args({"--kiss", server->source(), "--stop-after", "10", "--csv", folder / "live.csv"}),
        folder / "stderr.txt");
    // The retry message shows that the first connection has ended. Only after it does the test
    // replace the server.
    ASSERT_TRUE(cli.WaitForStderr("retrying in 1 s")) << cli.Stderr();
    // The old server is destroyed before the new one binds, so the port is free to be reused.
    server.reset();  // the server goes away and comes back on the same port
    server = std::make_unique<LoopbackKissServer>(
        [&](int fd, const std::atomic<bool>& stopping) {
            SendInRandomPieces(fd, second, 6);
            HoldOpen(fd, stopping);
        },
        port);
    ASSERT_EQ(cli.Wait(), 0) << cli.Stderr();
    // The partial beacon 99 is counted as cut off by the disconnect and makes no record; the ten
    // whole beacons make 11 table lines.
    EXPECT_NE(cli.Stderr().find("1 cut off by a disconnect"), std::string::npos) << cli.Stderr();
    const std::string live_table = ReadFile(folder / "live.csv");
    EXPECT_EQ(std::count(live_table.begin(), live_table.end(), '\n'), 11);
    EXPECT_EQ(TableOfCapture(), live_table);
}

// The foreign beacon is the first of the three counted. The run stops after three beacons, but
// with --okris-only only two records are made.
TEST_F(LiveCliTest, StopAfterCountsBeaconsTheOkrisFilterLeftOut) {
    // The foreign beacon is the first of the three: it counts, but makes no record.
    const Bytes stream = Kiss({Beacon(1, 270, "DL0XYZ"), Beacon(2), Beacon(3), Beacon(4)});
    LoopbackKissServer server([&](int fd, const std::atomic<bool>& stopping) {
        SendInRandomPieces(fd, stream, 8);
        HoldOpen(fd, stopping);
    });
    CliProcess cli(Args({"--kiss", server.source(), "--okris-only", "--stop-after", "3", "--csv",
                         folder / "live.csv"}),
                   folder / "stderr.txt");
    ASSERT_EQ(cli.Wait(), 0) << cli.Stderr();
    // Beacon 4 is never needed: the run stops once three frames have arrived.
    EXPECT_NE(cli.Stderr().find("live: 3 frames, 3 beacons"), std::string::npos) << cli.Stderr();
    EXPECT_NE(cli.Stderr().find("3 beacons (1 left out), 2 records"), std::string::npos)
        << cli.Stderr();
    // Six frames are written: every beacon received, the foreign one included, goes into the
    // capture with a time frame before it.
    EXPECT_NE(cli.Stderr().find("(6 frames written, 0 lost)"), std::string::npos) << cli.Stderr();
    const std::string live_table = ReadFile(folder / "live.csv");
    // Two records give 3 lines.
    EXPECT_EQ(std::count(live_table.begin(), live_table.end(), '\n'), 3);
}

// One server connects but never sends anything. The second server's three beacons must still reach
// --stop-after and end the run.
TEST_F(LiveCliTest, SilentSourceDoesNotHoldUpASecondSource) {
    LoopbackKissServer silent(HoldOpen);
    const Bytes stream = Kiss(Beacons(3));
    LoopbackKissServer talking([&](int fd, const std::atomic<bool>& stopping) {
        SendInRandomPieces(fd, stream, 7);
        HoldOpen(fd, stopping);
    });
    CliProcess cli(Args({"--kiss", silent.source(), "--kiss", talking.source(), "--stop-after", "3",
                         "--csv", "-"}),
                   folder / "stderr.txt");
    ASSERT_EQ(cli.Wait(), 0) << cli.Stderr();
    EXPECT_NE(cli.Stderr().find("connected to " + silent.source()), std::string::npos);
    EXPECT_NE(cli.Stderr().find("3 records"), std::string::npos) << cli.Stderr();
}

// With no --stop-after, only the signal ends the run. The run must still exit with 0 and write the
// CSV, reporting 0 records.
TEST_F(LiveCliTest, SigtermEndsTheRunAndTheExportsAreStillWritten) {
    LoopbackKissServer silent(HoldOpen);
    CliProcess cli(Args({"--kiss", silent.source(), "--csv", folder / "live.csv"}),
                   folder / "stderr.txt");
    ASSERT_TRUE(cli.WaitForStderr("connected to")) << cli.Stderr();
    cli.Signal(SIGTERM);
    ASSERT_EQ(cli.Wait(), 0) << cli.Stderr();
    EXPECT_NE(
        cli.Stderr().find("0 records (0 not from OKRIS-A/B); table: " + (folder / "live.csv")),
        std::string::npos)
        << cli.Stderr();
    EXPECT_TRUE(std::filesystem::exists(folder / "live.csv"));
    // Nothing was received: no empty capture is left behind.
    EXPECT_EQ(CapturePath(), "");
    EXPECT_NE(cli.Stderr().find("nothing was received"), std::string::npos) << cli.Stderr();
}

// The CLI must keep retrying a refused connection, and its waits must grow from 1 s to 2 s; SIGINT
// then ends it with status 0.
TEST_F(LiveCliTest, RefusedConnectionIsRetriedWithGrowingDelays) {
    // A port that nobody listens on: bind one, then close it.
    std::uint16_t port;
    {
        // The temporary server is destroyed at the end of this statement, so the port it bound is
        // free and nobody listens on it.
        port = LoopbackKissServer([](int, const std::atomic<bool>&) {}).port();
    }
    CliProcess cli(Args({"--kiss", "127.0.0.1:" + std::to_string(port)}), folder / "stderr.txt");
    ASSERT_TRUE(cli.WaitForStderr("retrying in 2 s")) << cli.Stderr();
    EXPECT_NE(cli.Stderr().find("retrying in 1 s"), std::string::npos) << cli.Stderr();
    cli.Signal(SIGINT);
    EXPECT_EQ(cli.Wait(), 0) << cli.Stderr();
}

TEST_F(LiveCliTest, FastServerIsFollowedToTheLastBeacon) {
    // About 10 MB as fast as the loopback takes it.
    const Bytes block = Kiss(Beacons(64));
    // The number of blocks that makes about 10,000,000 bytes in all. For example, a block of
    // 25,000 bytes would give 400 repeats and 25,600 beacons.
    const int repeats = static_cast<int>(10'000'000 / block.size());
    LoopbackKissServer server([&](int fd, const std::atomic<bool>& stopping) {
        for (int r = 0; r < repeats && !stopping; ++r)
            if (!SendInRandomPieces(fd, block, static_cast<unsigned>(r), 64 * 1024)) return;
        HoldOpen(fd, stopping);
    });
    const int total = repeats * 64;
    CliProcess cli(Args({"--kiss", server.source(), "--stop-after", std::to_string(total), "--csv",
                         folder / "live.csv"}),
                   folder / "stderr.txt");
    ASSERT_EQ(cli.Wait(), 0) << cli.Stderr().substr(0, 2000);
    EXPECT_NE(cli.Stderr().find(" " + std::to_string(total) + " records"), std::string::npos);
    // Each of the total beacons is stored with a time frame, so the capture holds twice that many
    // frames.
    EXPECT_EQ(SplitKissFrames(ReadWholeFile(CapturePath()).bytes).size(),
              static_cast<std::size_t>(2 * total));
}

struct BadSourceCase {
    const char* name;
    const char* source;
};
class LiveCliBadSourceTest : public testing::TestWithParam<BadSourceCase> {};

// A source text that cannot be read makes okris-cli exit with status 2. It leaves nothing in the
// record folder beyond the redirected err.txt, so no capture file was made.
TEST_P(LiveCliBadSourceTest, IsRefusedWithAReasonAndNothingStarts) {
    TempFolder folder;
    const std::string command = kCli + " --record '" + folder.path().string() + "' --kiss '" +
                                GetParam().source + "' 2>'" + (folder / "err.txt") + "'";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
    EXPECT_NE(ReadFile(folder / "err.txt").find("is not a KISS source"), std::string::npos);
    EXPECT_EQ(FilesIn(folder.path()), std::vector<std::string>{"err.txt"});
}

// The cases are a host with no port, a port above 65535, an IPv6 address without brackets, and a
// serial device whose text after "@" is no number.
INSTANTIATE_TEST_SUITE_P(Texts, LiveCliBadSourceTest,
                         testing::Values(BadSourceCase{"NoPort", "localhost"},
                                         BadSourceCase{"PortOutOfRange", "127.0.0.1:70000"},
                                         BadSourceCase{"Ipv6WithoutBrackets", "::1:8001"},
                                         BadSourceCase{"BadBaud", "/dev/ttyUSB0@x"}),
                         [](const auto& info) { return info.param.name; });

// The server sends in small pieces with pauses, so that the kill lands in the middle of the
// stream. Every frame in the capture must then be whole, and the beacons must follow one another
// in order.
TEST_F(LiveCliTest, SigkillMidStreamLeavesEveryFullyReceivedFrameUncorrupted) {
    const std::vector<Bytes> beacons = Beacons(3000);
    const Bytes stream = Kiss(beacons);
    LoopbackKissServer server([&](int fd, const std::atomic<bool>& stopping) {
        const bool sent =
            ForEachRandomPiece(stream, 9, 900, [&](std::span<const std::uint8_t> piece) {
                if (stopping || !SendAll(fd, piece)) return false;
                std::this_thread::sleep_for(std::chrono::microseconds(200));
                return true;
            });
        if (sent) HoldOpen(fd, stopping);
    });
    CliProcess cli(Args({"--kiss", server.source()}), folder / "stderr.txt");
    // This line shows that okris-cli has handled at least 200 beacons before the kill.
    ASSERT_TRUE(cli.WaitForStderr("record 200:")) << cli.Stderr().substr(0, 2000);
    cli.Signal(SIGKILL);
    cli.Wait();
    EXPECT_TRUE(cli.KilledBy(SIGKILL));

    // Time frame, beacon, time frame, beacon... each beacon the next one sent, none cut.
    const std::vector<Bytes> frames = SplitKissFrames(ReadWholeFile(CapturePath()).bytes);
    // 200 beacons, each with its time frame, give at least 400 frames, as the kill came after
    // "record 200:" was printed.
    ASSERT_GE(frames.size(), 400u);
    for (std::size_t k = 0; k < frames.size(); ++k) {
        // Even positions hold time frames of 20 bytes each. Odd position k holds beacon k / 2, so
        // frame 5 must be beacons[2].
        if (k % 2 == 0) {
            EXPECT_EQ(frames[k].size(), 20u);
            EXPECT_EQ(frames[k][0], 9);
        } else {
            // ASSERT stops at the first wrong beacon, so one misplaced frame does not cause
            // thousands of failures.
            ASSERT_EQ(frames[k], beacons[k / 2]) << "frame " << k;
        }
    }
}

// The record folder is two levels below one that does exist. The CLI must create both levels and
// write its single capture there.
TEST_F(LiveCliTest, RecordFolderThatDoesNotExistIsCreatedBeforeConnecting) {
    const Bytes stream = Kiss(Beacons(3));
    LoopbackKissServer server([&](int fd, const std::atomic<bool>& stopping) {
        SendInRandomPieces(fd, stream, 11);
        HoldOpen(fd, stopping);
    });
    const std::filesystem::path record = folder.path() / "passes" / "2026";
    CliProcess cli({kCli, "--record", record.string(), "--kiss", server.source(), "--stop-after",
                    "3", "--csv", folder / "live.csv"},
                   folder / "stderr.txt");
    ASSERT_EQ(cli.Wait(), 0) << cli.Stderr();
    const std::vector<std::string> files = FilesIn(record);
    ASSERT_EQ(files.size(), 1u);
    const std::vector<Bytes> frames = SplitKissFrames(ReadWholeFile(record / files[0]).bytes);
    // Three beacons, each with a time frame before it, make six frames; the beacons sit at
    // positions 1, 3 and 5.
    ASSERT_EQ(frames.size(), 6u);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(frames[2 * k + 1], Beacons(3)[k]);
}

struct UnusableFolderCase {
    const char* name;
    const char* record;     // below the test's folder
    const char* file_made;  // a regular file made first, below the test's folder
};
class LiveCliUnusableFolderTest : public testing::TestWithParam<UnusableFolderCase> {};

// When the record folder cannot be made, the run exits with 1 before it opens any connection
// (server.clients() is 0), and no CSV is written.
TEST_P(LiveCliUnusableFolderTest, ExitsBeforeConnectingAndWritesNoTable) {
    TempFolder folder;
    WriteFile(folder / GetParam().file_made, "not a folder");
    const Bytes stream = Kiss(Beacons(1));
    LoopbackKissServer server([&](int fd, const std::atomic<bool>& stopping) {
        SendAll(fd, stream);
        HoldOpen(fd, stopping);
    });
    const std::string record = folder / GetParam().record;
    CliProcess cli({kCli, "--record", record, "--kiss", server.source(), "--stop-after", "1",
                    "--csv", folder / "live.csv"},
                   folder / "stderr.txt");
    ASSERT_EQ(cli.Wait(), 1) << cli.Stderr();
    EXPECT_EQ(server.clients(), 0);
    EXPECT_NE(cli.Stderr().find("capture folder " + record + ":"), std::string::npos)
        << cli.Stderr();
    EXPECT_FALSE(std::filesystem::exists(folder / "live.csv"));
}

// In the first case the record path itself is a regular file; in the second case its parent is
// one.
INSTANTIATE_TEST_SUITE_P(Folders, LiveCliUnusableFolderTest,
                         testing::Values(UnusableFolderCase{"FileInItsPlace", "passes", "passes"},
                                         UnusableFolderCase{"BelowARegularFile", "passes/2026",
                                                            "passes"}),
                         [](const auto& info) { return info.param.name; });

// Two runs start at once in one folder. Each must name a capture file of its own and hold only its
// own server's beacons.
TEST_F(LiveCliTest, RunsStartedTogetherInOneFolderGetCapturesOfTheirOwn) {
    const std::vector<Bytes> first = Beacons(5), second = Beacons(5, 100);
    const Bytes first_stream = Kiss(first), second_stream = Kiss(second);
    LoopbackKissServer first_server([&](int fd, const std::atomic<bool>& stopping) {
        SendInRandomPieces(fd, first_stream, 12);
        HoldOpen(fd, stopping);
    });
    LoopbackKissServer second_server([&](int fd, const std::atomic<bool>& stopping) {
        SendInRandomPieces(fd, second_stream, 13);
        HoldOpen(fd, stopping);
    });
    CliProcess a(Args({"--kiss", first_server.source(), "--stop-after", "5", "--csv", "-"}),
                 folder / "a.txt");
    CliProcess b(Args({"--kiss", second_server.source(), "--stop-after", "5", "--csv", "-"}),
                 folder / "b.txt");
    ASSERT_EQ(a.Wait(), 0) << a.Stderr();
    ASSERT_EQ(b.Wait(), 0) << b.Stderr();
    // Each run names its capture in its "recording to" line; the two must differ and each must
    // hold exactly its own server's beacons.
    const auto capture_of = [](const std::string& err) {
        // Takes the text after "recording to " up to the end of that line. With no newline after
        // it, substr takes the rest of the text; with no such line at all, the result is empty.
        const std::string key = "recording to ";
        const std::size_t at = err.find(key);
        return at == std::string::npos
                   ? std::string()
                   : err.substr(at + key.size(), err.find('\n', at) - at - key.size());
    };
    const std::string path_a = capture_of(a.Stderr()), path_b = capture_of(b.Stderr());
    ASSERT_FALSE(path_a.empty());
    ASSERT_NE(path_a, path_b);
    // Each run's ten frames must hold its five beacons at the odd positions. Markers starting at 0
    // and at 100 tell the two runs' beacons apart.
    for (const auto& [path, beacons] : {std::pair{path_a, first}, std::pair{path_b, second}}) {
        const std::vector<Bytes> frames = SplitKissFrames(ReadWholeFile(path).bytes);
        ASSERT_EQ(frames.size(), 10u) << path;
        for (std::size_t k = 0; k < 5; ++k) EXPECT_EQ(frames[2 * k + 1], beacons[k]) << path;
    }
}

struct LeadingJunkCase {
    const char* name;
    bool on_reconnect;  // the junk starts the second connection, not the first
};
class LiveCliLeadingJunkTest : public testing::TestWithParam<LeadingJunkCase> {};

// Bytes that come before the first FEND of a connection are discarded, not taken as a frame. This
// holds both on the first connection and on a reconnect.
TEST_P(LiveCliLeadingJunkTest, BytesBeforeTheFirstFendOfAConnectionAreNoRecord) {
    TempFolder folder;
    const std::vector<Bytes> beacons = Beacons(3);
    // Joined in the middle of a beacon: its whole tail, up to the FEND that ends it.
    const Bytes whole = Kiss({Beacon(77)});
    // Dropping the opening FEND makes the stream start in the middle of beacon 77's frame. The
    // first FEND the CLI sees is the one that closes that frame.
    const Bytes tail(whole.begin() + 1, whole.end());
    std::atomic<int> connection{0};
    LoopbackKissServer server([&](int fd, const std::atomic<bool>& stopping) {
        // With on_reconnect false, junk starts the first connection. With on_reconnect true, the
        // first connection sends beacons[0] whole and closes, and the second connection starts
        // with the junk.
        const bool junk_now = (connection++ == 0) != GetParam().on_reconnect;
        if (GetParam().on_reconnect && !junk_now) {
            SendAll(fd, Kiss({beacons[0]}));
            return;  // closed after a whole frame
        }
        Bytes stream = tail;
        // On a reconnect beacons[0] has already been sent, so the second connection continues from
        // beacons[1]; in both cases three beacons arrive.
        const std::size_t first = GetParam().on_reconnect ? 1 : 0;
        const Bytes rest = Kiss(std::vector<Bytes>(beacons.begin() + first, beacons.end()));
        stream.insert(stream.end(), rest.begin(), rest.end());
        SendInRandomPieces(fd, stream, 14);
        HoldOpen(fd, stopping);
    });
    CliProcess cli({kCli, "--record", folder.path().string(), "--kiss", server.source(),
                    "--stop-after", "3", "--csv", folder / "live.csv"},
                   folder / "stderr.txt");
    ASSERT_EQ(cli.Wait(), 0) << cli.Stderr();
    // Every byte of the tail except the FEND that ends it is reported as discarded.
    EXPECT_NE(
        cli.Stderr().find(std::to_string(tail.size() - 1) + " bytes before a first FEND discarded"),
        std::string::npos)
        << cli.Stderr();
    std::string capture;
    for (const std::string& name : FilesIn(folder.path()))
        if (name.ends_with(".kss")) capture = folder / name;
    const std::vector<Bytes> frames = SplitKissFrames(ReadWholeFile(capture).bytes);
    ASSERT_EQ(frames.size(), 6u);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(frames[2 * k + 1], beacons[k]);
}

INSTANTIATE_TEST_SUITE_P(Connections, LiveCliLeadingJunkTest,
                         testing::Values(LeadingJunkCase{"FirstConnection", false},
                                         LeadingJunkCase{"Reconnect", true}),
                         [](const auto& info) { return info.param.name; });

// 400 records sent as CSV into a pipe that nobody reads fill the pipe, so the export blocks.
// SIGTERM must then end the process.
TEST_F(LiveCliTest, SigtermDuringTheExportsAfterTheLivePartEndsTheProgram) {
    // Enough records that the table fills the pipe nobody reads: the export blocks.
    const Bytes stream = Kiss(Beacons(400));
    LoopbackKissServer server([&](int fd, const std::atomic<bool>& stopping) {
        SendInRandomPieces(fd, stream, 15, 4000);
        HoldOpen(fd, stopping);
    });
    // The test keeps the read end open but never reads from it, so that writes block instead of
    // failing.
    int pipe_fds[2];
    ASSERT_EQ(::pipe(pipe_fds), 0);
    CliProcess cli(Args({"--kiss", server.source(), "--stop-after", "400", "--csv", "-"}),
                   folder / "stderr.txt", pipe_fds[1]);
    ::close(pipe_fds[1]);
    // The "live:" summary comes after the live part has ended, so the signal arrives while the
    // exports are running.
    ASSERT_TRUE(cli.WaitForStderr("okris-cli: live:")) << cli.Stderr().substr(0, 2000);
    cli.Signal(SIGTERM);
    // No exit status: the process was ended by the signal, not by exit().
    EXPECT_EQ(cli.Wait(), std::nullopt);
    EXPECT_TRUE(cli.KilledBy(SIGTERM)) << "still blocked: SIGTERM did not end the exports";
    ::close(pipe_fds[0]);
}

// prlimit (util-linux) sets a file-size limit on okris-cli, or lifts it while it runs.
const std::string kPrlimit = "/usr/bin/prlimit";

// Long beacons: the limit stops the capture after a few, long before standard error (a file of
// its own, under the same limit) reaches it.
std::vector<Bytes> LongBeacons(int count) {
    std::vector<Bytes> beacons;
    for (int k = 0; k < count; ++k) beacons.push_back(Beacon(k, 3000));
    return beacons;
}
// The soft limit only, so that the test may lift it while okris-cli runs.
constexpr const char* kFileSizeLimit = "--fsize=12000:unlimited";

// With the soft file-size limit, the capture stops growing after a few long frames. The run still
// makes all 20 records, reports the frames lost and exits with 1.
TEST_F(LiveCliTest, FileSizeLimitKeepsFramesAndReportsThoseFinallyLost) {
    if (!std::filesystem::exists(kPrlimit)) GTEST_SKIP() << "no " << kPrlimit;
    const Bytes stream = Kiss(LongBeacons(20));
    LoopbackKissServer server([&](int fd, const std::atomic<bool>& stopping) {
        SendInRandomPieces(fd, stream, 16);
        HoldOpen(fd, stopping);
    });
    // Room for a few frames only; without ignoring SIGXFSZ the first refused write kills it.
    std::vector<std::string> args =
        Args({"--kiss", server.source(), "--stop-after", "20", "--csv", "-"});
    // prlimit goes in front of the command, so okris-cli runs under the limit from its start.
    args.insert(args.begin(), {kPrlimit, kFileSizeLimit});
    CliProcess cli(args, folder / "stderr.txt");
    ASSERT_EQ(cli.Wait(), 1) << cli.Stderr();
    EXPECT_NE(cli.Stderr().find("File too large"), std::string::npos) << cli.Stderr();
    EXPECT_NE(cli.Stderr().find("are lost"), std::string::npos) << cli.Stderr();
    EXPECT_NE(cli.Stderr().find("20 records"), std::string::npos) << cli.Stderr();
}

// SIGTERM while the limit still holds: one more try, then the frames lost are counted, and the
// capture ends with the last beacon it holds whole, never a time frame whose beacon was lost.
TEST_F(LiveCliTest, SigtermWhileTheLimitHoldsNamesTheLossAndEndsTheCaptureOnAWholeBeacon) {
    if (!std::filesystem::exists(kPrlimit)) GTEST_SKIP() << "no " << kPrlimit;
    const Bytes stream = Kiss(LongBeacons(20));
    LoopbackKissServer server([&](int fd, const std::atomic<bool>& stopping) {
        SendInRandomPieces(fd, stream, 18);
        HoldOpen(fd, stopping);
    });
    std::vector<std::string> args = Args({"--kiss", server.source(), "--csv", "-"});
    args.insert(args.begin(), {kPrlimit, kFileSizeLimit});
    CliProcess cli(args, folder / "stderr.txt");
    ASSERT_TRUE(cli.WaitForStderr("record 20:")) << cli.Stderr();
    cli.Signal(SIGTERM);
    ASSERT_EQ(cli.Wait(), 1) << cli.Stderr();
    // Reads the "(W frames written, L lost)" summary. rfind finds the parenthesis that opens it,
    // and sscanf must fill both numbers.
    long long written = -1, lost = -1;
    const std::size_t at = cli.Stderr().find(" frames written, ");
    ASSERT_NE(at, std::string::npos) << cli.Stderr();
    const std::size_t open = cli.Stderr().rfind('(', at);
    ASSERT_EQ(std::sscanf(cli.Stderr().c_str() + open, "(%lld frames written, %lld lost)", &written,
                          &lost),
              2)
        << cli.Stderr();
    // 20 beacons, each with a time frame, make 40 frames received, and each of them is counted
    // either as written or as lost.
    EXPECT_EQ(written + lost, 40);
    EXPECT_NE(cli.Stderr().find(std::to_string(lost) + " frames received are not in the capture"),
              std::string::npos)
        << cli.Stderr();
    const std::vector<Bytes> frames = SplitKissFrames(ReadWholeFile(CapturePath()).bytes);
    // The capture must hold exactly the frames reported as written, and the last of them must be a
    // beacon, not a time frame.
    ASSERT_EQ(static_cast<long long>(frames.size()), written);
    ASSERT_FALSE(frames.empty());
    EXPECT_NE(frames.back()[0], kTimestampFrameType);
}

TEST_F(LiveCliTest, CaptureThatCatchesUpAfterALimitIsLiftedEndsWithEveryFrame) {
    if (!std::filesystem::exists(kPrlimit)) GTEST_SKIP() << "no " << kPrlimit;
    const std::vector<Bytes> beacons = LongBeacons(20);
    const Bytes stream = Kiss(beacons);
    LoopbackKissServer server([&](int fd, const std::atomic<bool>& stopping) {
        SendInRandomPieces(fd, stream, 17);
        HoldOpen(fd, stopping);
    });
    std::vector<std::string> args = Args({"--kiss", server.source(), "--csv", "-"});
    args.insert(args.begin(), {kPrlimit, kFileSizeLimit});
    CliProcess cli(args, folder / "stderr.txt");
    ASSERT_TRUE(cli.WaitForStderr("record 20:")) << cli.Stderr();
    // By record 20 the limit has already stopped the capture.
    ASSERT_NE(cli.Stderr().find("is not being written"), std::string::npos) << cli.Stderr();
    const std::string lift =
        kPrlimit + " --pid " + std::to_string(cli.pid()) + " --fsize=unlimited:unlimited";
    // Raises the running process's limit by its pid, without restarting it.
    ASSERT_EQ(std::system(lift.c_str()), 0);
    // Nothing more arrives: the run's own retry writes the kept frames.
    ASSERT_TRUE(cli.WaitForStderr("writing the capture")) << cli.Stderr();
    cli.Signal(SIGTERM);
    ASSERT_EQ(cli.Wait(), 0) << cli.Stderr();
    EXPECT_NE(cli.Stderr().find("caught up"), std::string::npos) << cli.Stderr();
    const std::vector<Bytes> frames = SplitKissFrames(ReadWholeFile(CapturePath()).bytes);
    // After catching up, the capture holds all 40 frames, with the 20 beacons in order at the odd
    // positions.
    ASSERT_EQ(frames.size(), 40u);
    for (std::size_t k = 0; k < 20; ++k) EXPECT_EQ(frames[2 * k + 1], beacons[k]) << k;
}

#ifdef OKRIS_HAVE_SERIALPORT
// A pseudo-terminal stands in as a serial TNC. The CLI opens the slave side at 19200 baud, and the
// test writes KISS bytes to the master side.
TEST_F(LiveCliTest, SerialTncThroughAPseudoTerminal) {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    // ptsname gives the path of the slave device, which is what the CLI opens.
    const std::string device = ::ptsname(master);
    CliProcess cli(
        Args({"--kiss", device + "@19200", "--stop-after", "4", "--csv", folder / "live.csv"}),
        folder / "stderr.txt");
    ASSERT_TRUE(cli.WaitForStderr("connected to " + device + "@19200")) << cli.Stderr();
    ASSERT_TRUE(
        ForEachRandomPiece(Kiss(Beacons(4)), 4, 100, [&](std::span<const std::uint8_t> piece) {
            // A write that returns 0 or fails stops the loop, and then the assertion fails.
            return ::write(master, piece.data(), piece.size()) > 0;
        }));
    EXPECT_EQ(cli.Wait(), 0) << cli.Stderr();
    ::close(master);
    // The capture of a serial run must read back into the same table as the live run.
    EXPECT_EQ(TableOfCapture(), ReadFile(folder / "live.csv"));
}
#endif

}  // namespace
}  // namespace okris
