// The noise added is the Eb/N0 asked for, measured from its own samples against the definition
// in noise.h, Gaussian, and the same for the same seed.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "modulator.h"
#include "noise.h"
#include "test_frames.h"

namespace okris::modulation {
namespace {

using test::Bytes;

// ebn0_db is the Eb/N0 asked for, in dB, and may be negative. gap_seconds is the silence put
// before each frame; zero sends the frames back to back.
struct NoiseCase {
    const char* name;
    LineModem modem;
    int sample_rate;
    double ebn0_db;
    double gap_seconds;
};
class NoiseTest : public testing::TestWithParam<NoiseCase> {};

TEST_P(NoiseTest, MeasuredEbN0IsTheOneAsked) {
    const NoiseCase& c = GetParam();
    // All other settings are left at their defaults, so only the modem and the rate vary.
    Modulator modulator({.modem = c.modem, .sample_rate = c.sample_rate});
    // AFSK spends eight times as long per bit as G3RUH, so 4 AFSK frames and 30 G3RUH frames both
    // give many seconds of audio. The statistics below require more than 1e5 samples.
    const std::vector<Bytes> frames =
        test::SeededFrames(c.modem == LineModem::kAfsk1200 ? 4 : 30, 270, 3);
    for (const Bytes& frame : frames) {
        modulator.AppendSilence(c.gap_seconds);
        modulator.AppendFrame(frame);
    }
    const std::vector<float> clean = modulator.Samples();
    std::vector<float> noisy = clean;
    // Only the payload counts: 8 * 270 bits per frame, with flags, check and stuffed bits
    // excluded. For 4 frames that is 8640 bits.
    const std::int64_t information_bits = 8 * 270 * static_cast<std::int64_t>(frames.size());
    ASSERT_EQ(modulator.InformationBits(), information_bits);
    // The sigma is derived from the clean samples and the payload bits. The noise is then added in
    // place with seed 11.
    AddWhiteNoise(noisy, NoiseSigma(clean, information_bits, c.ebn0_db), 11);

    // The noise is recovered sample by sample as noisy minus clean, so the signal never enters the
    // noise figures.
    double signal_energy = 0, noise_sum = 0, noise_energy = 0;
    std::size_t within_one_sigma = 0;
    for (std::size_t n = 0; n < clean.size(); ++n) {
        signal_energy += static_cast<double>(clean[n]) * clean[n];
        const double noise = static_cast<double>(noisy[n]) - clean[n];
        noise_sum += noise;
        noise_energy += noise * noise;
    }
    const auto count = static_cast<double>(clean.size());
    // The mean square is taken about zero, not about the mean; the mean is separately checked to
    // be near zero below.
    const double variance = noise_energy / count;
    for (std::size_t n = 0; n < clean.size(); ++n)
        within_one_sigma += std::abs(noisy[n] - clean[n]) <= std::sqrt(variance);

    // Eb is the signal's energy, with each sample lasting 1/rate seconds, shared over the payload
    // bits. N0 spreads the noise power over the band up to half the rate. At 48000 samples a
    // second, N0 = variance / 24000.
    const double eb = signal_energy / c.sample_rate / static_cast<double>(information_bits);
    const double n0 = variance / (c.sample_rate / 2.0);
    ASSERT_GT(count, 1e5);
    // The measured Eb/N0 must be within 0.2 dB of the requested value.
    EXPECT_NEAR(10 * std::log10(eb / n0), c.ebn0_db, 0.2);
    // The noise mean must be near zero, within 1 % of one standard deviation.
    EXPECT_NEAR(noise_sum / count, 0, 0.01 * std::sqrt(variance));
    // About 68.27 % of Gaussian samples lie within one standard deviation of the mean.
    EXPECT_NEAR(static_cast<double>(within_one_sigma) / count, 0.6827, 0.005);  // Gaussian
}

INSTANTIATE_TEST_SUITE_P(
    Levels, NoiseTest,
    testing::Values(NoiseCase{"G3ruh8dB", LineModem::kG3ruh9600, 48000, 8, 0.1},
                    NoiseCase{"G3ruh14dB44100", LineModem::kG3ruh9600, 44100, 14, 0},
                    NoiseCase{"Afsk10dB", LineModem::kAfsk1200, 48000, 10, 0.2},
                    NoiseCase{"Afsk16dB22050", LineModem::kAfsk1200, 22050, 16, 0},
                    NoiseCase{"NegativeEbN0", LineModem::kG3ruh9600, 48000, -3, 0}),
    [](const testing::TestParamInfo<NoiseCase>& info) { return std::string(info.param.name); });

// On silence, the noise alone is compared: the same seed must reproduce every sample, and another
// seed may agree on fewer than 10 of 10001.
TEST(WhiteNoise, SameSeedSameNoiseOtherSeedOther) {
    const std::vector<float> silence(10001, 0.0f);
    std::vector<float> a = silence, b = silence, c = silence;
    AddWhiteNoise(a, 0.1, 5);
    AddWhiteNoise(b, 0.1, 5);
    AddWhiteNoise(c, 0.1, 6);
    EXPECT_EQ(a, b);
    std::size_t same = 0;
    for (std::size_t n = 0; n < a.size(); ++n) same += a[n] == c[n];
    EXPECT_LT(same, 10u);
    EXPECT_NE(a.back(), 0.0f);  // an odd count still fills the last sample
}

}  // namespace
}  // namespace okris::modulation
