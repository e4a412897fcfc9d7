// Takes back what raised-cosine pulses, after the filter matched to them, spread onto the bits
// either side: each bit's soft value less a share of the typical level times the signs of its
// neighbours (the previous one as corrected, the next one as first heard). Needs the next bit, so
// each value comes out one bit late.
#pragma once

#include <optional>

namespace okris::audio {

class IsiCanceller {
  public:
    explicit IsiCanceller(float share) : share_(share) {}

    std::optional<float> Push(float soft) {
        if (!holding_) {
            held_ = soft;
            holding_ = true;
            return std::nullopt;
        }
        level_ += kLevelWeight * ((held_ < 0 ? -held_ : held_) - level_);
        const float spread = share_ * level_ * (Sign(previous_) + Sign(soft));
        const float corrected = held_ - spread;
        previous_ = corrected;
        held_ = soft;
        return corrected;
    }

  private:
    static constexpr float kLevelWeight = 1.0F / 64;  // the typical level over some 64 bits
    static float Sign(float value) { return value > 0 ? 1.0F : -1.0F; }

    float share_;
    float level_ = 0;
    float held_ = 0;
    float previous_ = 0;
    bool holding_ = false;
};

}  // namespace okris::audio
