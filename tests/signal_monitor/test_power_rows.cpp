// The waterfall's rows: a tone in the bin of its frequency at every rate, the bins' layout, one row
// per tenth of a second, at most the seconds kept, oldest first.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "generated_audio.h"
#include "signal_monitor/signal_monitor.h"

namespace okris {
namespace {

using test::Tone;

// Returns the index of the first largest value, because max_element picks the earliest of equal
// maxima, so on a tie the lower bin wins. An empty row gives 0.
int LoudestBin(std::span<const float> row) {
    return static_cast<int>(std::max_element(row.begin(), row.end()) - row.begin());
}

// The name becomes the test's suffix through the lambda at the instantiation, so it must stay a
// valid gtest name made of letters and digits.
struct ToneCase {
    const char* name;
    int sample_rate;
    double hz;
};

class ToneBinTest : public testing::TestWithParam<ToneCase> {};

// One second of tone must give ten rows of 0.1 s, each loudest at the tone's bin. The check rounds
// hz / BinHz. For example, if bins were 40 Hz apart, 1200 Hz would land in bin 30 and 2200 Hz in
// bin 55.
TEST_P(ToneBinTest, ToneLandsInItsBinAtItsLevel) {
    const ToneCase& c = GetParam();
    SignalMonitor monitor(c.sample_rate);
    // The level is read relative to full scale: 16384 out of 32768 is 20·log10(0.5), about -6.02
    // dB.
    const double amplitude = 16384.0;  // half of full scale: -6 dB
    monitor.Add(Tone(c.sample_rate, c.hz, amplitude, 1.0));
    const Waterfall& rows = monitor.WaterfallRows();
    // ASSERT rather than EXPECT, because the loop below indexes Row(i) up to Rows() and checks
    // each row's length against Bins().
    ASSERT_EQ(rows.Rows(), 10);
    const int expected_bin = static_cast<int>(std::lround(c.hz / rows.BinHz()));
    // A bin 1000 Hz above the tone checks that the window's leakage stays more than 60 dB down.
    const int far_bin = static_cast<int>(std::lround((c.hz + 1000.0) / rows.BinHz()));
    for (int i = 0; i < rows.Rows(); ++i) {
        const auto row = rows.Row(i);
        ASSERT_EQ(row.size(), static_cast<std::size_t>(rows.Bins()));
        // In the level check that follows, -6.75 ± 0.8 covers -5.95 to -7.55. That spans a tone
        // right on a bin (about -6) down to one halfway between bins (about -7.5).
        EXPECT_EQ(LoudestBin(row), expected_bin) << "row " << i;
        // A Hann window loses at most 1.5 dB between two bins.
        EXPECT_NEAR(row[static_cast<std::size_t>(expected_bin)], -6.0 - 0.75, 0.8) << "row " << i;
        // The far bin is skipped when it lies past the top bin. For example, 3700 Hz at 8000 looks
        // at 4700 Hz, above a top of at most 4000 Hz. Likewise 11500 Hz at 48000 looks at 12500
        // Hz, above the 12000 Hz cap.
        if (far_bin < rows.Bins()) {
            EXPECT_LT(row[static_cast<std::size_t>(far_bin)], -60.0) << "row " << i;
        }
    }
}

// The tones run from common modem tones up to near each rate's top bin: 3700 Hz at 8000, 10000 Hz
// at 22050, and 11500 or 11800 Hz where the display stops at 12000 Hz.
INSTANTIATE_TEST_SUITE_P(
    Rates, ToneBinTest,
    testing::Values(
        ToneCase{"Afsk1200At8k", 8000, 1200.0}, ToneCase{"Afsk2200At8k", 8000, 2200.0},
        ToneCase{"Near4kAt8k", 8000, 3700.0}, ToneCase{"Afsk1200At22k", 22050, 1200.0},
        ToneCase{"Top10kAt22k", 22050, 10000.0}, ToneCase{"Afsk1200At44k", 44100, 1200.0},
        ToneCase{"Afsk1200At48k", 48000, 1200.0}, ToneCase{"Afsk2200At48k", 48000, 2200.0},
        ToneCase{"G3ruh4800At48k", 48000, 4800.0}, ToneCase{"Near12kAt48k", 48000, 11500.0},
        ToneCase{"Afsk2200At96k", 96000, 2200.0}, ToneCase{"Afsk1200At192k", 192000, 1200.0},
        ToneCase{"Afsk2200At192k", 192000, 2200.0}, ToneCase{"Near12kAt192k", 192000, 11800.0}),
    [](const testing::TestParamInfo<ToneCase>& info) { return std::string(info.param.name); });

// The cases give half the sample rate as the top, capped at 12000 Hz from 44100 upward.
struct LayoutCase {
    int sample_rate;
    double top_hz;  // the highest frequency shown
};

class BinLayoutTest : public testing::TestWithParam<LayoutCase> {};

// Bins start at 0 Hz, are evenly spaced 20 to 48 Hz apart, and the last one lies within one bin of
// top_hz. A fresh monitor has no rows yet, and by default it keeps 300 rows of 0.1 s each.
TEST_P(BinLayoutTest, BinsSpanZeroToTopInNarrowBins) {
    const LayoutCase& c = GetParam();
    const SignalMonitor monitor(c.sample_rate);
    const Waterfall& rows = monitor.WaterfallRows();
    EXPECT_LE(rows.BinHz(), 48.0);
    EXPECT_GE(rows.BinHz(), 20.0);
    // This check and the next together pin TopHz into the interval (top_hz - BinHz, top_hz].
    EXPECT_LE(rows.TopHz(), c.top_hz);
    EXPECT_GT(rows.TopHz() + rows.BinHz(), c.top_hz);
    // Bin 0 sits at 0 Hz, so the top bin is (Bins - 1) bins up.
    EXPECT_DOUBLE_EQ(rows.TopHz(), (rows.Bins() - 1) * rows.BinHz());
    EXPECT_GE(rows.Bins(), 128);
    EXPECT_LE(rows.Bins(), 513);
    EXPECT_DOUBLE_EQ(rows.RowSeconds(), 0.1);
    EXPECT_EQ(rows.MaxRows(), 300);
    EXPECT_EQ(rows.Rows(), 0);
}

INSTANTIATE_TEST_SUITE_P(Rates, BinLayoutTest,
                         testing::Values(LayoutCase{8000, 4000.0}, LayoutCase{11025, 5512.5},
                                         LayoutCase{22050, 11025.0}, LayoutCase{44100, 12000.0},
                                         LayoutCase{48000, 12000.0}, LayoutCase{96000, 12000.0},
                                         LayoutCase{192000, 12000.0}));

// rows_kept is what the waterfall still holds, capped at seconds_kept × 10. rows_added counts
// every row ever made, including rows dropped from the waterfall.
struct DurationCase {
    int sample_rate;
    int seconds_kept;
    double seconds_added;
    int rows_kept;
    int rows_added;
};

class RowCountTest : public testing::TestWithParam<DurationCase> {};

TEST_P(RowCountTest, TenRowsASecondUpToTheSecondsKept) {
    const DurationCase& c = GetParam();
    // The second constructor argument sets how many seconds of rows the waterfall keeps.
    SignalMonitor monitor(c.sample_rate, c.seconds_kept);
    monitor.Add(test::Noise(c.sample_rate, 1000.0, c.seconds_added));
    EXPECT_EQ(monitor.WaterfallRows().Rows(), c.rows_kept);
    EXPECT_EQ(monitor.RowsAdded(), c.rows_added);
    // Ten rows per second kept: for example, 30 seconds gives 300 rows.
    EXPECT_EQ(monitor.WaterfallRows().MaxRows(), c.seconds_kept * 10);
}

// Worked cases at 8000: 0.05 s is 400 samples, less than one 800-sample row, so 0 rows. 0.25 s is
// 2000 samples, so 2 rows with 400 left over. 31 s gives 310 rows added but 300 kept. Keeping 2 s
// holds 20 of 50 rows. At 11025, 3 s is 33075 samples, which makes exactly 30 rows of 1102.5.
// Rounding every row up to 1103 samples would give only 29.
INSTANTIATE_TEST_SUITE_P(
    Durations, RowCountTest,
    testing::Values(DurationCase{8000, 30, 0.05, 0, 0}, DurationCase{8000, 30, 0.1, 1, 1},
                    DurationCase{8000, 30, 0.25, 2, 2},
                    // A row of 1102.5 samples: the rows still keep time.
                    DurationCase{11025, 30, 3.0, 30, 30}, DurationCase{8000, 30, 31.0, 300, 310},
                    DurationCase{48000, 30, 45.0, 300, 450}, DurationCase{8000, 2, 5.0, 20, 50}));

// Each second a tone 100 Hz higher: the rows kept are the last ones, oldest first.
TEST(WaterfallOrder, RowsKeptAreTheNewestOldestFirst) {
    constexpr int kRate = 8000;
    constexpr int kSeconds = 12;
    // Keeps 5 seconds, so 50 rows.
    SignalMonitor monitor(kRate, 5);
    for (int second = 0; second < kSeconds; ++second) {
        // Each call adds one second of tone, rising 100 Hz a second from 500 Hz up to 1600 Hz in
        // second 11.
        monitor.Add(Tone(kRate, 500.0 + 100.0 * second, 10000.0, 1.0,
                         static_cast<std::int64_t>(second) * kRate));
    }
    const Waterfall& rows = monitor.WaterfallRows();
    // Twelve seconds make 120 rows, of which only the newest 50, from seconds 7 to 11, stay.
    ASSERT_EQ(rows.Rows(), 50);
    ASSERT_EQ(monitor.RowsAdded(), kSeconds * 10);
    for (int i = 0; i < rows.Rows(); ++i) {
        // This is row i's index among all rows ever added. For example, i = 0 gives 120 - 50 + 0 =
        // 70, which is second 7 with a 1200 Hz tone.
        const std::int64_t row_number = monitor.RowsAdded() - rows.Rows() + i;
        const auto second = static_cast<int>(row_number / 10);
        if (row_number % 10 == 0) continue;  // frames across the change mix both tones
        const double hz = 500.0 + 100.0 * second;
        EXPECT_EQ(LoudestBin(rows.Row(i)), std::lround(hz / rows.BinHz())) << "row " << i;
    }
}

// Silence must read exactly kPowerFloorDb in every bin, compared with exact equality, so zero
// power may not come out as some other very low value.
TEST(WaterfallSilence, SilenceReadsTheFloor) {
    SignalMonitor monitor(48000);
    // 48000 zero samples at 48000 Hz is one second, so 10 rows.
    monitor.Add(std::vector<std::int16_t>(48000, 0));
    const Waterfall& rows = monitor.WaterfallRows();
    ASSERT_EQ(rows.Rows(), 10);
    for (int i = 0; i < rows.Rows(); ++i) {
        for (const float value : rows.Row(i)) ASSERT_EQ(value, kPowerFloorDb);
    }
}

TEST(WaterfallRing, AppendKeepsTheNewestRowsAndPadsShortOnes) {
    // As the appends below show, this waterfall has 3 bins and room for 2 rows.
    Waterfall waterfall(3, 10.0, 0.1, 2);
    const std::vector<float> first{1, 2, 3};
    const std::vector<float> second{4, 5};
    const std::vector<float> third{7, 8, 9, 10};
    waterfall.Append(first);
    waterfall.Append(second);
    // A row with two values is padded to 3 bins with kPowerFloorDb.
    ASSERT_EQ(waterfall.Rows(), 2);
    EXPECT_EQ(std::vector<float>(waterfall.Row(1).begin(), waterfall.Row(1).end()),
              (std::vector<float>{4, 5, kPowerFloorDb}));
    // The third append pushes out the first row. The former second row moves to index 0, and the
    // four-value row is cut to its first 3 bins.
    waterfall.Append(third);
    ASSERT_EQ(waterfall.Rows(), 2);
    EXPECT_EQ(waterfall.Row(0)[0], 4);
    EXPECT_EQ(std::vector<float>(waterfall.Row(1).begin(), waterfall.Row(1).end()),
              (std::vector<float>{7, 8, 9}));
    // Clear drops every row, so Rows() is back to 0.
    waterfall.Clear();
    EXPECT_EQ(waterfall.Rows(), 0);
}

}  // namespace
}  // namespace okris
