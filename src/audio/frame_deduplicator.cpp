/*
 * Compares new bytes with up to kRemembered recent frames within the window. A new frame is
 * appended until the list is full, then overwrites the oldest entry in ring order.
 */
#include "audio/frame_deduplicator.h"

#include <algorithm>

namespace okris::audio {

bool FrameDeduplicator::FirstSighting(std::span<const std::uint8_t> bytes, std::int64_t end_sample,
                                      std::int64_t window) {
    for (const Seen& seen : recent_) {
        if (end_sample - seen.end_sample <= window && std::ranges::equal(seen.bytes, bytes))
            return false;
    }
    if (recent_.size() < kRemembered) {
        recent_.push_back({std::vector<std::uint8_t>(bytes.begin(), bytes.end()), end_sample});
    } else {
        // Reuses the slot's buffer instead of allocating a new one.
        recent_[next_].bytes.assign(bytes.begin(), bytes.end());
        recent_[next_].end_sample = end_sample;
        next_ = (next_ + 1) % kRemembered;
    }
    return true;
}

}  // namespace okris::audio
