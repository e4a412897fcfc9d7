// Bell 202 audio measured from the samples: each bit's tone by Goertzel filters at exact timing
// (giving back the HDLC bits sent), and long tones by their zero crossings and levels.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "modulator.h"
#include "test_frames.h"

namespace okris::modulation {
namespace {

using test::Bytes;

struct AfskCase {
    const char* name;
    int sample_rate;
    double clock_ppm;
    double twist_db;
};
class AfskModulationTest : public testing::TestWithParam<AfskCase> {
  protected:
    ModulatorSettings Settings() const {
        return {.modem = LineModem::kAfsk1200,
                .sample_rate = GetParam().sample_rate,
                .clock_ppm = GetParam().clock_ppm,
                .amplitude = 0.5,
                .preamble_seconds = 0.05,
                .twist_db = GetParam().twist_db};
    }
    // A tone read at the nominal rate from a clock running fast sounds that much lower.
    double Heard(double hz) const { return hz / (1 + GetParam().clock_ppm * 1e-6); }
};

// Power at `hz` of samples [first, end) of a recording at `sample_rate`.
double Goertzel(const std::vector<float>& samples, std::size_t first, std::size_t end, double hz,
                int sample_rate) {
    const double coefficient = 2 * std::cos(2 * std::numbers::pi * hz / sample_rate);
    double s1 = 0, s2 = 0;
    for (std::size_t n = first; n < end; ++n) {
        const double s0 = samples[n] + coefficient * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return s1 * s1 + s2 * s2 - coefficient * s1 * s2;
}

TEST_P(AfskModulationTest, GoertzelReceiverReadsTheSentBits) {
    const ModulatorSettings settings = Settings();
    Modulator modulator(settings);
    const std::vector<Bytes> frames = test::SeededFrames(2, 270, 7);
    for (const Bytes& frame : frames) modulator.AppendFrame(frame);
    const std::vector<float> samples = modulator.Samples();
    const std::vector<std::uint8_t> sent =
        test::SentBits(frames, modulator.FlagsBefore(), settings.flags_after);
    ASSERT_EQ(modulator.FlagsBefore(), 8);  // 50 ms at 1200 baud, rounded up to whole flags

    // The space tone weighed back up by the twist, so the two compare as sent.
    const double space_weight = std::pow(10.0, GetParam().twist_db / 10);
    const double samples_per_bit = modulator.SamplesPerBit();
    bool previous_space = false;
    std::size_t wrong = 0;
    for (std::size_t k = 0; k < sent.size(); ++k) {
        const auto first = static_cast<std::size_t>(std::ceil(k * samples_per_bit));
        const auto end = static_cast<std::size_t>(std::ceil((k + 1) * samples_per_bit));
        ASSERT_LE(end, samples.size());
        const bool space =
            Goertzel(samples, first, end, Heard(2200), settings.sample_rate) * space_weight >
            Goertzel(samples, first, end, Heard(1200), settings.sample_rate);
        wrong += (space == previous_space ? 1 : 0) != sent[k];
        previous_space = space;
    }
    EXPECT_EQ(wrong, 0u) << "of " << sent.size() << " bits";
}

struct ToneMeasure {
    double hz;
    double peak;
};

// Frequency from the first and last zero crossings (interpolated) of samples [first, end), and
// the peak level from their RMS.
ToneMeasure MeasureTone(const std::vector<float>& samples, std::size_t first, std::size_t end,
                        int sample_rate) {
    double first_crossing = -1, last_crossing = -1, energy = 0;
    int crossings = 0;
    for (std::size_t n = first; n + 1 < end; ++n) {
        energy += static_cast<double>(samples[n]) * samples[n];
        const double a = samples[n], b = samples[n + 1];
        if ((a < 0) == (b < 0)) continue;
        const double at = static_cast<double>(n) + a / (a - b);
        if (first_crossing < 0) first_crossing = at;
        last_crossing = at;
        ++crossings;
    }
    const double seconds = (last_crossing - first_crossing) / sample_rate;
    return {(crossings - 1) / (2 * seconds),
            std::sqrt(2 * energy / static_cast<double>(end - 1 - first))};
}

TEST_P(AfskModulationTest, TonesAreAtBell202FrequenciesAndLevels) {
    const ModulatorSettings settings = Settings();
    Modulator modulator(settings);
    // NRZI: 1s hold the tone (mark first), a 0 switches to space and more 1s hold that.
    const std::size_t bits_per_tone = 2400;  // 2 s each
    std::vector<std::uint8_t> bits(bits_per_tone, 1);
    bits.push_back(0);
    bits.insert(bits.end(), bits_per_tone - 1, 1);
    modulator.AppendBits(bits);
    const std::vector<float> samples = modulator.Samples();

    const auto bit_at = [&](double k) {
        return static_cast<std::size_t>(k * modulator.SamplesPerBit());
    };
    // Away from the switch, where only one tone sounds.
    const ToneMeasure mark =
        MeasureTone(samples, bit_at(2), bit_at(bits_per_tone - 2), settings.sample_rate);
    const ToneMeasure space = MeasureTone(samples, bit_at(bits_per_tone + 2),
                                          bit_at(2 * bits_per_tone - 2), settings.sample_rate);
    EXPECT_NEAR(mark.hz, Heard(1200), 0.05);
    EXPECT_NEAR(space.hz, Heard(2200), 0.05);
    EXPECT_NEAR(mark.peak, 0.5, 0.005);
    EXPECT_NEAR(20 * std::log10(mark.peak / space.peak), GetParam().twist_db, 0.05);
}

INSTANTIATE_TEST_SUITE_P(Recordings, AfskModulationTest,
                         testing::Values(AfskCase{"Plain48k", 48000, 0, 0},
                                         AfskCase{"Plain8k", 8000, 0, 0},
                                         AfskCase{"Twist6dB44100", 44100, 0, 6},
                                         AfskCase{"SpaceLouder22050", 22050, 0, -3},
                                         AfskCase{"Clock500PpmFast96k", 96000, 500, 0},
                                         AfskCase{"Clock200PpmSlowTwist", 48000, -200, 6}),
                         [](const testing::TestParamInfo<AfskCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace okris::modulation
