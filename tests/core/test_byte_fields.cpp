/*
 * Checks the big-endian field readers and the hex helpers of the byte-field model against fixed
 * byte patterns and texts. CellsWith builds a zero-filled FrameCells with the given bytes placed
 * from an offset, and each reader suite reads back from that same offset, so a reader that ignores
 * the offset or swaps the byte order gets zeros or a wrong value. The hex cases cover turning one
 * byte into two upper-case digits and parsing text that may carry a prefix.
 */
#include <gtest/gtest.h>

#include <vector>

#include "model/byte_fields.h"

namespace okris {
namespace {

// The cells are value-initialised, so every cell outside the written run is zero. The offset plus
// the byte count must stay inside FrameCells; the tests use offset 10 with two bytes and offset
// 220 with four.
FrameCells CellsWith(int offset, std::vector<std::uint8_t> bytes) {
    FrameCells cells{};
    for (std::size_t k = 0; k < bytes.size(); ++k)
        cells[static_cast<std::size_t>(offset) + k] = bytes[k];
    return cells;
}

struct Int16Case {
    std::uint8_t hi, lo;
    int expected;
};
class ReadInt16BETest : public testing::TestWithParam<Int16Case> {};
// Worked case: bytes 0xFF, 0x38 form 0xFF38 = 65336, and as a 16-bit two's complement value that
// is 65336 - 65536 = -200. The 0x80 0x00 and 0x7F 0xFF cases pin the two ends of the range.
TEST_P(ReadInt16BETest, ReadsBigEndianTwosComplement) {
    const auto& c = GetParam();
    EXPECT_EQ(ReadInt16BE(CellsWith(10, {c.hi, c.lo}), 10), c.expected);
}
INSTANTIATE_TEST_SUITE_P(Cases, ReadInt16BETest,
                         testing::Values(Int16Case{0xFF, 0x38, -200}, Int16Case{0x00, 0xC8, 200},
                                         Int16Case{0x80, 0x00, -32768},
                                         Int16Case{0x7F, 0xFF, 32767}, Int16Case{0xFF, 0xFF, -1}));

struct UInt32Case {
    std::vector<std::uint8_t> bytes;
    std::uint32_t expected;
};
class ReadUInt32BETest : public testing::TestWithParam<UInt32Case> {};
// The 0x80 0 0 0 case gives 2147483648, so the top bit must not be read as a sign. The 0 0 1 0
// case gives 256, which checks that the third byte is weighted by 2^8.
TEST_P(ReadUInt32BETest, ReadsTheWholeUnsignedRange) {
    EXPECT_EQ(ReadUInt32BE(CellsWith(220, GetParam().bytes), 220), GetParam().expected);
}
INSTANTIATE_TEST_SUITE_P(Cases, ReadUInt32BETest,
                         testing::Values(UInt32Case{{0, 0, 1, 0}, 256u},
                                         UInt32Case{{0, 1, 0, 0}, 65536u},
                                         UInt32Case{{0x7F, 0xFF, 0xFF, 0xFF}, 2147483647u},
                                         UInt32Case{{0x80, 0, 0, 0}, 2147483648u},
                                         UInt32Case{{0xFF, 0xFF, 0xFF, 0xFF}, 4294967295u}));

// Only the first two characters of HexByte2's result are copied, so no terminator is needed. 171
// is 0xAB, which checks that letters come out in upper case, and 9 and 0 check the leading zero.
TEST(HexByte2, GivesTwoUpperCaseDigits) {
    auto text = [](std::uint8_t b) {
        const auto h = HexByte2(b);
        return std::string(h.data(), 2);
    };
    EXPECT_EQ(text(9), "09");
    EXPECT_EQ(text(171), "AB");
    EXPECT_EQ(text(0), "00");
    EXPECT_EQ(text(0xC0), "C0");
}

struct HexCase {
    const char* text;
    std::uint32_t expected;
};
class ParseHexTextTest : public testing::TestWithParam<HexCase> {};
// The cases show the parsing rules: digits after "0x", "&h" or "&H" are read; reading stops at the
// first non-hex character, so "1g" gives 1 and "g1" gives 0; a bare prefix or empty text gives 0.
// The text is streamed so a failure names its case.
TEST_P(ParseHexTextTest, ReadsDigitsAfterAnOptionalPrefix) {
    EXPECT_EQ(ParseHexText(GetParam().text), GetParam().expected) << GetParam().text;
}
INSTANTIATE_TEST_SUITE_P(Cases, ParseHexTextTest,
                         testing::Values(HexCase{"c0", 192}, HexCase{"0xC0", 192},
                                         HexCase{"&hc0", 192}, HexCase{"&HC0", 192}, HexCase{"", 0},
                                         HexCase{"g1", 0}, HexCase{"1g", 1}, HexCase{"0X", 0},
                                         HexCase{"F", 15}, HexCase{"0", 0}));

}  // namespace
}  // namespace okris
