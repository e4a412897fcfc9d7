// Audio written in every format reads back through libsndfile at the rate and length written,
// with the samples (within 16-bit rounding; Vorbis within its coding noise) and clipped, not
// wrapped, beyond full scale.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "audio_files.h"
#include "core/capture_test_support.h"
#include "modulator.h"
#include "test_frames.h"

namespace okris::modulation {
namespace {

// Describes one written file: its format, the extension on its path, its rate and the lowest ratio
// its read-back must beat.
struct FileCase {
    const char* name;
    AudioFormat format;
    const char* extension;
    int sample_rate;
    double min_snr_db;  // of the samples read back against those written
};
class AudioFileTest : public testing::TestWithParam<FileCase> {};

// Holds what libsndfile reports about the file, together with the samples it returned.
struct ReadBack {
    SF_INFO info{};
    std::vector<float> samples;
};

// Opens the file with libsndfile and reads every sample. If the open fails, the samples stay
// empty, which the size assertion then catches.
ReadBack Read(const std::string& path, AudioFormat format, int sample_rate) {
    ReadBack back;
    if (format == AudioFormat::kRawS16le) {  // no header: say what it holds
        back.info.samplerate = sample_rate;
        back.info.channels = 1;
        back.info.format = SF_FORMAT_RAW | SF_FORMAT_PCM_16 | SF_ENDIAN_LITTLE;
    }
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &back.info);
    if (file == nullptr) return back;
    // Asks for 16 more samples than the header's frame count, so a file holding more than it
    // declares comes back longer and fails the length check.
    back.samples.resize(static_cast<std::size_t>(back.info.frames) + 16);
    const sf_count_t got =
        sf_read_float(file, back.samples.data(), static_cast<sf_count_t>(back.samples.size()));
    back.samples.resize(static_cast<std::size_t>(got));
    sf_close(file);
    return back;
}

// Signal to coding noise of `written` as read `back`, in dB.
double SnrDb(const std::vector<float>& back, const std::vector<float>& written) {
    // A short read-back returns -100 dB so the caller's threshold fails, rather than indexing past
    // the end.
    if (back.size() < written.size()) return -100;
    double signal = 0, error = 0;
    for (std::size_t n = 0; n < written.size(); ++n) {
        signal += static_cast<double>(written[n]) * written[n];
        error += std::pow(static_cast<double>(back[n]) - written[n], 2);
    }
    // Identical samples give zero error and an infinite ratio, which passes any threshold.
    return 10 * std::log10(signal / error);
}

TEST_P(AudioFileTest, ReadsBackAtItsRateAndLength) {
    const FileCase& c = GetParam();
    // AFSK audio at the case's rate: 0.1 s of silence, then one frame.
    Modulator modulator({.modem = LineModem::kAfsk1200, .sample_rate = c.sample_rate});
    modulator.AppendSilence(0.1);
    modulator.AppendFrame(test::SeededFrames(1, 270, 2)[0]);
    std::vector<float> samples = modulator.Samples();
    const bool pcm = c.format != AudioFormat::kOggVorbis;
    // Vorbis is lossy and left out. For PCM, 1.5 and -1.5 must read back clipped to about 1.0 and
    // -1.0.
    if (pcm) samples.insert(samples.end(), {1.5f, -1.5f});  // beyond full scale

    const test_support::TempFolder folder;
    const std::string path = folder / (std::string("audio.") + c.extension);
    ASSERT_EQ(WriteAudioFile(path, samples, c.sample_rate, c.format), std::nullopt);
    const ReadBack back = Read(path, c.format, c.sample_rate);
    EXPECT_EQ(back.info.samplerate, c.sample_rate);
    EXPECT_EQ(back.info.channels, 1);
    // The length must match exactly, so a writer that pads or drops samples fails here.
    ASSERT_EQ(back.samples.size(), samples.size());

    // Only the in-range samples count toward the ratio; the two clipped ones are checked on their
    // own below.
    const std::vector<float> in_range(samples.begin(), samples.end() - (pcm ? 2 : 0));
    EXPECT_GT(SnrDb(back.samples, in_range), c.min_snr_db);
    if (pcm) {
        EXPECT_NEAR(back.samples[samples.size() - 2], 1.0f, 1e-3);
        EXPECT_NEAR(back.samples[samples.size() - 1], -1.0f, 1e-3);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Formats, AudioFileTest,
    testing::Values(FileCase{"Wav48k", AudioFormat::kWav, "wav", 48000, 80},
                    FileCase{"Wav44100", AudioFormat::kWav, "wav", 44100, 80},
                    FileCase{"Flac48k", AudioFormat::kFlac, "flac", 48000, 80},
                    FileCase{"Raw22050", AudioFormat::kRawS16le, "raw", 22050, 80},
                    FileCase{"OggVorbis48k", AudioFormat::kOggVorbis, "ogg", 48000, 10},
                    FileCase{"OggVorbis44100", AudioFormat::kOggVorbis, "ogg", 44100, 10}),
    [](const testing::TestParamInfo<FileCase>& info) { return std::string(info.param.name); });

TEST(AudioFiles, VorbisQualityReachesTheEncoder) {
    const test_support::TempFolder folder;
    Modulator modulator({.modem = LineModem::kAfsk1200});
    modulator.AppendFrame(test::SeededFrames(1, 270, 4)[0]);
    const std::vector<float> samples = modulator.Samples();
    const std::string low = folder / "low.ogg", high = folder / "high.ogg";
    // The same audio is written at quality 0.3 and at 0.9. The higher setting must gain over 6 dB
    // of ratio and make a larger file, which shows the value is applied.
    ASSERT_EQ(WriteAudioFile(low, samples, 48000, AudioFormat::kOggVorbis, 0.3), std::nullopt);
    ASSERT_EQ(WriteAudioFile(high, samples, 48000, AudioFormat::kOggVorbis, 0.9), std::nullopt);
    EXPECT_GT(SnrDb(Read(high, AudioFormat::kOggVorbis, 48000).samples, samples),
              SnrDb(Read(low, AudioFormat::kOggVorbis, 48000).samples, samples) + 6);
    EXPECT_GT(std::filesystem::file_size(high), std::filesystem::file_size(low));
}

// Minutes of audio, as a sweep writes them: Vorbis once overflowed the stack on such a write.
TEST(AudioFiles, LongRecordingsWriteWhole) {
    const test_support::TempFolder folder;
    // 120 s at 48 kHz is 5,760,000 samples; 0.157 radians per sample is a tone near 1199 Hz.
    std::vector<float> samples(48000 * 120);
    for (std::size_t n = 0; n < samples.size(); ++n)
        samples[n] = 0.5f * static_cast<float>(std::sin(0.157 * static_cast<double>(n)));
    for (const AudioFormat format : {AudioFormat::kOggVorbis, AudioFormat::kWav}) {
        // Both formats use the same extensionless path, so the format can come only from the
        // argument, never from the name.
        const std::string path = folder / "long";
        ASSERT_EQ(WriteAudioFile(path, samples, 48000, format), std::nullopt);
        EXPECT_EQ(Read(path, format, 48000).samples.size(), samples.size());
    }
}

TEST(AudioFormatNames, NameEachFormat) {
    EXPECT_EQ(ParseAudioFormat("wav"), AudioFormat::kWav);
    EXPECT_EQ(ParseAudioFormat("flac"), AudioFormat::kFlac);
    EXPECT_EQ(ParseAudioFormat("ogg"), AudioFormat::kOggVorbis);
    EXPECT_EQ(ParseAudioFormat("raw"), AudioFormat::kRawS16le);
    // Names outside the four give nullopt, which the command line reports as a bad --format value.
    EXPECT_EQ(ParseAudioFormat("mp3"), std::nullopt);
}

TEST(AudioFiles, AnUnwritablePathIsReported) {
    const std::vector<float> samples(100, 0.0f);
    // A missing folder must be reported both for a format with a header and for headerless raw.
    EXPECT_NE(WriteAudioFile("/nonexistent-folder/a.wav", samples, 48000, AudioFormat::kWav),
              std::nullopt);
    EXPECT_NE(WriteAudioFile("/nonexistent-folder/a.raw", samples, 48000, AudioFormat::kRawS16le),
              std::nullopt);
}

}  // namespace
}  // namespace okris::modulation
