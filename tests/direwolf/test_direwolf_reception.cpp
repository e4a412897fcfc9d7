// okris-cli receiving from a real software modem: the beacons of a generated capture, modulated
// into 9600 baud G3RUH audio, are decoded by Dire Wolf and served on its KISS TCP port in a
// network namespace of the test's own. What okris-cli shows and records must be the capture's
// beacons, and its recorded capture must read back into the table it wrote live.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "audio_files.h"
#include "core/live_test_support.h"
#include "direwolf_process.h"
#include "model/beacon_decoder.h"
#include "model/file_bytes.h"
#include "modulator.h"
#include "private_network.h"
#include "readers/kiss_reader.h"

namespace okris {
namespace {

using namespace test_support;
using namespace direwolf_test;
using namespace modulation;
using Bytes = std::vector<std::uint8_t>;

const std::string kBinDir = OKRIS_BIN_DIR;
constexpr int kSampleRate = 48000;
// Inside the test's own network namespace no other program can hold it.
constexpr int kKissPort = 8001;
constexpr int kBeacons = 120;

bool IsTimeFrame(const Bytes& frame) {
    return !frame.empty() && (frame[0] & 0x0F) == 9;
}

// The frames a radio would send: the capture's beacons. Reception-time frames only exist in
// captures; the short noise frames are left out as Dire Wolf drops those shorter than an AX.25
// header, and which it keeps is not what this test is about.
std::vector<Bytes> BeaconsOf(const std::string& capture) {
    std::vector<Bytes> beacons;
    for (Bytes& frame : SplitKissFrames(ReadWholeFile(capture).bytes))
        if (!IsTimeFrame(frame) && static_cast<std::int64_t>(frame.size()) >= kMinBeaconFrameLength)
            beacons.push_back(std::move(frame));
    return beacons;
}

Bytes AudioOf(const std::vector<Bytes>& beacons) {
    Modulator modem(
        {.modem = LineModem::kG3ruh9600, .sample_rate = kSampleRate, .amplitude = 0.25});
    modem.AppendSilence(0.2);
    for (const Bytes& beacon : beacons) {
        modem.AppendFrame(std::span(beacon).subspan(1));  // the KISS type byte is not sent
        modem.AppendSilence(0.05);
    }
    // Dire Wolf reads its input in blocks: silence longer than a block brings the last frame
    // through while its input stays open.
    modem.AppendSilence(1.0);
    return S16leBytes(modem.Samples());
}

// The table with each row's reception time (its first cell) taken out: live records are stamped
// with their arrival, the file's with its reception-time frames.
std::string WithoutReceptionTimes(const std::string& table) {
    std::string out;
    std::size_t line_start = 0;
    bool header = true;
    while (line_start < table.size()) {
        std::size_t line_end = table.find('\n', line_start);
        line_end = line_end == std::string::npos ? table.size() : line_end + 1;
        const std::string_view line(table.data() + line_start, line_end - line_start);
        const std::size_t first_cell_end = line.find(';');
        out +=
            header || first_cell_end == std::string_view::npos ? line : line.substr(first_cell_end);
        header = false;
        line_start = line_end;
    }
    return out;
}

std::size_t LineCount(const std::string& text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// okris-cli's table of files read as an archive; empty when it failed.
std::string TableOfFile(const TempFolder& work, const std::string& file, const std::string& name) {
    const std::string table = work / name;
    const std::string command = "'" + kBinDir + "/okris-cli' --csv '" + table + "' '" + file +
                                "' 2>'" + (work / (name + ".stderr")) + "'";
    if (std::system(command.c_str()) != 0) return {};
    return ReadFile(table);
}

std::vector<std::string> CapturesIn(const std::filesystem::path& folder) {
    std::vector<std::string> captures;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("okris-live-") && name.ends_with(".kss"))
            captures.push_back(entry.path().string());
    }
    return captures;
}

std::string Tail(const std::string& text, std::size_t chars = 3000) {
    return text.size() <= chars ? text : "..." + text.substr(text.size() - chars);
}

// Dire Wolf's log without the frames it printed (binary beacons), and how many it decoded.
std::string ModemNotes(const DireWolfProcess& modem) {
    std::string notes;
    std::istringstream log(modem.Log());
    for (std::string line; std::getline(log, line);)
        if (!line.empty() && !line.starts_with("[") &&
            line.find(" audio level = ") == std::string::npos)
            notes += line + "\n";
    return "--- Dire Wolf decoded " + std::to_string(modem.FramesDecoded()) +
           " frames; its log:\n" + Tail(notes, 1500);
}

TEST(DireWolfReception, EveryBeaconOfAPassArrivesAndIsRecordedIntoANewFolder) {
    const std::optional<std::string> direwolf = FindProgram("direwolf");
    if (!direwolf) GTEST_SKIP() << "direwolf is not installed (Debian package direwolf)";
    // Before any thread is started: the unprivileged way in needs a single-threaded process.
    if (const std::string why = EnterPrivateNetwork(); !why.empty())
        GTEST_SKIP() << "cannot make a private network namespace (as `unshare -n` would), which "
                        "Dire Wolf needs as its KISS port listens on every interface: "
                     << why;

    TempFolder work;
    const std::string capture = work / "capture.kss";
    const std::string make = "'" + kBinDir + "/make-sample-capture' --seed 18 --beacons " +
                             std::to_string(kBeacons) + " --out '" + capture + "'";
    ASSERT_EQ(std::system(make.c_str()), 0) << make;
    const std::vector<Bytes> beacons = BeaconsOf(capture);
    ASSERT_EQ(beacons.size(), static_cast<std::size_t>(kBeacons));
    const std::string file_table = TableOfFile(work, capture, "capture.csv");
    ASSERT_EQ(LineCount(file_table), beacons.size() + 1) << "every beacon is a record";
    const Bytes audio = AudioOf(beacons);

    const std::filesystem::path modem_folder = work.path() / "direwolf";
    std::filesystem::create_directory(modem_folder);
    DireWolfProcess modem(*direwolf, modem_folder, kKissPort, kSampleRate);
    ASSERT_TRUE(modem.started()) << *direwolf;
    ASSERT_TRUE(modem.WaitForLog("Ready to accept KISS TCP client application 0 on port " +
                                 std::to_string(kKissPort)))
        << ModemNotes(modem);

    // Dire Wolf sends a frame only to the clients attached when it decoded it: attach, then play.
    const std::filesystem::path record_folder = work.path() / "new" / "sub";
    CliProcess cli({kBinDir + "/okris-cli", "--kiss", "127.0.0.1:" + std::to_string(kKissPort),
                    "--record", record_folder.string(), "--stop-after",
                    std::to_string(beacons.size()), "--csv", work / "live.csv"},
                   work / "cli.stderr");
    ASSERT_TRUE(cli.started());
    ASSERT_TRUE(cli.WaitForStderr("connected to 127.0.0.1:" + std::to_string(kKissPort)))
        << cli.Stderr();
    ASSERT_TRUE(modem.WaitForLog("Attached to KISS TCP client application")) << ModemNotes(modem);
    ASSERT_TRUE(modem.Play(audio)) << ModemNotes(modem);

    const std::optional<int> status = cli.Wait();
    modem.Stop();
    ASSERT_EQ(status, 0) << beacons.size() << " beacons played\n"
                         << Tail(cli.Stderr()) << "\n"
                         << ModemNotes(modem);

    const std::string live_table = ReadFile(work / "live.csv");
    EXPECT_EQ(LineCount(live_table), beacons.size() + 1);
    EXPECT_EQ(WithoutReceptionTimes(live_table), WithoutReceptionTimes(file_table));

    const std::vector<std::string> captures = CapturesIn(record_folder);
    ASSERT_EQ(captures.size(), 1u) << "in " << record_folder;
    std::vector<Bytes> recorded = SplitKissFrames(ReadWholeFile(captures[0]).bytes);
    std::erase_if(recorded, IsTimeFrame);
    EXPECT_TRUE(recorded == beacons)
        << recorded.size() << " frames recorded, not the " << beacons.size() << " beacons sent";
    EXPECT_EQ(TableOfFile(work, captures[0], "recorded.csv"), live_table);
}

}  // namespace
}  // namespace okris
