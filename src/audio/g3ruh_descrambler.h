// The G3RUH descrambler, 1 + x^12 + x^17: self-synchronising after 17 bits. Inverting every input
// bit inverts every output bit (three terms), which NRZI decoding then ignores.
#pragma once

#include <cstdint>

namespace okris::audio {

class G3ruhDescrambler {
  public:
    std::uint8_t Push(std::uint8_t channel_bit) {
        const auto out =
            static_cast<std::uint8_t>((channel_bit ^ (history_ >> 11) ^ (history_ >> 16)) & 1U);
        history_ = ((history_ << 1) | channel_bit) & 0x1FFFFU;
        return out;
    }

  private:
    std::uint32_t history_ = 0;  // the last 17 channel bits, newest lowest
};

}  // namespace okris::audio
