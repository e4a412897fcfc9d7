// The framing the modulators put on air, checked against the standard rather than against a
// modem, so a fault shows here even where Dire Wolf is not installed.
#include <gtest/gtest.h>

#include <algorithm>
#include <string_view>
#include <vector>

#include "hdlc_bits.h"

namespace okris::modulation {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes BytesOf(std::string_view text) {
    return {text.begin(), text.end()};
}

TEST(FrameCheck, IsCrc16X25) {
    EXPECT_EQ(FrameCheck(BytesOf("123456789")), 0x906E);  // the catalogued check value
}

struct FramingCase {
    const char* name;
    Bytes frame;
};
class HdlcFramingTest : public testing::TestWithParam<FramingCase> {};

// The frame as a receiver sees it between the flags: stuffed zeros taken out, bytes least
// significant bit first; empty when six 1s in a row occur inside it.
Bytes Unstuffed(const std::vector<std::uint8_t>& bits) {
    Bytes bytes;
    int ones = 0, bit_count = 0;
    std::uint8_t byte = 0;
    for (const std::uint8_t bit : bits) {
        if (ones == 5) {
            if (bit) return {};
            ones = 0;
            continue;
        }
        ones = bit ? ones + 1 : 0;
        byte = static_cast<std::uint8_t>(byte | (bit << bit_count));
        if (++bit_count == 8) {
            bytes.push_back(byte);
            byte = 0;
            bit_count = 0;
        }
    }
    return bit_count == 0 ? bytes : Bytes{};
}

TEST_P(HdlcFramingTest, FlagsEncloseTheStuffedFrameAndItsCheck) {
    const Bytes& frame = GetParam().frame;
    const std::vector<std::uint8_t> bits = HdlcBits(frame, 3, 2);
    const std::vector<std::uint8_t> flag = {0, 1, 1, 1, 1, 1, 1, 0};
    ASSERT_GT(bits.size(), 5 * flag.size());
    for (int k = 0; k < 3; ++k)
        EXPECT_TRUE(std::equal(flag.begin(), flag.end(), bits.begin() + 8 * k)) << "flag " << k;
    for (int k = 1; k <= 2; ++k)
        EXPECT_TRUE(std::equal(flag.begin(), flag.end(), bits.end() - 8 * k)) << "end flag " << k;

    Bytes sent = Unstuffed({bits.begin() + 24, bits.end() - 16});
    ASSERT_EQ(sent.size(), frame.size() + 2);
    // A good frame followed by its check, low byte first, leaves the CRC's fixed residue.
    EXPECT_EQ(FrameCheck(sent), 0x0F47);
    sent.resize(frame.size());
    EXPECT_EQ(sent, frame);
}

INSTANTIATE_TEST_SUITE_P(
    Frames, HdlcFramingTest,
    testing::Values(FramingCase{"Text", BytesOf("123456789")},
                    // Runs of 1s that need a zero after every fifth bit, across byte boundaries.
                    FramingCase{"AllOnes", Bytes(40, 0xFF)},
                    FramingCase{"FlagAndEscapeBytes", {0x7E, 0x7E, 0xC0, 0xDB, 0x7D, 0x3F, 0xFC}},
                    FramingCase{"Zeros", Bytes(16, 0x00)}),
    [](const testing::TestParamInfo<FramingCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace okris::modulation
