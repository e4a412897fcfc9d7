// The whole demodulator on generated audio: clean frames come out byte-exact at every sample
// rate, inverted, with DC and clock offsets; any block size gives the same frames; noise gives
// none; a weak wrong bit is repaired only when the caller's check agrees.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "audio/demodulator.h"
#include "test_signal.h"

namespace okris::audio {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Accepts every candidate, so wherever it is passed, repair is allowed to run and the caller's
// check never vetoes a frame.
bool AnyFrame(std::span<const std::uint8_t>) {
    return true;
}

// Three beacon frames whose first arguments differ, so one signal holds frames of a short, a
// middle and a long length, each with its own contents.
std::vector<Bytes> SomeFrames() {
    return {test::BeaconFrame(15, 1), test::BeaconFrame(270, 2), test::BeaconFrame(1000, 3)};
}

// Leads with 50 ms of silence and follows each frame with 30 ms. The demodulator therefore starts
// on quiet input and the frames never touch one another.
std::vector<float> Transmit(Modem modem, const test::SignalOptions& options,
                            const std::vector<Bytes>& frames) {
    test::TestSignal signal(modem, options);
    signal.AppendSilence(0.05);
    for (const Bytes& frame : frames) {
        signal.AppendFrame(frame);
        signal.AppendSilence(0.03);
    }
    return signal.Samples();
}

// Feeds the samples in pieces of `block`, with the last piece shorter: 10 samples in blocks of 4
// go as 4, 4, 2. Frames gather across all the Push calls. When `keep` is given, it is used and
// `modem` and `sample_rate` are ignored, so the caller can read its Counts afterwards.
std::vector<ReceivedFrame> Receive(Modem modem, int sample_rate, std::span<const float> samples,
                                   std::size_t block, Demodulator* keep = nullptr) {
    Demodulator own(modem, sample_rate, AnyFrame);
    Demodulator& demodulator = keep ? *keep : own;
    std::vector<ReceivedFrame> frames;
    for (std::size_t at = 0; at < samples.size(); at += block)
        demodulator.Push(samples.subspan(at, std::min(block, samples.size() - at)), frames);
    return frames;
}

struct CleanCase {
    std::string name;
    // The modem the audio is generated with; `run` is the one the demodulator is set to, so kAuto
    // cases test detection.
    Modem sent;
    Modem run;
    int sample_rate;
    bool inverted = false;
    double dc_offset = 0;
    double clock_ppm = 0;
    double twist_db = 0;  // the 2200 Hz tone this much below the 1200 Hz one
};

class CleanSignalTest : public testing::TestWithParam<CleanCase> {};

// Each frame comes out once, in order and unchanged. It is reported under the modem that was sent,
// not the one run, with nothing repaired. Its end_sample lies inside the signal and rises from
// frame to frame.
TEST_P(CleanSignalTest, DecodesEveryFrameOnce) {
    const CleanCase& c = GetParam();
    test::SignalOptions options;
    options.sample_rate = c.sample_rate;
    options.inverted = c.inverted;
    options.dc_offset = c.dc_offset;
    options.clock_ppm = c.clock_ppm;
    options.twist_db = c.twist_db;
    const auto sent = SomeFrames();
    const auto samples = Transmit(c.sent, options, sent);

    Demodulator demodulator(c.run, c.sample_rate, AnyFrame);
    // 4800 samples per push, a tenth of a second at 48000 Hz.
    const auto received = Receive(c.run, c.sample_rate, samples, 4800, &demodulator);
    ASSERT_EQ(received.size(), sent.size());
    for (std::size_t k = 0; k < sent.size(); ++k) {
        EXPECT_EQ(received[k].bytes, sent[k]) << "frame " << k;
        EXPECT_EQ(received[k].modem, c.sent);
        EXPECT_EQ(received[k].repaired_bits, 0);
        EXPECT_LE(received[k].end_sample, static_cast<std::int64_t>(samples.size()));
        if (k > 0) {
            EXPECT_GT(received[k].end_sample, received[k - 1].end_sample);
        }
    }
    const DemodulatorCounts& counts = demodulator.Counts();
    // The sent modem's counter equals the number of frames and the other stays at zero, so auto
    // never counts one frame under both.
    EXPECT_EQ(c.sent == Modem::kAfsk1200 ? counts.frames_1200 : counts.frames_9600,
              static_cast<std::int64_t>(sent.size()));
    EXPECT_EQ(c.sent == Modem::kAfsk1200 ? counts.frames_9600 : counts.frames_1200, 0);
    EXPECT_EQ(counts.repaired, 0);
    // Every pushed sample is counted, silences included.
    EXPECT_EQ(counts.samples, static_cast<std::int64_t>(samples.size()));
}

std::vector<CleanCase> CleanCases() {
    std::vector<CleanCase> cases;
    // 9600 cases start at 22050, matching SampleRateTest, where 11025 is refused for 9600.
    for (const int rate : {22050, 44100, 48000, 96000, 192000})
        cases.push_back(
            {"g3ruh_" + std::to_string(rate), Modem::kG3ruh9600, Modem::kG3ruh9600, rate});
    // AFSK runs down to 8000, the lowest rate SampleRateTest accepts for it.
    for (const int rate : {8000, 22050, 44100, 48000, 96000, 192000})
        cases.push_back({"afsk_" + std::to_string(rate), Modem::kAfsk1200, Modem::kAfsk1200, rate});
    cases.push_back({"auto_hears_g3ruh", Modem::kG3ruh9600, Modem::kAuto, 48000});
    cases.push_back({"auto_hears_afsk", Modem::kAfsk1200, Modem::kAuto, 48000});
    cases.push_back({"auto_at_8000_runs_afsk", Modem::kAfsk1200, Modem::kAuto, 8000});
    // Positional initialisation: the fifth value is `inverted`, the sixth `dc_offset`, the seventh
    // `clock_ppm` and the eighth `twist_db`.
    cases.push_back({"g3ruh_inverted", Modem::kG3ruh9600, Modem::kG3ruh9600, 48000, true});
    cases.push_back({"afsk_inverted", Modem::kAfsk1200, Modem::kAfsk1200, 48000, true});
    cases.push_back({"g3ruh_dc", Modem::kG3ruh9600, Modem::kG3ruh9600, 48000, false, 0.05});
    // Inversion and a negative DC offset at once, at 44100.
    cases.push_back({"g3ruh_dc_below", Modem::kG3ruh9600, Modem::kG3ruh9600, 44100, true, -0.05});
    cases.push_back({"afsk_dc", Modem::kAfsk1200, Modem::kAfsk1200, 22050, false, 0.05});
    cases.push_back(
        {"g3ruh_fast_clock", Modem::kG3ruh9600, Modem::kG3ruh9600, 48000, false, 0, 200});
    cases.push_back(
        {"g3ruh_slow_clock", Modem::kG3ruh9600, Modem::kG3ruh9600, 96000, false, 0, -200});
    cases.push_back({"afsk_fast_clock", Modem::kAfsk1200, Modem::kAfsk1200, 44100, false, 0, 200});
    cases.push_back({"afsk_slow_clock", Modem::kAfsk1200, Modem::kAfsk1200, 48000, false, 0, -200});
    // A twist of 6 puts the 2200 Hz tone 6 dB below the 1200 Hz one. The -6 case below puts it 6
    // dB above and runs under kAuto.
    cases.push_back({"afsk_weak_space", Modem::kAfsk1200, Modem::kAfsk1200, 48000, false, 0, 0, 6});
    cases.push_back({"afsk_strong_space", Modem::kAfsk1200, Modem::kAuto, 48000, false, 0, 0, -6});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Signals, CleanSignalTest, testing::ValuesIn(CleanCases()),
                         [](const auto& info) { return info.param.name; });

// Both modems' frames in a little noise, the repair-prone kind, cut into blocks of any size.
class BlockSizeTest : public testing::TestWithParam<std::size_t> {};

// Three 9600 frames, then one 1200 frame, each part made by its own TestSignal and joined end to
// end, so one kAuto demodulator must meet both modems in one stream.
std::vector<float> MixedNoisySignal() {
    test::SignalOptions options;
    options.sample_rate = 48000;
    test::TestSignal g3ruh(Modem::kG3ruh9600, options);
    for (std::uint32_t k = 0; k < 3; ++k) {
        g3ruh.AppendFrame(test::BeaconFrame(270, 30 + k));
        g3ruh.AppendSilence(0.01);
    }
    test::TestSignal afsk(Modem::kAfsk1200, options);
    afsk.AppendFrame(test::BeaconFrame(100, 40));
    afsk.AppendSilence(0.01);
    std::vector<float> samples = g3ruh.Samples(10.5, 5);
    const std::vector<float> tones = afsk.Samples(14, 6);
    samples.insert(samples.end(), tones.begin(), tones.end());
    return samples;
}

TEST_P(BlockSizeTest, SameFramesAsOneBlock) {
    // Built once and shared by every block size, so all cases compare the same samples.
    static const auto samples = MixedNoisySignal();
    // One block holding all the samples is a single Push, the reference the split runs must match.
    const auto whole = Receive(Modem::kAuto, 48000, samples, samples.size());
    ASSERT_GE(whole.size(), 2U);  // the noise leaves most frames readable
    const auto blocks = Receive(Modem::kAuto, 48000, samples, GetParam());
    // The counts and every field must match, end_sample included, so sample positions have to
    // carry across pieces. The sizes are 1, 7, 480, and 4096 and 4097 on either side of a power of
    // two.
    ASSERT_EQ(blocks.size(), whole.size());
    for (std::size_t k = 0; k < whole.size(); ++k) {
        EXPECT_EQ(blocks[k].bytes, whole[k].bytes);
        EXPECT_EQ(blocks[k].end_sample, whole[k].end_sample);
        EXPECT_EQ(blocks[k].modem, whole[k].modem);
        EXPECT_EQ(blocks[k].repaired_bits, whole[k].repaired_bits);
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, BlockSizeTest, testing::Values(1U, 7U, 480U, 4096U, 4097U));

struct NoiseCase {
    std::string name;
    Modem modem;
    int sample_rate;
    double level;  // the noise's standard deviation, full scale 1
};

class NoiseOnlyTest : public testing::TestWithParam<NoiseCase> {};

// Twenty seconds of Gaussian noise from a fixed seed, one second per Push with the buffer refilled
// each time. No frame may come out and nothing may be repaired, even though AnyFrame would accept
// any candidate.
TEST_P(NoiseOnlyTest, GivesNoFrame) {
    const NoiseCase& c = GetParam();
    Demodulator demodulator(c.modem, c.sample_rate, AnyFrame);
    std::vector<ReceivedFrame> frames;
    std::mt19937 random(17);
    std::normal_distribution<float> noise(0.0F, static_cast<float>(c.level));
    std::vector<float> second(static_cast<std::size_t>(c.sample_rate));
    constexpr int kSeconds = 20;
    for (int s = 0; s < kSeconds; ++s) {
        for (float& sample : second) sample = noise(random);
        demodulator.Push(second, frames);
    }
    EXPECT_TRUE(frames.empty());
    // All samples are counted, for example 20 × 48000 = 960000 in the 48 kHz cases.
    EXPECT_EQ(demodulator.Counts().samples, std::int64_t{kSeconds} * c.sample_rate);
    EXPECT_EQ(demodulator.Counts().repaired, 0);
}

INSTANTIATE_TEST_SUITE_P(Levels, NoiseOnlyTest,
                         testing::Values(NoiseCase{"auto_quiet", Modem::kAuto, 48000, 0.01},
                                         NoiseCase{"auto_loud", Modem::kAuto, 48000, 0.3},
                                         NoiseCase{"g3ruh_22050", Modem::kG3ruh9600, 22050, 0.2},
                                         NoiseCase{"afsk_8000", Modem::kAfsk1200, 8000, 0.2}),
                         [](const auto& info) { return info.param.name; });

// One channel bit in the middle of a 9600 frame sent weak and wrong: the CRC fails as received.
struct RepairCase {
    std::string name;
    // Whether a RepairCheck is given at all; `check_says` is its answer, and `repaired` is the
    // expected outcome.
    bool check_present;
    bool check_says;
    bool repaired;
};

class PipelineRepairTest : public testing::TestWithParam<RepairCase> {};

TEST_P(PipelineRepairTest, RepairsOnlyWithTheCheck) {
    const RepairCase& c = GetParam();
    constexpr int kRate = 48000;  // five samples a bit
    test::SignalOptions options;
    options.sample_rate = kRate;
    options.rectangular = true;
    const Bytes sent = test::BeaconFrame(270, 50);
    test::TestSignal signal(Modem::kG3ruh9600, options);
    signal.AppendFrame(sent);
    signal.AppendSilence(0.02);
    std::vector<float> samples = signal.Samples();
    // A bit like both neighbours: what they spread onto it is taken back by the pulse decoders
    // and is too little to right it in the others.
    std::size_t bit = static_cast<std::size_t>(signal.Modulator().FlagsBefore()) * 8 + 1200;
    // Reads a bit by the first of its five samples, which holds the bit's whole level because the
    // pulses are rectangular.
    const auto level = [&](std::size_t b) { return samples[b * 5] > 0; };
    while (level(bit - 1) != level(bit) || level(bit + 1) != level(bit)) ++bit;
    // Multiplying by -0.15 flips the sign of the bit's five samples and leaves 15% of their size,
    // so the bit is both wrong and weak.
    for (std::size_t k = bit * 5; k < bit * 5 + 5; ++k) samples[k] *= -0.15F;

    int asked = 0;
    // Stays empty unless `check_present`.
    RepairCheck check;
    if (c.check_present) {
        check = [&](std::span<const std::uint8_t> frame) {
            ++asked;
            // The check must only ever see the frame exactly as sent.
            EXPECT_EQ(Bytes(frame.begin(), frame.end()), sent);
            return c.check_says;
        };
    }
    Demodulator demodulator(Modem::kG3ruh9600, kRate, check);
    std::vector<ReceivedFrame> frames;
    demodulator.Push(samples, frames);
    // Once repair succeeds, the CRC failure is not counted; when it is refused or impossible, the
    // frame is dropped and counted as one CRC failure.
    if (c.repaired) {
        ASSERT_EQ(frames.size(), 1U);
        EXPECT_EQ(frames[0].bytes, sent);
        EXPECT_EQ(frames[0].repaired_bits, 1);
        EXPECT_EQ(demodulator.Counts().repaired, 1);
        EXPECT_EQ(demodulator.Counts().crc_failures, 0);
    } else {
        EXPECT_TRUE(frames.empty());
        EXPECT_EQ(demodulator.Counts().repaired, 0);
        EXPECT_EQ(demodulator.Counts().crc_failures, 1);
    }
    // Each decoder that repairs asks about the frame it made; without a check none tries.
    if (c.check_present) {
        EXPECT_GE(asked, 1);
    } else {
        EXPECT_EQ(asked, 0);
    }
}

// "check_refuses" shows that a CRC that holds after flipping is still not enough without the
// check's agreement.
INSTANTIATE_TEST_SUITE_P(Checks, PipelineRepairTest,
                         testing::Values(RepairCase{"check_agrees", true, true, true},
                                         RepairCase{"check_refuses", true, false, false},
                                         RepairCase{"no_check", false, false, false}),
                         [](const auto& info) { return info.param.name; });

struct RateCase {
    Modem modem;
    int sample_rate;
    bool accepted;
};

class SampleRateTest : public testing::TestWithParam<RateCase> {};

TEST_P(SampleRateTest, RefusesWhatItCannotRun) {
    const RateCase& c = GetParam();
    // An empty optional means the rate is accepted, and the constructor throws
    // std::invalid_argument for exactly the refused cases.
    EXPECT_EQ(!SampleRateProblem(c.modem, c.sample_rate).has_value(), c.accepted);
    if (c.accepted) {
        EXPECT_NO_THROW(Demodulator(c.modem, c.sample_rate, AnyFrame));
    } else {
        EXPECT_THROW(Demodulator(c.modem, c.sample_rate, AnyFrame), std::invalid_argument);
    }
}

// Pairs on either side of the limits: 11025 and 22050 for 9600, 7999 and 8000 for AFSK. Auto
// accepts 11025 and refuses 192001.
INSTANTIATE_TEST_SUITE_P(Rates, SampleRateTest,
                         testing::Values(RateCase{Modem::kG3ruh9600, 11025, false},
                                         RateCase{Modem::kG3ruh9600, 22050, true},
                                         RateCase{Modem::kAfsk1200, 7999, false},
                                         RateCase{Modem::kAfsk1200, 8000, true},
                                         RateCase{Modem::kAuto, 11025, true},
                                         RateCase{Modem::kAuto, 192001, false}));

}  // namespace
}  // namespace okris::audio
