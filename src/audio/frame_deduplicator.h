// One copy of each frame: several decoders find the same frame within a few bits of each other.
// Remembers the frames let through recently (a bounded number), not all of them.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace okris::audio {

class FrameDeduplicator {
  public:
    // False when the same bytes ended within `window` samples before `end_sample`.
    bool FirstSighting(std::span<const std::uint8_t> bytes, std::int64_t end_sample,
                       std::int64_t window);

  private:
    struct Seen {
        std::vector<std::uint8_t> bytes;
        std::int64_t end_sample = 0;
    };
    static constexpr std::size_t kRemembered = 32;
    std::vector<Seen> recent_;
    std::size_t next_ = 0;
};

}  // namespace okris::audio
