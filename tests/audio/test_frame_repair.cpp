// Repair flips doubtful channel bits, redoes descrambling, NRZI and unstuffing, and accepts a frame
// only when the CRC holds and the caller's check agrees.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/frame_repair.h"
#include "hdlc_bits.h"
#include "test_signal.h"

namespace okris::audio {
namespace {

using Bits = std::vector<std::uint8_t>;

// The frame's bits start at 8 × 8 = 64 and end 2 × 8 = 16 bits before the channel's end.
constexpr int kFlagsBefore = 8;
constexpr int kFlagsAfter = 2;

// Channel bits as a transmitter sends them: NRZI, then the scrambler when `scrambled`.
Bits ChannelBits(const std::vector<std::uint8_t>& frame, bool scrambled) {
    Bits channel;
    std::uint8_t level = 0;
    std::uint32_t state = 0;
    for (const std::uint8_t bit : modulation::HdlcBits(frame, kFlagsBefore, kFlagsAfter)) {
        // NRZI: a 0 toggles the level and a 1 keeps it.
        if (bit == 0) level ^= 1;
        std::uint8_t sent = level;
        if (scrambled) {
            // Each output is the level XOR-ed with bits 11 and 16 of a register of past outputs.
            // The 0x1FFFF mask keeps it at 17 bits.
            sent = static_cast<std::uint8_t>((level ^ (state >> 11) ^ (state >> 16)) & 1);
            state = ((state << 1) | sent) & 0x1FFFF;
        }
        channel.push_back(sent);
    }
    return channel;
}

struct RepairCase {
    std::string name;
    bool scrambled;
    std::vector<std::size_t> wrong;  // channel bits received wrong, each with low certainty
    std::size_t unsure;              // bits right but nearly as doubtful, spread over the frame
    // The answer the check gives to each candidate it is shown.
    bool check_says;
    std::optional<int> expected;  // bits flipped, or no frame
    int checks;                   // frames whose CRC held after flipping, shown to the check
};

class FrameRepairTest : public testing::TestWithParam<RepairCase> {};

TEST_P(FrameRepairTest, RepairsWhatItShould) {
    const RepairCase& c = GetParam();
    const auto frame = test::BeaconFrame(100, 21);
    Bits channel = ChannelBits(frame, c.scrambled);
    // Sure bits get 1.0, wrong ones 0.05 and unsure ones 0.08, both doubtful levels below the 0.2
    // given to FrameRepair.
    std::vector<float> certainty(channel.size(), 1.0F);
    for (const std::size_t bit : c.wrong) {
        channel[bit] ^= 1;
        certainty[bit] = 0.05F;
    }
    // Unsure bits sit every 13 bits from bit 100: 30 of them reach bit 477 and 40 reach bit 607.
    for (std::size_t k = 0; k < c.unsure; ++k) certainty[100 + 13 * k] = 0.08F;
    FrameRepair repair(c.scrambled, 0.2);
    for (std::size_t k = 0; k < channel.size(); ++k) repair.Push(channel[k], certainty[k]);

    int checked = 0;
    const RepairCheck check = [&](std::span<const std::uint8_t> candidate) {
        ++checked;
        EXPECT_EQ(std::vector<std::uint8_t>(candidate.begin(), candidate.end()), frame);
        return c.check_says;
    };
    std::vector<std::uint8_t> repaired;
    const std::int64_t first = kFlagsBefore * 8;
    const auto end = static_cast<std::int64_t>(channel.size()) - kFlagsAfter * 8;
    // The span passed is from the first bit after the opening flags to the start of the closing
    // flags.
    const auto flipped = repair.Repair(first, end, check, repaired);
    EXPECT_EQ(flipped, c.expected);
    if (c.expected) {
        EXPECT_EQ(repaired, frame);
    }
    EXPECT_EQ(checked, c.checks);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FrameRepairTest,
    testing::Values(RepairCase{"scrambled_one", true, {300}, 0, true, 1, 1},
                    RepairCase{"scrambled_two", true, {300, 511}, 0, true, 2, 1},
                    RepairCase{"scrambled_two_among_doubts", true, {300, 511}, 30, true, 2, 1},
                    RepairCase{"scrambled_three", true, {300, 511, 700}, 0, true, std::nullopt, 0},
                    RepairCase{"scrambled_check_refuses", true, {300}, 0, false, std::nullopt, 1},
                    RepairCase{"too_many_doubts", true, {300}, 40, true, std::nullopt, 0},
                    RepairCase{"plain_one", false, {250}, 0, true, 1, 1},
                    RepairCase{"plain_two", false, {250, 640}, 5, true, 2, 1},
                    RepairCase{
                        "plain_check_refuses", false, {250, 640}, 0, false, std::nullopt, 1}),
    [](const auto& info) { return info.param.name; });

// A single doubtful wrong bit is still left alone when the RepairCheck is empty.
TEST(FrameRepairTest, NoCheckNoRepair) {
    const auto frame = test::BeaconFrame(60, 22);
    Bits channel = ChannelBits(frame, true);
    channel[200] ^= 1;
    FrameRepair repair(true, 0.2);
    for (std::size_t k = 0; k < channel.size(); ++k)
        repair.Push(channel[k], k == 200 ? 0.01F : 1.0F);
    std::vector<std::uint8_t> repaired;
    // 16 is the two closing flags of 8 bits each.
    EXPECT_FALSE(repair.Repair(kFlagsBefore * 8, static_cast<std::int64_t>(channel.size()) - 16,
                               RepairCheck{}, repaired));
}

}  // namespace
}  // namespace okris::audio
