// The level meter: dBFS of tones, noise and silence, advice for quiet, good and clipping audio,
// only the last ~0.5 s counting, and the words a radio user reads.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "generated_audio.h"
#include "signal_monitor/signal_monitor.h"

namespace okris {
namespace {

// Full scale is 32768, and a sine's RMS is its amplitude over √2. An amplitude of 3000 gives 2121,
// about -23.8 dBFS.
double SineRmsDbfs(double amplitude) {
    return 20.0 * std::log10(amplitude / std::sqrt(2.0) / 32768.0);
}

// A sine of `amplitude` (over full scale) cut flat at full scale: the mean square over a quarter
// period, the sine's part up to the cut and the flat part after it.
double ClippedSineRmsDbfs(double amplitude) {
    // a is the amplitude over full scale: 60000 gives about 1.83. cut is the phase where the sine
    // reaches full scale, asin(1/1.83), about 0.578 rad or 33°.
    const double a = amplitude / 32768.0;
    const double cut = std::asin(1.0 / a);
    // Over a quarter period, the sine's square integrates to a²(cut/2 − sin 2cut / 4) up to the
    // cut, and the flat part adds 1 for each radian after it. Dividing by π/2 gives the mean
    // square.
    const double mean_square =
        2.0 / std::numbers::pi *
        (a * a * (cut / 2.0 - std::sin(2.0 * cut) / 4.0) + (std::numbers::pi / 2.0 - cut));
    // This is a power already, so the factor is 10 rather than 20.
    return 10.0 * std::log10(mean_square);
}

// Converts a sample magnitude to dBFS against the 32768 full scale.
double Dbfs(double magnitude) {
    return 20.0 * std::log10(magnitude / 32768.0);
}

// Expected RMS and peak in dBFS, with the clipped fraction bounded by min_clipped and max_clipped.
// The peak is allowed 0.3 dB unless a case widens it.
struct LevelCase {
    const char* name;
    int sample_rate;
    std::vector<std::int16_t> samples;
    LevelAdvice advice;
    double rms_dbfs;
    double peak_dbfs;
    double min_clipped;
    double max_clipped;
    double peak_tolerance = 0.3;
};

class LevelAdviceTest : public testing::TestWithParam<LevelCase> {};

// Feeds all the samples in one call, then takes a single reading.
TEST_P(LevelAdviceTest, ReadsTheLevelAndAdvises) {
    const LevelCase& c = GetParam();
    SignalMonitor monitor(c.sample_rate);
    monitor.Add(c.samples);
    const LevelReading reading = monitor.Level();
    EXPECT_EQ(reading.advice, c.advice);
    EXPECT_NEAR(reading.rms_dbfs, c.rms_dbfs, 0.3);
    EXPECT_NEAR(reading.peak_dbfs, c.peak_dbfs, c.peak_tolerance);
    EXPECT_GE(reading.clipped_fraction, c.min_clipped);
    EXPECT_LE(reading.clipped_fraction, c.max_clipped);
    // The advice text must be empty exactly when the advice is kNone.
    EXPECT_EQ(LevelAdviceText(reading.advice).empty(), c.advice == LevelAdvice::kNone);
}

// With no samples the advice is kNone; all-zero samples give kTooLow, and both read at the floor.
// The 400 and 600 tones read about -41.3 and -37.8 dBFS, one on each side of the -40 dBFS
// threshold.
INSTANTIATE_TEST_SUITE_P(
    Inputs, LevelAdviceTest,
    testing::Values(
        LevelCase{"NoAudio", 48000, {}, LevelAdvice::kNone, kFloorDbfs, kFloorDbfs, 0, 0},
        LevelCase{"Silence", 48000, std::vector<std::int16_t>(48000, 0), LevelAdvice::kTooLow,
                  kFloorDbfs, kFloorDbfs, 0, 0},
        LevelCase{"QuietAfskTone", 48000, test::Tone(48000, 1200, 200, 1.0), LevelAdvice::kTooLow,
                  SineRmsDbfs(200), Dbfs(200), 0, 0},
        LevelCase{"JustTooQuiet", 8000, test::Tone(8000, 2200, 400, 1.0), LevelAdvice::kTooLow,
                  SineRmsDbfs(400), Dbfs(400), 0, 0},
        LevelCase{"JustLoudEnough", 8000, test::Tone(8000, 2200, 600, 1.0), LevelAdvice::kGood,
                  SineRmsDbfs(600), Dbfs(600), 0, 0},
        LevelCase{"GoodAfskTone", 44100, test::Tone(44100, 1200, 3000, 1.0), LevelAdvice::kGood,
                  SineRmsDbfs(3000), Dbfs(3000), 0, 0},
        // The largest of n Gaussian samples lies near sqrt(2 ln n) standard deviations.
        LevelCase{"GoodNoiseAt192k", 192000, test::Noise(192000, 3000, 1.0), LevelAdvice::kGood,
                  Dbfs(3000), Dbfs(3000 * std::sqrt(2.0 * std::log(192000.0))), 0, 0, 1.5},
        LevelCase{"LoudToneJustUnderFullScale", 48000, test::Tone(48000, 1200, 32000, 1.0),
                  LevelAdvice::kGood, SineRmsDbfs(32000), Dbfs(32000), 0, 0},
        LevelCase{"ClippedTone", 48000, test::Tone(48000, 1200, 60000, 1.0), LevelAdvice::kClipping,
                  ClippedSineRmsDbfs(60000), 0.0,
                  // |sin| over 32400 / 60000 = 0.54: 32.7 to 147.3 degrees, 64 % of the time;
                  // at 40 samples a period 26 of them (36 to 144 degrees and below).
                  0.64, 0.66},
        // Noise-like 9600 audio at -9 dBFS RMS: its peaks reach full scale often enough.
        LevelCase{"ClippedNoise", 48000, test::Noise(48000, 11600, 1.0), LevelAdvice::kClipping,
                  Dbfs(11600), 0.0,
                  // Beyond 2.79 standard deviations: 0.52 % of a Gaussian.
                  0.0045, 0.006}),
    [](const testing::TestParamInfo<LevelCase>& info) { return std::string(info.param.name); });

// The recent part is 0.6 s, longer than the window, so a correct meter sees only that part.
struct WindowCase {
    const char* name;
    std::vector<std::int16_t> earlier;  // more than 0.55 s before the reading
    std::vector<std::int16_t> recent;   // 0.6 s
    LevelAdvice advice;
};

class LevelWindowTest : public testing::TestWithParam<WindowCase> {};

// The samples are added in two calls, so the window must span calls. 28800 zeros are 0.6 s at
// 48000 samples a second.
TEST_P(LevelWindowTest, OnlyTheLastHalfSecondCounts) {
    const WindowCase& c = GetParam();
    SignalMonitor monitor(48000);
    monitor.Add(c.earlier);
    monitor.Add(c.recent);
    EXPECT_EQ(monitor.Level().advice, c.advice);
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, LevelWindowTest,
    testing::Values(WindowCase{"ClippingThenGood", test::Tone(48000, 1200, 60000, 2.0),
                               test::Tone(48000, 1200, 3000, 0.6), LevelAdvice::kGood},
                    WindowCase{"GoodThenSilence", test::Tone(48000, 1200, 3000, 2.0),
                               std::vector<std::int16_t>(28800, 0), LevelAdvice::kTooLow},
                    WindowCase{"SilenceThenClipping", std::vector<std::int16_t>(96000, 0),
                               test::Tone(48000, 2200, 60000, 0.6), LevelAdvice::kClipping}),
    [](const testing::TestParamInfo<WindowCase>& info) { return std::string(info.param.name); });

// The cases expect the RMS rounded half away from zero, so -0.2 shows as "0" and -23.5 as "-24". A
// clipped fraction is shown as a percent with one decimal: 0.0254 becomes 2.5 %. Floor readings
// are shown as words.
struct TextCase {
    const char* name;
    LevelReading reading;
    const char* text;
};

class LevelTextTest : public testing::TestWithParam<TextCase> {};

// The whole text must match exactly, not just contain the expected words.
TEST_P(LevelTextTest, SaysLevelAndAdvice) {
    EXPECT_EQ(LevelText(GetParam().reading), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Readings, LevelTextTest,
    testing::Values(
        TextCase{"NoAudio", {kFloorDbfs, kFloorDbfs, 0, LevelAdvice::kNone}, "no audio"},
        TextCase{"Good", {-23.4, -12.0, 0, LevelAdvice::kGood}, "-23 dBFS (good)"},
        TextCase{"RoundsHalfAway", {-23.5, -12.0, 0, LevelAdvice::kGood}, "-24 dBFS (good)"},
        TextCase{"NearZero", {-0.2, 0.0, 0.0, LevelAdvice::kGood}, "0 dBFS (good)"},
        TextCase{"TooLow", {-52.0, -45.0, 0, LevelAdvice::kTooLow}, "-52 dBFS (too low)"},
        TextCase{"Silence", {kFloorDbfs, kFloorDbfs, 0, LevelAdvice::kTooLow}, "silence (too low)"},
        TextCase{"Clipping",
                 {-2.6, 0.0, 0.0254, LevelAdvice::kClipping},
                 "-3 dBFS, 2.5 % clipped (clipping)"},
        TextCase{"FewClippedLeftOut", {-12.0, 0.0, 0.0004, LevelAdvice::kGood}, "-12 dBFS (good)"}),
    [](const testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

// An empty words string means the advice text must be empty; otherwise the text must contain
// words.
struct AdviceCase {
    LevelAdvice advice;
    const char* words;  // what the radio user is told to do
};

class AdviceTextTest : public testing::TestWithParam<AdviceCase> {};

TEST_P(AdviceTextTest, NamesTheAction) {
    const std::string text = LevelAdviceText(GetParam().advice);
    // Only the first character is checked, which tells an empty string apart.
    if (*GetParam().words == '\0') {
        EXPECT_TRUE(text.empty()) << text;
    } else {
        EXPECT_NE(text.find(GetParam().words), std::string::npos) << text;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Advice, AdviceTextTest,
    testing::Values(AdviceCase{LevelAdvice::kNone, ""}, AdviceCase{LevelAdvice::kGood, "good"},
                    AdviceCase{LevelAdvice::kTooLow, "raise the receiver's"},
                    AdviceCase{LevelAdvice::kClipping, "lower the receiver's"}));

// A pair of inputs to AdviseLevel and the advice it must return.
struct ThresholdCase {
    double rms_dbfs;
    double clipped_fraction;
    LevelAdvice advice;
};

class AdviseLevelTest : public testing::TestWithParam<ThresholdCase> {};

TEST_P(AdviseLevelTest, ThresholdsAsDocumented) {
    EXPECT_EQ(AdviseLevel(GetParam().rms_dbfs, GetParam().clipped_fraction), GetParam().advice);
}

// Below -40 dBFS is too low, and -40 itself is good. A clipped fraction of 0.001 (0.1 %) or more
// means clipping, while 0.00099 does not.
INSTANTIATE_TEST_SUITE_P(
    Thresholds, AdviseLevelTest,
    testing::Values(ThresholdCase{-40.01, 0, LevelAdvice::kTooLow},
                    ThresholdCase{-40.0, 0, LevelAdvice::kGood},
                    ThresholdCase{-3.0, 0.00099, LevelAdvice::kGood},
                    ThresholdCase{-3.0, 0.001, LevelAdvice::kClipping},
                    // Clipping wins: audio both clipped and mostly quiet needs lowering first.
                    ThresholdCase{-45.0, 0.01, LevelAdvice::kClipping},
                    ThresholdCase{kFloorDbfs, 0, LevelAdvice::kTooLow}));

}  // namespace
}  // namespace okris
