// The descrambler undoes the G3RUH scrambler from any starting state, NRZI ignores polarity, and
// both together turn an inverted channel back into the same data.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "audio/g3ruh_descrambler.h"
#include "audio/nrzi_decoder.h"

namespace okris::audio {
namespace {

using Bits = std::vector<std::uint8_t>;

// Takes the low bit of each draw from a seeded mt19937, so a seed gives the same bits on every
// run.
Bits RandomBits(std::size_t count, std::uint32_t seed) {
    std::mt19937 random(seed);
    Bits bits(count);
    for (auto& bit : bits) bit = static_cast<std::uint8_t>(random() & 1);
    return bits;
}

// The transmitter's side: out = in + out(-12) + out(-17).
Bits Scramble(const Bits& bits, std::uint32_t state) {
    Bits out;
    for (const std::uint8_t bit : bits) {
        // Each sent bit enters the state at bit 0, so bits 11 and 16 are the outputs 12 and 17
        // bits back; the mask keeps 17 bits of history.
        const auto sent = static_cast<std::uint8_t>((bit ^ (state >> 11) ^ (state >> 16)) & 1);
        state = ((state << 1) | sent) & 0x1FFFF;
        out.push_back(sent);
    }
    return out;
}

// A fresh descrambler on each call starts without knowing the transmitter's state.
Bits Descramble(const Bits& bits) {
    G3ruhDescrambler descrambler;
    Bits out;
    for (const std::uint8_t bit : bits) out.push_back(descrambler.Push(bit));
    return out;
}

Bits Invert(Bits bits) {
    for (auto& bit : bits) bit ^= 1;
    return bits;
}

Bits Tail(const Bits& bits, std::size_t skip) {
    return Bits(bits.begin() + static_cast<long>(skip), bits.end());
}

struct ScramblerCase {
    std::uint32_t seed;
    std::uint32_t transmitter_state;  // the receiver does not know it
};

class DescramblerTest : public testing::TestWithParam<ScramblerCase> {};

TEST_P(DescramblerTest, UndoesTheScramblerAfterSeventeenBits) {
    const Bits data = RandomBits(2000, GetParam().seed);
    const Bits sent = Scramble(data, GetParam().transmitter_state);
    // Makes sure the scrambler changed the data, so that a pass-through would fail.
    EXPECT_NE(sent, data);
    // The first 17 outputs depend on the descrambler's unknown starting state, so only the rest
    // are compared.
    EXPECT_EQ(Tail(Descramble(sent), 17), Tail(data, 17));
}

TEST_P(DescramblerTest, InvertedChannelGivesInvertedData) {
    const Bits data = RandomBits(2000, GetParam().seed);
    const Bits sent = Scramble(data, GetParam().transmitter_state);
    // Each output is the XOR of three received bits; inverting all three flips the result, so the
    // descrambler alone yields inverted data.
    EXPECT_EQ(Tail(Descramble(Invert(sent)), 17), Tail(Invert(data), 17));
}

TEST_P(DescramblerTest, OneChannelErrorSpoilsThreeBits) {
    const Bits data = RandomBits(2000, GetParam().seed);
    Bits sent = Scramble(data, GetParam().transmitter_state);
    sent[1000] ^= 1;
    const Bits received = Descramble(sent);
    int wrong = 0;
    for (std::size_t k = 17; k < data.size(); ++k) wrong += received[k] != data[k];
    // The flipped bit reaches the output three times: at once, then 12 and 17 bits later through
    // the taps.
    EXPECT_EQ(wrong, 3);
    EXPECT_NE(received[1000], data[1000]);
    EXPECT_NE(received[1012], data[1012]);
    EXPECT_NE(received[1017], data[1017]);
}

INSTANTIATE_TEST_SUITE_P(States, DescramblerTest,
                         testing::Values(ScramblerCase{1, 0}, ScramblerCase{2, 0x1FFFF},
                                         ScramblerCase{3, 0x0A5A5}, ScramblerCase{4, 0x10001}));

class NrziTest : public testing::TestWithParam<std::uint32_t> {};

Bits NrziEncode(const Bits& data, std::uint8_t level) {
    Bits levels;
    for (const std::uint8_t bit : data) {
        // A 0 toggles the level and a 1 keeps it, so the data lies in the changes of level, not in
        // the levels.
        if (bit == 0) level ^= 1;
        levels.push_back(level);
    }
    return levels;
}

Bits NrziDecode(const Bits& levels) {
    NrziDecoder decoder;
    Bits data;
    for (const std::uint8_t level : levels) data.push_back(decoder.Push(level));
    return data;
}

TEST_P(NrziTest, DecodesEitherPolarity) {
    const Bits data = RandomBits(500, GetParam());
    const Bits levels = NrziEncode(data, 0);
    // The first output compares against a level the decoder never saw, so it is dropped; inverted
    // levels and a start level of 1 have the same changes and decode alike.
    EXPECT_EQ(Tail(NrziDecode(levels), 1), Tail(data, 1));
    EXPECT_EQ(Tail(NrziDecode(Invert(levels)), 1), Tail(data, 1));
    EXPECT_EQ(Tail(NrziDecode(NrziEncode(data, 1)), 1), Tail(data, 1));
}

INSTANTIATE_TEST_SUITE_P(Seeds, NrziTest, testing::Values(11U, 12U, 13U));

}  // namespace
}  // namespace okris::audio
