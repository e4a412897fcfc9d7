// okris-cli --kiss against loopback KISS servers of our own: whatever the server does, every
// frame fully received is in the capture, and the capture reads back into the same table.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>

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

const std::string kCli = OKRIS_BIN_DIR "/okris-cli";

std::vector<Bytes> Beacons(int count, int first_marker = 0) {
    std::vector<Bytes> beacons;
    for (int k = 0; k < count; ++k)
        beacons.push_back(Beacon(first_marker + k, 270 + k % 7, k % 2 ? "QT7KVB" : "QT7KVA"));
    return beacons;
}

class LiveCliTest : public testing::Test {
  protected:
    std::vector<std::string> Args(std::vector<std::string> args) {
        args.insert(args.begin(), {kCli, "--record", folder.path().string()});
        return args;
    }
    // The one capture okris-cli wrote into the folder.
    std::string CapturePath() {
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
        stream.insert(stream.end(), {0x41, 0xDB, 0x42});  // junk between frames
    }
    LoopbackKissServer server([&](int fd, const std::atomic<bool>& stopping) {
        SendInRandomPieces(fd, stream, 3);
        HoldOpen(fd, stopping);
    });
    CliProcess cli(
        Args({"--kiss", server.source(), "--stop-after", "30", "--csv", folder / "live.csv"}),
        folder / "stderr.txt");
    ASSERT_EQ(cli.Wait(), 0) << cli.Stderr();
    EXPECT_NE(cli.Stderr().find("record 30: QT7KVB (OKRIS-B), received 20"), std::string::npos)
        << cli.Stderr();
    const std::string live_table = ReadFile(folder / "live.csv");
    EXPECT_EQ(std::count(live_table.begin(), live_table.end(), '\n'), 31);
    EXPECT_EQ(TableOfCapture(), live_table);
}

TEST_F(LiveCliTest, ServerClosingMidFrameThenRestartingContinuesTheSameCapture) {
    const std::vector<Bytes> beacons = Beacons(10);
    Bytes first = Kiss(std::vector<Bytes>(beacons.begin(), beacons.begin() + 5));
    const Bytes second = Kiss(std::vector<Bytes>(beacons.begin() + 5, beacons.end()));
    const Bytes cut = Kiss({Beacon(99)});
    first.insert(first.end(), cut.begin(), cut.begin() + 150);  // closed in the middle of it

    auto server = std::make_unique<LoopbackKissServer>(
        [&](int fd, const std::atomic<bool>&) { SendInRandomPieces(fd, first, 5); });
    const std::uint16_t port = server->port();
    CliProcess cli(
        Args({"--kiss", server->source(), "--stop-after", "10", "--csv", folder / "live.csv"}),
        folder / "stderr.txt");
    ASSERT_TRUE(cli.WaitForStderr("retrying in 1 s")) << cli.Stderr();
    server.reset();  // the server goes away and comes back on the same port
    server = std::make_unique<LoopbackKissServer>(
        [&](int fd, const std::atomic<bool>& stopping) {
            SendInRandomPieces(fd, second, 6);
            HoldOpen(fd, stopping);
        },
        port);
    ASSERT_EQ(cli.Wait(), 0) << cli.Stderr();
    EXPECT_NE(cli.Stderr().find("1 cut off by a disconnect"), std::string::npos) << cli.Stderr();
    const std::string live_table = ReadFile(folder / "live.csv");
    EXPECT_EQ(std::count(live_table.begin(), live_table.end(), '\n'), 11);
    EXPECT_EQ(TableOfCapture(), live_table);
}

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
    EXPECT_NE(cli.Stderr().find("live: 3 frames, 3 beacons"), std::string::npos) << cli.Stderr();
    EXPECT_NE(cli.Stderr().find("3 beacons (1 left out), 2 records"), std::string::npos)
        << cli.Stderr();
    EXPECT_NE(cli.Stderr().find("(6 frames written, 0 lost)"), std::string::npos) << cli.Stderr();
    const std::string live_table = ReadFile(folder / "live.csv");
    EXPECT_EQ(std::count(live_table.begin(), live_table.end(), '\n'), 3);
}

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
}

TEST_F(LiveCliTest, RefusedConnectionIsRetriedWithGrowingDelays) {
    // A port that nobody listens on: bind one, then close it.
    std::uint16_t port;
    {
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
    EXPECT_EQ(SplitKissFrames(ReadWholeFile(CapturePath()).bytes).size(),
              static_cast<std::size_t>(2 * total));
}

struct BadSourceCase {
    const char* name;
    const char* source;
};
class LiveCliBadSourceTest : public testing::TestWithParam<BadSourceCase> {};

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

INSTANTIATE_TEST_SUITE_P(Texts, LiveCliBadSourceTest,
                         testing::Values(BadSourceCase{"NoPort", "localhost"},
                                         BadSourceCase{"PortOutOfRange", "127.0.0.1:70000"},
                                         BadSourceCase{"Ipv6WithoutBrackets", "::1:8001"},
                                         BadSourceCase{"BadBaud", "/dev/ttyUSB0@x"}),
                         [](const auto& info) { return info.param.name; });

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
    ASSERT_TRUE(cli.WaitForStderr("record 200:")) << cli.Stderr().substr(0, 2000);
    cli.Signal(SIGKILL);
    cli.Wait();
    EXPECT_TRUE(cli.KilledBy(SIGKILL));

    // Time frame, beacon, time frame, beacon... each beacon the next one sent, none cut.
    const std::vector<Bytes> frames = SplitKissFrames(ReadWholeFile(CapturePath()).bytes);
    ASSERT_GE(frames.size(), 400u);
    for (std::size_t k = 0; k < frames.size(); ++k) {
        if (k % 2 == 0) {
            EXPECT_EQ(frames[k].size(), 20u);
            EXPECT_EQ(frames[k][0], 9);
        } else {
            ASSERT_EQ(frames[k], beacons[k / 2]) << "frame " << k;
        }
    }
}

#ifdef OKRIS_HAVE_SERIALPORT
TEST_F(LiveCliTest, SerialTncThroughAPseudoTerminal) {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const std::string device = ::ptsname(master);
    CliProcess cli(
        Args({"--kiss", device + "@19200", "--stop-after", "4", "--csv", folder / "live.csv"}),
        folder / "stderr.txt");
    ASSERT_TRUE(cli.WaitForStderr("connected to " + device + "@19200")) << cli.Stderr();
    ASSERT_TRUE(
        ForEachRandomPiece(Kiss(Beacons(4)), 4, 100, [&](std::span<const std::uint8_t> piece) {
            return ::write(master, piece.data(), piece.size()) > 0;
        }));
    EXPECT_EQ(cli.Wait(), 0) << cli.Stderr();
    ::close(master);
    EXPECT_EQ(TableOfCapture(), ReadFile(folder / "live.csv"));
}
#endif

}  // namespace
}  // namespace okris
