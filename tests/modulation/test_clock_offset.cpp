// A recording whose sample clock runs fast holds the same transmission in proportionally more
// samples, and one running slow in fewer.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "hdlc_bits.h"
#include "modulator.h"
#include "test_frames.h"

namespace okris::modulation {
namespace {

using test::Bytes;

// One recording setup: clock_ppm is the sample clock's offset in parts per million, positive for a
// clock running fast and negative for one running slow; name becomes the test's name.
struct ClockCase {
    const char* name;
    LineModem modem;
    PulseShape pulse;
    int sample_rate;
    double clock_ppm;
};
class ClockOffsetTest : public testing::TestWithParam<ClockCase> {};

// Builds the transmission the test's arithmetic assumes: 1.5 s of silence before each frame and
// once more after the last. With the 4 frames used, that makes five silences, the 1.5 * 5 term.
// Returns the number of samples produced.
std::size_t LengthOf(const ClockCase& c, double clock_ppm, const std::vector<Bytes>& frames) {
    Modulator modulator(
        {.modem = c.modem, .sample_rate = c.sample_rate, .clock_ppm = clock_ppm, .pulse = c.pulse});
    for (const Bytes& frame : frames) {
        modulator.AppendSilence(1.5);
        modulator.AppendFrame(frame);
    }
    modulator.AppendSilence(1.5);
    return modulator.Samples().size();
}

TEST_P(ClockOffsetTest, LengthGrowsWithTheClock) {
    const ClockCase& c = GetParam();
    const std::vector<Bytes> frames = test::SeededFrames(4, 270, 5);
    // Only two modems occur here, so any modem that is not G3RUH is taken as 1200 baud.
    const int baud = c.modem == LineModem::kG3ruh9600 ? 9600 : 1200;
    // 0.1 s of flags, rounded up to whole 8-bit flags. At 9600 baud that is 0.1 * 9600 / 8 = 120
    // flags; at 1200 baud it is 15. This must match the modulator's own count, or the expected
    // length drifts by whole flags.
    const int flags_before = static_cast<int>(std::ceil(0.1 * baud / 8));
    const std::size_t bits = test::SentBits(frames, flags_before, 4).size();
    // The transmission in seconds: the silences and the bits.
    const double seconds = 1.5 * 5 + static_cast<double>(bits) / baud;
    // Each second of audio holds sample_rate * (1 + ppm * 1e-6) samples. For G3ruh200PpmFast that
    // is 48000 * 1.0002 = 48009.6, so a fast clock lengthens the recording.
    const double expected = std::ceil(seconds * c.sample_rate * (1 + c.clock_ppm * 1e-6));

    // The same frames at zero offset give the baseline. Each length is allowed one sample either
    // way for rounding.
    const auto nominal = static_cast<double>(LengthOf(c, 0, frames));
    const auto offset = static_cast<double>(LengthOf(c, c.clock_ppm, frames));
    EXPECT_NEAR(nominal, std::ceil(seconds * c.sample_rate), 1.0);
    EXPECT_NEAR(offset, expected, 1.0);
    // For G3ruh1000PpmSlow, the recording comes out seconds * 44100 * 0.001 = seconds * 44.1
    // samples shorter than the nominal one.
    EXPECT_NEAR(offset - nominal, seconds * c.sample_rate * c.clock_ppm * 1e-6, 1.0);
}

// Each case's name field is used as its test name.
INSTANTIATE_TEST_SUITE_P(
    Clocks, ClockOffsetTest,
    testing::Values(
        ClockCase{"G3ruh200PpmFast", LineModem::kG3ruh9600, PulseShape::kRaisedCosine, 48000, 200},
        ClockCase{"G3ruh1000PpmSlow", LineModem::kG3ruh9600, PulseShape::kRectangular, 44100,
                  -1000},
        ClockCase{"Afsk200PpmFast", LineModem::kAfsk1200, PulseShape::kRectangular, 22050, 200},
        ClockCase{"Afsk50PpmSlow", LineModem::kAfsk1200, PulseShape::kRectangular, 48000, -50}),
    [](const testing::TestParamInfo<ClockCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace okris::modulation
