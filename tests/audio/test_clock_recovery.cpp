// Clock recovery follows a transmitter whose bit clock is off by up to 200 ppm: every bit of a
// long random sequence comes back, none lost or doubled, at any sample rate the 9600 chain runs.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "audio/clock_recovery.h"

namespace okris::audio {
namespace {

using Bits = std::vector<std::uint8_t>;

// Locking takes a few bits; after that the received bits line up with the sent ones at one
// offset, with none lost, doubled or wrong. Bits wrong after locking (all when it never locks).
std::size_t WrongAfterLocking(const Bits& sent, const Bits& received) {
    constexpr std::size_t kSettle = 200;
    constexpr int kMaxOffset = 10;
    for (int offset = -kMaxOffset; offset <= kMaxOffset; ++offset) {
        bool same = true;
        for (std::size_t k = kSettle; k < kSettle + 100 && same; ++k)
            same = received[static_cast<std::size_t>(static_cast<int>(k) + offset)] == sent[k];
        if (!same) continue;
        std::size_t wrong = 0;
        for (std::size_t k = kSettle; k + 2 * kMaxOffset < sent.size(); ++k) {
            const auto at = static_cast<std::size_t>(static_cast<int>(k) + offset);
            wrong += at >= received.size() || received[at] != sent[k];
        }
        return wrong;
    }
    return sent.size();
}

// A level per bit, each bit `samples_per_bit` long on average.
std::vector<float> Levels(const Bits& bits, double samples_per_bit) {
    std::vector<float> levels;
    double owed = 0;
    for (const std::uint8_t bit : bits) {
        owed += samples_per_bit;
        for (; owed >= 1; owed -= 1) levels.push_back(bit ? 0.5F : -0.5F);
    }
    return levels;
}

struct ClockCase {
    int sample_rate;
    double clock_ppm;
};

class ClockRecoveryTest : public testing::TestWithParam<ClockCase> {};

TEST_P(ClockRecoveryTest, RecoversEveryBit) {
    constexpr std::size_t kBits = 40000;  // 200 ppm of it is 8 bits of drift
    std::mt19937 random(3);
    Bits sent(kBits);
    for (auto& bit : sent) bit = static_cast<std::uint8_t>(random() & 1);
    const int rate = GetParam().sample_rate;
    ClockRecovery clock(static_cast<double>(rate) / 9600, {0.02, BitReading::kIntegrate});
    Bits received;
    for (const float sample : Levels(sent, rate / 9600.0 / (1 + GetParam().clock_ppm * 1e-6)))
        if (const auto soft = clock.Push(sample)) received.push_back(*soft > 0 ? 1 : 0);

    ASSERT_GT(received.size(), kBits - 20);
    EXPECT_EQ(WrongAfterLocking(sent, received), 0U);
}

INSTANTIATE_TEST_SUITE_P(
    RatesAndOffsets, ClockRecoveryTest,
    testing::Values(ClockCase{22050, 0}, ClockCase{22050, 200}, ClockCase{22050, -200},
                    ClockCase{44100, 200}, ClockCase{48000, 0}, ClockCase{48000, 200},
                    ClockCase{48000, -200}, ClockCase{96000, -200}, ClockCase{192000, 200}),
    [](const auto& info) {
        return std::to_string(info.param.sample_rate) + "_" +
               (info.param.clock_ppm < 0 ? "minus" : "plus") +
               std::to_string(static_cast<int>(std::abs(info.param.clock_ppm))) + "ppm";
    });

// Read at the midpoint, a level that holds for a bit: the bits of a square wave with the
// transmitter's clock off.
class MidpointClockTest : public testing::TestWithParam<double> {};

TEST_P(MidpointClockTest, ReadsASlowSquareWave) {
    constexpr int kRate = 8000;
    std::mt19937 random(4);
    Bits sent(20000);
    for (auto& bit : sent) bit = static_cast<std::uint8_t>(random() & 1);
    ClockRecovery clock(kRate / 1200.0, {0.05, BitReading::kMidpoint});
    Bits received;
    for (const float level : Levels(sent, kRate / 1200.0 / (1 + GetParam() * 1e-6)))
        if (const auto soft = clock.Push(level)) received.push_back(*soft > 0 ? 1 : 0);
    ASSERT_GE(received.size(), sent.size() - 10);
    EXPECT_EQ(WrongAfterLocking(sent, received), 0U);
}

INSTANTIATE_TEST_SUITE_P(Offsets, MidpointClockTest, testing::Values(-200.0, 0.0, 200.0));

}  // namespace
}  // namespace okris::audio
