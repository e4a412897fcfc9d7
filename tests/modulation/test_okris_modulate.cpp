// okris-modulate as the sweep runs it: a generated capture's AX.25 frames (and only those) come
// out as audio of the length their bits and gaps take, in the format and at the rate asked.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "core/capture_test_support.h"
#include "hdlc_bits.h"
#include "model/beacon_decoder.h"
#include "model/file_bytes.h"
#include "readers/kiss_reader.h"

namespace okris::modulation {
namespace {

using test_support::ReadFile;
using test_support::TempFolder;
using Bytes = std::vector<std::uint8_t>;

// OKRIS_BIN_DIR comes from the build and names the directory of the built tools; the tests run
// those programs by path.
const std::string kBinDir = OKRIS_BIN_DIR;

// options is the command-line text passed to the tool, and baud and sample_rate are what those
// options should produce. beacons_only says whether the options drop non-beacon frames. extension
// is the output file's suffix; "raw" files are measured as bare data.
struct ToolCase {
    const char* name;
    const char* options;
    int baud;
    int sample_rate;
    bool beacons_only;
    const char* extension;
};
class OkrisModulateTest : public testing::TestWithParam<ToolCase> {};

// Two lowercase hex digits per byte, high nibble first, with no separators. This matches one line
// of the tool's --frames-hex file.
std::string Hex(const Bytes& frame) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (const std::uint8_t b : frame) text += {kDigits[b >> 4], kDigits[b & 0x0F]};
    return text;
}

// The frames the tool should send, from the reader shared with the program.
std::vector<Bytes> AX25FramesOf(const std::string& capture, bool beacons_only) {
    std::vector<Bytes> frames;
    // Frames whose first byte is not zero are skipped. The rest keep everything after that byte,
    // which is the AX.25 frame to be sent.
    for (const Bytes& frame : SplitKissFrames(ReadWholeFile(capture).bytes)) {
        if (frame[0] != 0) continue;
        // With beacons_only, frames shorter than kMinBeaconFrameLength are left out as well. The
        // size is compared as a signed 64-bit count.
        if (beacons_only && static_cast<std::int64_t>(frame.size()) < kMinBeaconFrameLength)
            continue;
        frames.emplace_back(frame.begin() + 1, frame.end());
    }
    return frames;
}

// Generates a capture with 12 beacons from seed 4, runs okris-modulate on it with a 0.25 s gap,
// then checks the listed frames and the audio length.
TEST_P(OkrisModulateTest, WritesTheCapturesFramesAsAudio) {
    const ToolCase& c = GetParam();
    const TempFolder work;
    const std::string capture = work / "capture.kss";
    const std::string make =
        "'" + kBinDir + "/make-sample-capture' --seed 4 --beacons 12 --out '" + capture + "'";
    // If the capture cannot be made, nothing after this point can be judged, so the test stops
    // here.
    ASSERT_EQ(std::system(make.c_str()), 0) << make;
    const std::string audio = work / (std::string("audio.") + c.extension);
    const std::string command = "'" + kBinDir + "/okris-modulate' " + c.options +
                                " --gap 0.25 --frames-hex '" + (work / "sent.hex") + "' '" +
                                capture + "' '" + audio + "' 2>'" + (work / "stderr") + "'";
    // The tool's stderr goes to a file, which is printed when the tool fails.
    ASSERT_EQ(std::system(command.c_str()), 0) << command << "\n" << ReadFile(work / "stderr");

    const std::vector<Bytes> frames = AX25FramesOf(capture, c.beacons_only);
    // The capture holds 12 beacons and may hold other frames too, so at least 12 frames are
    // expected.
    ASSERT_GE(frames.size(), 12u);
    std::string expected_hex;
    // The total starts with one 0.25 s gap, and each frame adds its own gap and bit time, making
    // one gap more than there are frames. The flag count uses the same 0.1 s rule as the other
    // modulation tests.
    double seconds = 0.25;
    const int flags_before = static_cast<int>(std::ceil(0.1 * c.baud / 8));
    for (const Bytes& frame : frames) {
        expected_hex += Hex(frame) + "\n";
        seconds += 0.25 + static_cast<double>(HdlcBits(frame, flags_before, 4).size()) / c.baud;
    }
    EXPECT_EQ(ReadFile(work / "sent.hex"), expected_hex);

    // For raw output the sample count is read from the file size at 2 bytes per sample.
    sf_count_t samples = 0;
    if (std::string_view(c.extension) == "raw") {
        samples = static_cast<sf_count_t>(ReadFile(audio).size() / 2);
    } else {
        // Only the header is opened, to read the rate, channel count and frame count; no samples
        // are decoded.
        SF_INFO info{};
        SNDFILE* file = sf_open(audio.c_str(), SFM_READ, &info);
        ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
        sf_close(file);
        EXPECT_EQ(info.samplerate, c.sample_rate);
        EXPECT_EQ(info.channels, 1);
        samples = info.frames;
    }
    // The audio length must be within one sample of the gaps plus the bit times at the requested
    // rate.
    EXPECT_NEAR(static_cast<double>(samples), seconds * c.sample_rate, 1.0);
}

INSTANTIATE_TEST_SUITE_P(
    Options, OkrisModulateTest,
    testing::Values(ToolCase{"Defaults", "", 9600, 48000, false, "wav"},
                    ToolCase{"AfskFlac22050BeaconsOnly",
                             "--modem 1200 --rate 22050 --format flac --beacons-only", 1200, 22050,
                             true, "flac"},
                    ToolCase{"NoisyOgg", "--ebn0 9 --seed 3 --format ogg --quality 0.3", 9600,
                             48000, false, "ogg"},
                    ToolCase{"RawWithFaults",
                             "--modem 1200 --format raw --invert --dc 0.05 --twist-db 6", 1200,
                             48000, false, "raw"}),
    [](const testing::TestParamInfo<ToolCase>& info) { return std::string(info.param.name); });

// status is the expected exit code: 2 for bad arguments and 1 for a capture that cannot be read.
struct RefusalCase {
    const char* name;
    const char* arguments;
    int status;
};
class OkrisModulateRefusalTest : public testing::TestWithParam<RefusalCase> {};

// A small capture is written first, so that only the arguments can fail. The command runs inside
// the work folder, so relative names such as out.wav land there.
TEST_P(OkrisModulateRefusalTest, SaysWhyAndWritesNothing) {
    const TempFolder work;
    test_support::WriteFile(work / "capture.kss", Bytes{0xC0, 0x00, 0x82, 0xC0});
    const std::string command = "cd '" + work.path().string() + "' && '" + kBinDir +
                                "/okris-modulate' " + GetParam().arguments + " 2>stderr";
    const int status = std::system(command.c_str());
    // std::system returns a wait status; the exit code is read only if the tool exited normally.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), GetParam().status);
    EXPECT_NE(ReadFile(work / "stderr").find("okris-modulate: "), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(work / "out.wav"));
}

// ValueMissing puts --ebn0 last, with no value after it. NoOutput gives only the capture.
INSTANTIATE_TEST_SUITE_P(
    Arguments, OkrisModulateRefusalTest,
    testing::Values(RefusalCase{"UnknownModem", "--modem 300 capture.kss out.wav", 2},
                    RefusalCase{"UnknownFormat", "--format mp3 capture.kss out.wav", 2},
                    RefusalCase{"RateNotWhole", "--rate 44100.5 capture.kss out.wav", 2},
                    RefusalCase{"ValueMissing", "capture.kss out.wav --ebn0", 2},
                    RefusalCase{"NoOutput", "capture.kss", 2},
                    RefusalCase{"NoCapture", "missing.kss out.wav", 1}),
    [](const testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace okris::modulation
