// Frames for the modulation tests: beacon-sized, their bytes drawn from a seed.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "hdlc_bits.h"

namespace okris::modulation::test {

using Bytes = std::vector<std::uint8_t>;

inline std::vector<Bytes> SeededFrames(int count, std::size_t length, std::uint64_t seed) {
    std::mt19937_64 random(seed);
    std::vector<Bytes> frames(static_cast<std::size_t>(count), Bytes(length));
    for (Bytes& frame : frames)
        for (std::uint8_t& b : frame) b = static_cast<std::uint8_t>(random() >> 56);
    return frames;
}

// Every bit the modulator sends for `frames` appended one after another,
// each with its flags.
inline std::vector<std::uint8_t> SentBits(const std::vector<Bytes>& frames, int flags_before,
                                          int flags_after) {
    std::vector<std::uint8_t> bits;
    for (const Bytes& frame : frames) {
        const std::vector<std::uint8_t> more = HdlcBits(frame, flags_before, flags_after);
        bits.insert(bits.end(), more.begin(), more.end());
    }
    return bits;
}

}  // namespace okris::modulation::test
