// The monitor as the window uses it: audio in blocks of any size gives the same picture, a clear
// starts over, a rate outside the audio range is taken as the nearest, and each modem's marks.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "generated_audio.h"
#include "signal_monitor/signal_monitor.h"

namespace okris {
namespace {

// The audio is 1.3 s of a 1200 Hz tone, 0.9 s of noise, and 0.7 s of 2200 Hz at amplitude 50000.
// That amplitude is beyond the 32767 an int16 holds, and the test below expects kClipping for this
// audio.
std::vector<std::int16_t> MixedAudio(int sample_rate) {
    auto samples = test::Tone(sample_rate, 1200, 3000, 1.3);
    test::Append(samples, test::Noise(sample_rate, 2000, 0.9));
    test::Append(samples, test::Tone(sample_rate, 2200, 50000, 0.7));
    return samples;
}

// Copies each row into a vector so that two waterfalls can be compared with ==.
std::vector<std::vector<float>> AllRows(const Waterfall& waterfall) {
    std::vector<std::vector<float>> rows;
    for (int i = 0; i < waterfall.Rows(); ++i) {
        rows.emplace_back(waterfall.Row(i).begin(), waterfall.Row(i).end());
    }
    return rows;
}

struct BlockCase {
    const char* name;
    int sample_rate;
    std::vector<std::size_t> block_sizes;  // repeated until the audio ends; empty: random sizes
};

class BlockSizeTest : public testing::TestWithParam<BlockCase> {};

// The same audio goes in whole and in blocks. Row counts, rows, sample counts and level readings
// must match exactly, so a row that spans block boundaries has to come out the same as in one
// call.
TEST_P(BlockSizeTest, BlocksOfAnySizeGiveTheSamePicture) {
    const BlockCase& c = GetParam();
    const auto samples = MixedAudio(c.sample_rate);
    SignalMonitor whole(c.sample_rate);
    whole.Add(samples);

    SignalMonitor pieces(c.sample_rate);
    // The fixed seed makes the random sizes repeat on every run. Sizes from 0 to 5000 include
    // empty blocks.
    std::mt19937 random(3);
    std::uniform_int_distribution<std::size_t> random_size(0, 5000);
    std::size_t next = 0;
    std::size_t block = 0;
    while (next < samples.size()) {
        // Listed sizes repeat in turn. For example, {7, 1, 333, 1103} cycles until the audio ends.
        const std::size_t size = c.block_sizes.empty()
                                     ? random_size(random)
                                     : c.block_sizes[block++ % c.block_sizes.size()];
        // The last block takes only what is left of the audio.
        const std::size_t take = std::min(size, samples.size() - next);
        pieces.Add(std::span<const std::int16_t>(samples).subspan(next, take));
        next += take;
    }

    EXPECT_EQ(pieces.RowsAdded(), whole.RowsAdded());
    EXPECT_EQ(pieces.SamplesAdded(), static_cast<std::int64_t>(samples.size()));
    EXPECT_EQ(AllRows(pieces.WaterfallRows()), AllRows(whole.WaterfallRows()));
    const LevelReading a = pieces.Level();
    const LevelReading b = whole.Level();
    EXPECT_EQ(a.advice, b.advice);
    EXPECT_DOUBLE_EQ(a.rms_dbfs, b.rms_dbfs);
    EXPECT_DOUBLE_EQ(a.peak_dbfs, b.peak_dbfs);
    EXPECT_DOUBLE_EQ(a.clipped_fraction, b.clipped_fraction);
    EXPECT_EQ(a.advice, LevelAdvice::kClipping);
}

// At 192000, a 0.1 s row is 19200 samples, so each large block carries three rows plus 17 samples.
INSTANTIATE_TEST_SUITE_P(Blocks, BlockSizeTest,
                         testing::Values(BlockCase{"OneSampleAt8k", 8000, {1}},
                                         BlockCase{"OddSizesAt11k", 11025, {7, 1, 333, 1103}},
                                         BlockCase{"DatagramsAt48k", 48000, {1024}},
                                         BlockCase{"EmptyBlocksBetween", 48000, {0, 511, 0, 4801}},
                                         BlockCase{"RandomAt44k", 44100, {}},
                                         BlockCase{"LargeAt192k", 192000, {19200 * 3 + 17}}),
                         [](const testing::TestParamInfo<BlockCase>& info) {
                             return std::string(info.param.name);
                         });

// Two seconds at 48000 make 20 rows. Clear empties the level, rows and sample count, but RowsAdded
// keeps counting.
TEST(SignalMonitorClear, StartsOverButRowsAddedCountsOn) {
    SignalMonitor monitor(48000);
    monitor.Add(test::Tone(48000, 1200, 3000, 2.0));
    ASSERT_EQ(monitor.RowsAdded(), 20);
    monitor.Clear();
    EXPECT_EQ(monitor.Level().advice, LevelAdvice::kNone);
    EXPECT_EQ(monitor.WaterfallRows().Rows(), 0);
    EXPECT_EQ(monitor.SamplesAdded(), 0);
    EXPECT_EQ(monitor.RowsAdded(), 20);
    // A partial row before the clear does not shorten the first row after it.
    monitor.Add(test::Tone(48000, 1200, 3000, 0.05));
    // The 0.05 s already added is half a row (2400 samples), and Clear drops it. The next 0.09 s
    // (4320 samples) therefore does not finish a row; kept together with the dropped half, they
    // would have.
    monitor.Clear();
    monitor.Add(test::Tone(48000, 1200, 3000, 0.09));
    EXPECT_EQ(monitor.RowsAdded(), 20);
    monitor.Add(test::Tone(48000, 1200, 3000, 0.01));
    // Adding 0.01 s (480 samples) completes 4800 samples, one row, so the count reaches 21.
    EXPECT_EQ(monitor.RowsAdded(), 21);
    EXPECT_EQ(monitor.WaterfallRows().Rows(), 1);
    EXPECT_EQ(monitor.Level().advice, LevelAdvice::kGood);
}

struct RateCase {
    int asked;
    int used;
};

class SampleRateTest : public testing::TestWithParam<RateCase> {};

// The rate is clamped to 8000–192000. A tone of 0.5 s at the rate in use then gives 5 rows.
TEST_P(SampleRateTest, RatesOutsideTheAudioRangeTakeTheNearest) {
    SignalMonitor monitor(GetParam().asked);
    EXPECT_EQ(monitor.SampleRate(), GetParam().used);
    monitor.Add(test::Tone(GetParam().used, 1000, 3000, 0.5));
    EXPECT_EQ(monitor.RowsAdded(), 5);
}

INSTANTIATE_TEST_SUITE_P(Rates, SampleRateTest,
                         testing::Values(RateCase{0, 8000}, RateCase{-5, 8000},
                                         RateCase{7999, 8000}, RateCase{8000, 8000},
                                         RateCase{192000, 192000}, RateCase{400000, 192000}));

struct MarksCase {
    const char* name;
    audio::Modem modem;
    std::vector<FrequencyMark> marks;
};

class ModemMarksTest : public testing::TestWithParam<MarksCase> {};

TEST_P(ModemMarksTest, MarksTheModemsTonesOrBand) {
    EXPECT_EQ(ModemFrequencyMarks(GetParam().modem), GetParam().marks);
}

// A band runs from 0 to 6000 Hz, while a tone has equal low and high frequencies.
const FrequencyMark kBand9600{0.0, 6000.0, "9600 baud"};
const FrequencyMark kTone1200{1200.0, 1200.0, "1200 Hz"};
const FrequencyMark kTone2200{2200.0, 2200.0, "2200 Hz"};

INSTANTIATE_TEST_SUITE_P(
    Modems, ModemMarksTest,
    testing::Values(MarksCase{"G3ruh", audio::Modem::kG3ruh9600, {kBand9600}},
                    MarksCase{"Afsk", audio::Modem::kAfsk1200, {kTone1200, kTone2200}},
                    MarksCase{"Auto", audio::Modem::kAuto, {kBand9600, kTone1200, kTone2200}}),
    [](const testing::TestParamInfo<MarksCase>& info) { return std::string(info.param.name); });

// This ties IsTone to the labels: true for the two tones, false for the 9600 band.
TEST(ModemMarks, TonesAreLinesTheBandIsNot) {
    for (const FrequencyMark& mark : ModemFrequencyMarks(audio::Modem::kAuto)) {
        EXPECT_EQ(mark.IsTone(), mark.label != "9600 baud") << mark.label;
    }
}

}  // namespace
}  // namespace okris
