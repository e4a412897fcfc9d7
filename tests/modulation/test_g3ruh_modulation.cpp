// G3RUH audio read back by the plainest receiver there is: one sample at the centre of every bit
// (its time known exactly), the sign, the descrambler, NRZI. What it reads must be the HDLC bits
// of the frames sent, whatever the rate, clock offset, pulse shape or polarity.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "modulator.h"
#include "sample_levels.h"
#include "test_frames.h"

namespace okris::modulation {
namespace {

using test::Bytes;

struct G3ruhCase {
    const char* name;
    int sample_rate;
    double clock_ppm;
    PulseShape pulse;
    bool invert;
};
class G3ruhModulationTest : public testing::TestWithParam<G3ruhCase> {};

// Bits as the reference receiver reads them: bit k from the sample nearest to its centre.
std::vector<std::uint8_t> ReferenceDecode(const std::vector<float>& samples, double samples_per_bit,
                                          std::size_t bit_count) {
    std::vector<std::uint8_t> bits;
    std::uint32_t received = 0;  // the last 17 line bits
    std::uint8_t previous_level = 0;
    for (std::size_t k = 0; k < bit_count; ++k) {
        const auto n =
            static_cast<std::size_t>(std::lround((static_cast<double>(k) + 0.5) * samples_per_bit));
        if (n >= samples.size()) break;
        const std::uint8_t line = samples[n] > 0 ? 1 : 0;
        const std::uint8_t level = (line ^ (received >> 16) ^ (received >> 11)) & 1;
        received = ((received << 1) | line) & 0x1FFFF;
        bits.push_back(level == previous_level ? 1 : 0);
        previous_level = level;
    }
    return bits;
}

TEST_P(G3ruhModulationTest, ReferenceReceiverReadsTheSentBits) {
    const G3ruhCase& c = GetParam();
    const ModulatorSettings settings{.modem = LineModem::kG3ruh9600,
                                     .sample_rate = c.sample_rate,
                                     .clock_ppm = c.clock_ppm,
                                     .amplitude = 0.5,
                                     .preamble_seconds = 0.02,
                                     .pulse = c.pulse};
    Modulator modulator(settings);
    const std::vector<Bytes> frames = test::SeededFrames(6, 270, 41);
    for (const Bytes& frame : frames) modulator.AppendFrame(frame);
    std::vector<float> samples = modulator.Samples();
    if (c.invert) InvertPolarity(samples);

    const double samples_per_bit = c.sample_rate * (1 + c.clock_ppm * 1e-6) / 9600;
    EXPECT_DOUBLE_EQ(modulator.SamplesPerBit(), samples_per_bit);
    const std::vector<std::uint8_t> sent =
        test::SentBits(frames, modulator.FlagsBefore(), settings.flags_after);
    ASSERT_EQ(modulator.FlagsBefore(), 24);  // 20 ms at 9600 baud, rounded up to whole flags
    const std::vector<std::uint8_t> read = ReferenceDecode(samples, samples_per_bit, sent.size());
    ASSERT_EQ(read.size(), sent.size());
    // The descrambler and NRZI start from a guess: the first flags only bring them in step.
    const std::size_t settled = 24;
    std::size_t wrong = 0;
    for (std::size_t k = settled; k < sent.size(); ++k) wrong += read[k] != sent[k];
    EXPECT_EQ(wrong, 0u) << "of " << sent.size() - settled << " bits";

    // The raised cosine passes no energy from one bit into another's centre: where a centre falls
    // on a sample, that sample holds the bit's own level alone.
    std::size_t centres_checked = 0;
    for (std::size_t k = 0; k < sent.size(); ++k) {
        const double centre = (static_cast<double>(k) + 0.5) * samples_per_bit;
        if (c.pulse != PulseShape::kRaisedCosine || std::abs(centre - std::round(centre)) > 1e-6)
            continue;
        EXPECT_NEAR(std::abs(samples[static_cast<std::size_t>(std::lround(centre))]), 0.5, 0.005)
            << "bit " << k;
        ++centres_checked;
    }
    if (c.pulse == PulseShape::kRaisedCosine && c.clock_ppm == 0 && c.sample_rate % 19200 == 0) {
        EXPECT_EQ(centres_checked, sent.size());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Recordings, G3ruhModulationTest,
    testing::Values(G3ruhCase{"Rectangular48k", 48000, 0, PulseShape::kRectangular, false},
                    G3ruhCase{"RaisedCosine48k", 48000, 0, PulseShape::kRaisedCosine, false},
                    G3ruhCase{"RaisedCosine96k", 96000, 0, PulseShape::kRaisedCosine, false},
                    G3ruhCase{"RaisedCosine44100", 44100, 0, PulseShape::kRaisedCosine, false},
                    G3ruhCase{"RaisedCosine22050", 22050, 0, PulseShape::kRaisedCosine, false},
                    G3ruhCase{"Clock200PpmFast", 44100, 200, PulseShape::kRaisedCosine, false},
                    G3ruhCase{"Clock500PpmSlow", 48000, -500, PulseShape::kRaisedCosine, false},
                    G3ruhCase{"Inverted", 48000, 0, PulseShape::kRaisedCosine, true}),
    [](const testing::TestParamInfo<G3ruhCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace okris::modulation
