// okris-cli --audio as a script runs it: wrong usage, and recordings that are no good next to one
// that is, which is still decoded.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "cli_run.h"
#include "core/capture_test_support.h"
#include "sound_files.h"

namespace okris {
namespace {

using namespace test_support;
namespace fs = std::filesystem;

// name becomes the test name's suffix, args go to okris-cli as given, and message must appear
// somewhere in stderr.
struct UsageCase {
    const char* name;
    std::vector<std::string> args;
    std::string message;
};

class AudioUsageTest : public testing::TestWithParam<UsageCase> {};

TEST_P(AudioUsageTest, WrongUsageExits2AndDecodesNothing) {
    TempFolder folder;
    // pass.wav and the empty SatNOGS-named file exist, so the cases that name them point at real
    // files.
    ASSERT_TRUE(WriteSoundFile(folder / "pass.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 48000, 1,
                               ToneFrames(100, 1)));
    WriteFile(folder / "satnogs_42_2019-06-01T12-00-00.ogg", "");
    const CliRun run = RunProgram(folder, "okris-cli", GetParam().args);
    // Wrong usage exits 2; undecodable recordings below exit 1.
    EXPECT_EQ(run.exit_status, 2) << run.err;
    EXPECT_NE(run.err.find(GetParam().message), std::string::npos) << run.err;
    // RunProgram deletes its .stdout and .stderr before returning, so two files mean okris-cli
    // wrote neither a capture nor a table.
    EXPECT_EQ(FilesIn(folder.path()).size(), 2u);
}

// The lambda makes each case's name its test name, so names must be unique identifiers.
INSTANTIATE_TEST_SUITE_P(
    Usage, AudioUsageTest,
    testing::Values(
        UsageCase{"ModemWithoutAudio", {"--modem", "9600", "x.kss"}, "go with --audio"},
        UsageCase{"UnknownModem",
                  {"--audio", "pass.wav", "--modem", "4800"},
                  "--modem takes 9600, 1200 or auto"},
        UsageCase{"AudioWithoutFile", {"--audio"}, "--audio needs a value"},
        UsageCase{"RateTooLow",
                  {"--audio", "pass.wav", "--audio-rate", "7999"},
                  "--audio-rate needs a sample rate from 8000 to 192000 Hz"},
        UsageCase{
            "RateNotANumber", {"--audio", "pass.wav", "--audio-rate", "48k"}, "--audio-rate needs"},
        UsageCase{"RateTooLowFor9600",
                  {"--audio", "pass.wav", "--audio-rate", "8000", "--modem", "9600"},
                  "9600 baud needs at least 22050"},
        UsageCase{"StartNotUtc",
                  {"--audio", "pass.wav", "--audio-start", "2019-06-01T12:00+02"},
                  "--audio-start needs a UTC date"},
        UsageCase{"OwnRecordingWithoutForward",
                  {"--audio", "pass.wav", "--own-recording"},
                  "--own-recording goes with --forward"},
        UsageCase{"OwnRecordingOfSatnogsObservation",
                  {"--forward", "--own-recording", "--audio", "satnogs_42_2019-06-01T12-00-00.ogg"},
                  "is a SatNOGS observation's recording"},
        UsageCase{"WithSatnogsExports",
                  {"--satnogs", "--audio", "pass.wav", "x.csv"},
                  "not read with SatNOGS exports"},
        UsageCase{"StopAfterWithoutKiss",
                  {"--audio", "pass.wav", "--stop-after", "3"},
                  "--stop-after goes with --kiss"},
        UsageCase{"TwoLiveSources",
                  {"--audio", "-", "--audio", "udp:127.0.0.1:7355"},
                  "only one live audio source"},
        UsageCase{
            "UdpHostName", {"--audio", "udp:localhost:7355"}, "the local address must be numeric"},
        UsageCase{"UdpWithoutPort", {"--audio", "udp:127.0.0.1"}, "is not a live audio source"},
        UsageCase{"RecordAudioOfRecording",
                  {"--audio", "pass.wav", "--record-audio"},
                  "--record-audio goes with --audio - or"},
        UsageCase{"StartOfLiveAudio",
                  {"--audio", "-", "--audio-start", "2019-06-01"},
                  "live audio is dated as it is decoded"},
        UsageCase{"LiveRateTooLowFor9600",
                  {"--audio", "-", "--audio-rate", "8000", "--modem", "9600"},
                  "--audio -: 9600 baud needs at least 22050"},
        UsageCase{"BareDashStillRefused", {"-"}, "reading standard input is not supported"}),
    [](const auto& info) { return std::string(info.param.name); });

// write creates the bad file at its path, or nothing for Missing. exit_status is 1 where the
// recording can't be decoded and 0 where okris-cli only reports it.
struct BadInputCase {
    const char* name;
    std::function<void(const std::string& path)> write;
    const char* file_name;
    int exit_status;
    std::string message;
};

class AudioBadInputTest : public testing::TestWithParam<BadInputCase> {};

// The bad recording first: what it does must not keep the good one from being decoded.
TEST_P(AudioBadInputTest, NamedAndTheGoodRecordingStillDecoded) {
    const BadInputCase& c = GetParam();
    TempFolder folder;
    c.write(folder / c.file_name);
    // One second of silence: 48000 samples at 48000 Hz gives the expected "1.0 s of audio" and 0
    // frames.
    ASSERT_TRUE(WriteSoundFile(folder / "good.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 48000, 1,
                               std::vector<float>(48000, 0.0F)));
    // --audio-start dates the recordings, so neither file name nor modification time is needed.
    const CliRun run = RunProgram(folder, "okris-cli",
                                  {"--audio", c.file_name, "--audio", "good.wav", "--record",
                                   "captures", "--audio-start", "2020-01-01"});
    EXPECT_EQ(run.exit_status, c.exit_status) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("good.wav: 0 frames"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("1.0 s of audio"), std::string::npos) << run.err;
    // The capture is named after the recording's stem: good.wav becomes captures/good.kss.
    EXPECT_TRUE(fs::exists(folder / "captures/good.kss"));
    // The table is written all the same.
    EXPECT_NE(run.err.find("_beacon.csv"), std::string::npos) << run.err;
}

void WriteBytes(const std::string& path, const std::string& bytes) {
    WriteFile(path, bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, AudioBadInputTest,
    testing::Values(
        BadInputCase{"Missing", [](const std::string&) {}, "missing.wav", 1,
                     "cannot decode missing.wav: "},
        BadInputCase{"ZeroLength", [](const std::string& p) { WriteBytes(p, ""); }, "empty.wav", 1,
                     "cannot decode empty.wav: "},
        BadInputCase{"TextNamedWav",
                     [](const std::string& p) { WriteBytes(p, "not a recording\n"); }, "notes.wav",
                     1, "cannot decode notes.wav: "},
        BadInputCase{
            "TruncatedHeader",
            [](const std::string& p) { WriteBytes(p, WavHeader(48000, 100).substr(0, 20)); },
            "cut.wav", 1, "cannot decode cut.wav: "},
        BadInputCase{
            "OneHertz",
            [](const std::string& p) { WriteBytes(p, WavHeader(1, 200) + std::string(200, '\0')); },
            "slow.wav", 1, "sample rate 1 Hz is outside 8000 to 192000 Hz"},
        BadInputCase{"BillionFramesClaimed",
                     [](const std::string& p) {
                         // Only 9600 bytes follow the header, 4800 PCM16 samples or 0.1 s. Exit 0
                         // expects okris-cli to read the file as far as it goes despite the
                         // claimed size.
                         WriteBytes(p, WavHeader(48000, 2000000000) + std::string(9600, '\0'));
                     },
                     "claims.wav", 0, "claims.wav: 0 frames"},
        BadInputCase{"FlacCutOff",
                     [](const std::string& p) {
                         // A whole FLAC of 96000 samples (2 s at 48 kHz) goes to a side file.
                         // Keeping its first half leaves a header that still promises 96000
                         // samples, which the expected message quotes.
                         WriteSoundFile(p + ".whole", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 48000, 1,
                                        ToneFrames(96000, 1));
                         const std::string whole = ReadFile(p + ".whole");
                         WriteBytes(p, whole.substr(0, whole.size() / 2));
                     },
                     "cut.flac", 1, "cut.flac is cut short: its header promises 96000 samples"},
        BadInputCase{"EightChannels",
                     [](const std::string& p) {
                         // Per ToneFrames, channel one carries the tone and the other seven hold a
                         // constant 0.75.
                         WriteSoundFile(p, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 48000, 8,
                                        ToneFrames(4800, 8));
                     },
                     "eight.wav", 0, "eight.wav: 8 channels, the first is decoded"},
        BadInputCase{"NonFinite",
                     [](const std::string& p) {
                         // Float WAV keeps non-finite values. Indices 10, 20 and 30 give the three
                         // samples the message counts.
                         std::vector<float> samples(4800, 0.0F);
                         samples[10] = std::numeric_limits<float>::quiet_NaN();
                         samples[20] = std::numeric_limits<float>::infinity();
                         samples[30] = -std::numeric_limits<float>::infinity();
                         WriteSoundFile(p, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 48000, 1, samples);
                     },
                     "nan.wav", 0, "nan.wav: 3 samples were NaN or infinite and were taken as 0"}),
    [](const auto& info) { return std::string(info.param.name); });

// Each audio option must appear in the --help output and in the manual page under the source tree.
TEST(AudioCliTest, HelpAndManualPageDocumentTheAudioOptions) {
    TempFolder folder;
    const CliRun run = RunProgram(folder, "okris-cli", {"--help"});
    EXPECT_EQ(run.exit_status, 0);
    const std::string manual = ReadFile(OKRIS_SOURCE_DIR "/packaging/okris-cli.1");
    for (const char* option :
         {"--audio", "--modem", "--audio-rate", "--audio-start", "--own-recording"}) {
        EXPECT_NE(run.out.find(option), std::string::npos) << option;
        // The manual page writes each dash as \-.
        std::string escaped;
        // For example, --audio becomes \-\-audio.
        for (const char* c = option; *c; ++c)
            escaped += *c == '-' ? std::string("\\-") : std::string(1, *c);
        EXPECT_NE(manual.find(escaped), std::string::npos) << escaped;
    }
}

// The only recording can't be decoded. Exit 1, and empty.wav remains the only file: no capture and
// no table.
TEST(AudioCliTest, NoRecordingDecodedLeavesNoTable) {
    TempFolder folder;
    WriteFile(folder / "empty.wav", "");
    const CliRun run = RunProgram(folder, "okris-cli", {"--audio", "empty.wav"});
    EXPECT_EQ(run.exit_status, 1) << run.err;
    EXPECT_NE(run.err.find("no table: no recording was decoded"), std::string::npos) << run.err;
    EXPECT_EQ(FilesIn(folder.path()), std::vector<std::string>{"empty.wav"});
}

TEST(AudioCliTest, AnHourOfSilenceStreamedIntoAnEmptyCapture) {
    TempFolder folder;
    {
        std::ofstream out(folder / "hour.raw", std::ios::binary);
        const std::vector<char> zeros(1 << 20, 0);
        // One hour of 16-bit mono at 8000 Hz is 3600 × 8000 × 2 = 57,600,000 bytes, written in 1
        // MiB chunks so the buffer stays fixed.
        for (std::uint64_t left = std::uint64_t{3600} * 8000 * 2; left > 0;) {
            // The last chunk is whatever remains under 1,048,576 bytes.
            const std::size_t n = std::min<std::uint64_t>(left, zeros.size());
            out.write(zeros.data(), static_cast<std::streamsize>(n));
            left -= n;
        }
    }
    // A raw file carries no rate, so --audio-rate supplies it. 8000 Hz suffices for 1200 baud;
    // 9600 baud would need at least 22050.
    const CliRun run = RunProgram(
        folder, "okris-cli", {"--audio", "hour.raw", "--audio-rate", "8000", "--modem", "1200"});
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_NE(run.err.find("hour.raw: 0 frames"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("3600.0 s of audio"), std::string::npos) << run.err;
    // The capture is named after the recording's stem and sits beside it. It exists even with no
    // frames, at size 0.
    EXPECT_EQ(fs::file_size(folder / "hour.kss"), 0u);
}

}  // namespace
}  // namespace okris
