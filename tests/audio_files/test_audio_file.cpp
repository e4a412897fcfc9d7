// The reader under the demodulator: formats, rates, channels, non-finite samples, raw S16LE and
// files that are not what they claim.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "audio/audio_file.h"
#include "audio/demodulator.h"
#include "core/capture_test_support.h"
#include "sound_files.h"

namespace okris::audio {
namespace {

using test_support::TempFolder;
using test_support::ToneFrames;
using test_support::WavHeader;
using test_support::WriteFile;
using test_support::WriteSoundFile;

struct Everything {
    std::vector<float> samples;
    std::string error;
};

// Gathers a file's first-channel samples block by block, stopping at the first empty block;
// Error() is read only after the loop, so the result carries whatever the reader reported over the
// whole read.
Everything ReadAll(AudioFile& file) {
    Everything all;
    for (auto block = file.ReadBlock(); !block.empty(); block = file.ReadBlock())
        all.samples.insert(all.samples.end(), block.begin(), block.end());
    all.error = file.Error();
    return all;
}

// One format to round-trip: a sound-file format code, its rate and channel count, and the largest
// sample error allowed against the mono tone.
struct FormatCase {
    const char* name;
    int format;
    int sample_rate;
    int channels;
    float tolerance;  // lossy formats give the tone back only roughly
};

class AudioFormatTest : public testing::TestWithParam<FormatCase> {};

// Writes a tone in the given format and reads it back, comparing the first channel with
// ToneFrames(samples, 1); this relies on each frame of the multichannel tone starting with the
// mono tone's sample.
TEST_P(AudioFormatTest, GivesTheFirstChannelAtItsRate) {
    const FormatCase& c = GetParam();
    TempFolder folder;
    const std::string path = folder / "recording";
    // Longer than one block, and not a multiple of it.
    const std::size_t samples = kAudioBlockFrames * 2 + 123;
    ASSERT_TRUE(
        WriteSoundFile(path, c.format, c.sample_rate, c.channels, ToneFrames(samples, c.channels)));
    std::string error;
    // No raw rate is given, so the format and rate come from the file's own header.
    const auto file = AudioFile::Open(path, std::nullopt, error);
    ASSERT_TRUE(file) << error;
    EXPECT_EQ(file->SampleRate(), c.sample_rate);
    EXPECT_EQ(file->Channels(), c.channels);
    const Everything all = ReadAll(*file);
    EXPECT_EQ(all.error, "");
    // The count is in frames rather than frames times channels: for the eight-channel FLAC only
    // one sample per frame comes back.
    ASSERT_EQ(all.samples.size(), samples);
    EXPECT_EQ(file->SamplesRead(), static_cast<std::int64_t>(samples));
    const std::vector<float> tone = ToneFrames(samples, 1);
    double worst = 0;
    // Vorbis needs a few hundred samples to settle at the start.
    for (std::size_t k = 1024; k < samples; ++k)
        worst = std::max(worst, std::fabs(double{all.samples[k]} - tone[k]));
    // A tolerance of zero makes the float WAV case an exact match; only Vorbis is allowed a loose
    // one.
    EXPECT_LE(worst, c.tolerance);
    EXPECT_EQ(file->NonFiniteSamples(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, AudioFormatTest,
    testing::Values(
        FormatCase{"Wav16Mono48k", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 48000, 1, 1e-4F},
        FormatCase{"WavFloatStereo22k", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 22050, 2, 0},
        FormatCase{"Flac24EightChannels8k", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 8000, 8, 1e-6F},
        FormatCase{"OggVorbis44k", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 44100, 1, 0.2F},
        FormatCase{"Wav16Mono192k", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 192000, 1, 1e-4F}),
    [](const auto& info) { return std::string(info.param.name); });

// Frames are interleaved as first, second channel: (0.25, nan), (nan, nan), (-inf, inf), (0.5, 0),
// (inf, 1).
TEST(AudioFileTest, NonFiniteSamplesAreZeroAndCounted) {
    TempFolder folder;
    const std::string path = folder / "nan.wav";
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Second channel non-finite throughout: only the first counts.
    const std::vector<float> frames = {0.25F, nan, nan, nan, -inf, inf, 0.5F, 0, inf, 1};
    ASSERT_TRUE(WriteSoundFile(path, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 8000, 2, frames));
    std::string error;
    const auto file = AudioFile::Open(path, std::nullopt, error);
    ASSERT_TRUE(file) << error;
    const Everything all = ReadAll(*file);
    // The first channel is 0.25, nan, -inf, 0.5, inf; each non-finite value becomes 0, which gives
    // three to count, while the second channel's values are neither returned nor counted.
    EXPECT_EQ(all.samples, (std::vector<float>{0.25F, 0, 0, 0.5F, 0}));
    EXPECT_EQ(file->NonFiniteSamples(), 3);
}

TEST(AudioFileTest, FloatPastFullScaleIsClipped) {
    TempFolder folder;
    const std::string path = folder / "loud.wav";
    // Float samples beyond full scale in both directions, plus one in range that must pass through
    // unchanged.
    ASSERT_TRUE(WriteSoundFile(path, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 8000, 1, {3, -1e30F, 0.5F}));
    std::string error;
    const auto file = AudioFile::Open(path, std::nullopt, error);
    ASSERT_TRUE(file) << error;
    // 3 clips to 1 and -1e30 clips to -1, so the result stays within [-1, 1].
    EXPECT_EQ(ReadAll(*file).samples, (std::vector<float>{1, -1, 0.5F}));
}

TEST(AudioFileTest, RawS16leAtTheNamedRateWhateverTheBytesLookLike) {
    TempFolder folder;
    const std::string path = folder / "raw.wav";
    // "RIFF" as samples: raw means raw even where a header seems to be.
    const std::string bytes = std::string("RIFF") + std::string("\x00\x40\x00\xC0\xFF\x7F", 6);
    WriteFile(path, bytes);
    std::string error;
    // Passing a rate selects raw S16LE mono; 9600 * 5 is 48000, which SampleRate must report back.
    const auto file = AudioFile::Open(path, 9600 * 5, error);
    ASSERT_TRUE(file) << error;
    EXPECT_EQ(file->SampleRate(), 48000);
    EXPECT_EQ(file->Channels(), 1);
    const Everything all = ReadAll(*file);
    ASSERT_EQ(all.samples.size(), 5u);
    EXPECT_FLOAT_EQ(all.samples[0], 0x4952 / 32768.0F);  // "RI" little-endian
    EXPECT_FLOAT_EQ(all.samples[2], 0.5F);
    EXPECT_FLOAT_EQ(all.samples[3], -0.5F);
    // Each sample is divided by 32768, so the largest positive value reads just under 1.
    EXPECT_FLOAT_EQ(all.samples[4], 32767 / 32768.0F);
}

TEST(AudioFileTest, BytesInMemoryReadAsTheFile) {
    TempFolder folder;
    const std::string path = folder / "tone.flac";
    ASSERT_TRUE(
        WriteSoundFile(path, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 11025, 1, ToneFrames(5000, 1)));
    const std::string bytes = test_support::ReadFile(path);
    // bytes lives until the end of the test, so the view stays valid for as long as from_memory
    // reads from it.
    const std::span<const std::uint8_t> view(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                             bytes.size());
    std::string error;
    const auto from_memory = AudioFile::OpenBytes(view, std::nullopt, error);
    ASSERT_TRUE(from_memory) << error;
    const auto from_file = AudioFile::Open(path, std::nullopt, error);
    ASSERT_TRUE(from_file) << error;
    // Both readers must give identical samples, which shows that OpenBytes and Open share one
    // decoding path.
    EXPECT_EQ(ReadAll(*from_memory).samples, ReadAll(*from_file).samples);
    EXPECT_EQ(from_memory->SampleRate(), 11025);
}

// One malformed input and the outcome expected from it.
struct BadFileCase {
    const char* name;
    std::string bytes;
    // Opened (a header libsndfile takes) or refused; when opened, the samples really there.
    bool opens;
    std::size_t samples;
};

class BadAudioFileTest : public testing::TestWithParam<BadFileCase> {};

// A refusal must come with a non-empty reason; a file that opens must yield exactly the samples
// present and no more.
TEST_P(BadAudioFileTest, RefusedWithAReasonOrReadForWhatIsThere) {
    TempFolder folder;
    const std::string path = folder / "bad.wav";
    WriteFile(path, GetParam().bytes);
    std::string error;
    const auto file = AudioFile::Open(path, std::nullopt, error);
    ASSERT_EQ(file != nullptr, GetParam().opens) << error;
    if (!file) {
        EXPECT_FALSE(error.empty());
        return;
    }
    EXPECT_EQ(ReadAll(*file).samples.size(), GetParam().samples);
    // libsndfile trims a WAV's claim to the bytes there.
    EXPECT_EQ(file->SamplesPromised(), file->SamplesRead());
}

// DataCutShort claims 400 data bytes but holds 100, giving 50 two-byte samples;
// BillionFramesClaimed holds 8 bytes, giving 4 samples.
INSTANTIATE_TEST_SUITE_P(
    Headers, BadAudioFileTest,
    testing::Values(BadFileCase{"ZeroLength", "", false, 0},
                    BadFileCase{"TextNamedWav", "this is not a recording\n", false, 0},
                    BadFileCase{"TruncatedHeader", WavHeader(48000, 1000).substr(0, 22), false, 0},
                    // A billion frames claimed, four there.
                    BadFileCase{"BillionFramesClaimed",
                                WavHeader(48000, 2000000000) + std::string(8, '\x01'), true, 4},
                    BadFileCase{"DataCutShort", WavHeader(8000, 400) + std::string(100, '\0'), true,
                                50}),
    [](const auto& info) { return std::string(info.param.name); });

// A FLAC stream says how many samples it holds: a file cut off is told, and read as far as it goes.
TEST(AudioFileTest, FlacCutOffFallsShortOfItsPromise) {
    TempFolder folder;
    const std::string whole = folder / "whole.flac";
    ASSERT_TRUE(
        WriteSoundFile(whole, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 8000, 1, ToneFrames(80000, 1)));
    const std::string bytes = test_support::ReadFile(whole);
    // Keeping only the first half of the bytes keeps the stream header that states 80000 samples
    // and loses the later audio.
    WriteFile(folder / "cut.flac", bytes.substr(0, bytes.size() / 2));
    std::string error;
    const auto file = AudioFile::Open(folder / "cut.flac", std::nullopt, error);
    ASSERT_TRUE(file) << error;
    const Everything all = ReadAll(*file);
    // The promise still comes from the header, while the samples actually read fall strictly
    // between 10000 and 80000.
    EXPECT_EQ(file->SamplesPromised(), 80000);
    EXPECT_GT(all.samples.size(), 10000u);
    EXPECT_LT(all.samples.size(), 80000u);
}

// A header rate, the modem to judge it for, and whether that modem can use it.
struct RateCase {
    const char* name;
    std::uint32_t rate;
    Modem modem;
    bool usable;
};

class SampleRateTest : public testing::TestWithParam<RateCase> {};

// The rate comes from the header as it is; whether it can be decoded is the modem's to say.
TEST_P(SampleRateTest, HeaderRateReadAndJudged) {
    const RateCase& c = GetParam();
    TempFolder folder;
    const std::string path = folder / "rate.wav";
    // A WAV header with the case's rate followed by eight bytes of zero data.
    WriteFile(path, WavHeader(c.rate, 8) + std::string(8, '\0'));
    std::string error;
    const auto file = AudioFile::Open(path, std::nullopt, error);
    // A rate refused while opening is acceptable only for a case that is marked unusable anyway.
    if (!file) {
        // libsndfile may refuse an absurd rate itself: then with a reason.
        EXPECT_FALSE(c.usable);
        EXPECT_FALSE(error.empty());
        return;
    }
    EXPECT_EQ(file->SampleRate(), static_cast<int>(c.rate));
    // SampleRateProblem returns nothing when the rate suits the modem; that emptiness must match
    // usable.
    EXPECT_EQ(!SampleRateProblem(c.modem, file->SampleRate()).has_value(), c.usable);
}

// Bounds tested from both sides: 8000 Hz lowest overall, 22050 Hz needed for G3RUH 9600, and
// 192000 Hz highest.
INSTANTIATE_TEST_SUITE_P(Rates, SampleRateTest,
                         testing::Values(RateCase{"OneHertz", 1, Modem::kAuto, false},
                                         RateCase{"BelowLowest", 7999, Modem::kAfsk1200, false},
                                         RateCase{"Lowest", 8000, Modem::kAfsk1200, true},
                                         RateCase{"LowestAuto", 8000, Modem::kAuto, true},
                                         RateCase{"TooLowFor9600", 22049, Modem::kG3ruh9600, false},
                                         RateCase{"EnoughFor9600", 22050, Modem::kG3ruh9600, true},
                                         RateCase{"Highest", 192000, Modem::kAuto, true},
                                         RateCase{"AboveHighest", 192001, Modem::kAuto, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AudioFileTest, AnHourOfSilenceStreamsInBlocks) {
    TempFolder folder;
    const std::string path = folder / "silence.wav";
    // 3600 * 8000 = 28,800,000 samples, or 57,600,000 bytes, which still fits a uint32 when
    // doubled in the header call.
    const std::uint32_t samples = 3600 * 8000;
    {
        // The stream is closed at the end of this scope, so every byte is on disk before the file
        // is opened for reading.
        std::ofstream out(path, std::ios::binary);
        const std::string header = WavHeader(8000, samples * 2);
        out.write(header.data(), static_cast<std::streamsize>(header.size()));
        // Writing from one 1 MiB buffer, about 55 writes with a short last one, avoids holding the
        // whole 57.6 MB in memory.
        const std::vector<char> zeros(1 << 20, 0);
        for (std::uint64_t left = std::uint64_t{samples} * 2; left > 0;) {
            const std::size_t n = std::min<std::uint64_t>(left, zeros.size());
            out.write(zeros.data(), static_cast<std::streamsize>(n));
            left -= n;
        }
    }
    std::string error;
    const auto file = AudioFile::Open(path, std::nullopt, error);
    ASSERT_TRUE(file) << error;
    // Blocks are handled one at a time and never gathered, checking that the reader streams the
    // file rather than loading it whole.
    std::size_t largest_block = 0;
    std::int64_t total = 0;
    for (auto block = file->ReadBlock(); !block.empty(); block = file->ReadBlock()) {
        largest_block = std::max(largest_block, block.size());
        total += static_cast<std::int64_t>(block.size());
    }
    EXPECT_EQ(total, samples);
    // The largest block equals kAudioBlockFrames exactly: blocks reach the full size and never
    // exceed it.
    EXPECT_EQ(largest_block, kAudioBlockFrames);
}

}  // namespace
}  // namespace okris::audio
