// The ISI canceller takes back what each bit's neighbours spread onto it, one bit late.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "audio/isi_canceller.h"

namespace okris::audio {
namespace {

class IsiCancellerTest : public testing::TestWithParam<float> {};

TEST_P(IsiCancellerTest, RestoresTheBitsLevels) {
    const float share = GetParam();
    std::mt19937 random(8);
    std::vector<float> bits(3000);
    for (float& bit : bits) bit = (random() & 1) ? 1.0F : -1.0F;
    IsiCanceller canceller(share);
    std::vector<float> out;
    for (std::size_t k = 0; k < bits.size(); ++k) {
        const float before = k > 0 ? bits[k - 1] : 0.0F;
        const float after = k + 1 < bits.size() ? bits[k + 1] : 0.0F;
        if (const auto soft = canceller.Push(bits[k] + share * (before + after)))
            out.push_back(*soft);
    }
    ASSERT_EQ(out.size(), bits.size() - 1);  // the last bit waits for its successor
    // Once the typical level is learnt, every bit is back near its own level.
    for (std::size_t k = 500; k < out.size(); ++k) EXPECT_NEAR(out[k], bits[k], 0.05F) << k;
}

TEST_P(IsiCancellerTest, SavesAWeakBitBetweenStrongOpposites) {
    const float share = GetParam();
    IsiCanceller canceller(share);
    std::mt19937 random(9);
    for (int k = 0; k < 400; ++k) canceller.Push((random() & 1) ? 1.0F : -1.0F);
    // +1 between two -1s, pulled below zero by them and by noise; it comes out one bit late.
    canceller.Push(-1.0F);
    canceller.Push(1.0F - 2 * share - 0.05F);
    const auto weak = canceller.Push(-1.0F);
    ASSERT_TRUE(weak.has_value());
    EXPECT_GT(*weak, 0.0F);
}

INSTANTIATE_TEST_SUITE_P(Shares, IsiCancellerTest, testing::Values(0.1F, 0.16F, 0.2F));

}  // namespace
}  // namespace okris::audio
