/*
 * Append copies bytes into the newest block, starting a fresh one when they don't fit. It returns
 * a Position that packs the block index into the high 32 bits and the offset into the low 32.
 * Adopt moves another archive's blocks onto the end and returns the shift for its positions.
 */
#include "model/frame_archive.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace okris {

FrameArchive::Position FrameArchive::Append(std::span<const std::uint8_t> bytes) {
    const std::size_t n = bytes.size();
    // The offset test keeps the packed offset within 32 bits.
    if (blocks_.empty() || last_capacity_ - used_in_last_ < n || used_in_last_ > 0xFFFFFFFFu) {
        // A frame longer than a block gets a block of its own.
        last_capacity_ = std::max(kBlockBytes, n);
        blocks_.push_back(AllocateHugePageBlock(last_capacity_));
        used_in_last_ = 0;
    }
    // Block 2 at offset 100 packs as (2 << 32) | 100.
    const Position at = (static_cast<Position>(blocks_.size() - 1) << 32) | used_in_last_;
    if (n > 0) std::memcpy(blocks_.back().get() + used_in_last_, bytes.data(), n);
    used_in_last_ += n;
    return at;
}

FrameArchive::Position FrameArchive::Adopt(FrameArchive&& other) {
    // Taken before moving: with three blocks here, the other archive's block 0 becomes block 3.
    const Position shift = static_cast<Position>(blocks_.size()) << 32;
    // With nothing to adopt, the own last block stays the append target.
    if (other.blocks_.empty()) return shift;
    for (HugePageBlock& block : other.blocks_) blocks_.push_back(std::move(block));
    used_in_last_ = std::exchange(other.used_in_last_, 0);
    last_capacity_ = std::exchange(other.last_capacity_, 0);
    other.blocks_.clear();
    return shift;
}

}  // namespace okris
