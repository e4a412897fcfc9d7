// The bytes of every decoded frame, kept once for the record store and the log: append-only
// blocks whose memory is written once and never moved, cleared or freed before the session ends.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "model/huge_page_block.h"

namespace okris {

class FrameArchive {
  public:
    // Where appended bytes lie: a block and an offset in it, packed.
    using Position = std::uint64_t;

    // Keeps `bytes` in one piece (never across two blocks) and says where.
    Position Append(std::span<const std::uint8_t> bytes);

    const std::uint8_t* At(Position at) const {
        return blocks_[static_cast<std::size_t>(at >> 32)].get() + (at & 0xFFFFFFFFu);
    }
    // Takes over `other`'s blocks after its own (`other` is left empty) and appends into the last
    // of them from now on. A position in `other` plus the returned shift is the same bytes here.
    Position Adopt(FrameArchive&& other);

    // `at` moved by `delta` bytes inside the same piece.
    static Position Offset(Position at, std::uint32_t delta) { return at + delta; }

  private:
    static constexpr std::size_t kBlockBytes = std::size_t{4} << 20;
    std::vector<HugePageBlock> blocks_;
    std::size_t used_in_last_ = 0, last_capacity_ = 0;
};

}  // namespace okris
