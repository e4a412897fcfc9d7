// NRZI: a 1 keeps the level, a 0 changes it, so the data survives an inverted signal.
#pragma once

#include <cstdint>

namespace okris::audio {

class NrziDecoder {
  public:
    std::uint8_t Push(std::uint8_t level) {
        const auto bit = static_cast<std::uint8_t>(level == last_ ? 1 : 0);
        last_ = level;
        return bit;
    }

  private:
    std::uint8_t last_ = 0;
};

}  // namespace okris::audio
