// Soft-decision repair of a frame whose CRC failed: the channel bits recently sliced, each with its
// certainty, and a re-decoding of one stretch between flags with its one or two least certain
// channel bits flipped. A flipped channel bit changes several data bits after descrambling and
// NRZI, so each try decodes the stretch again from the channel bits.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "audio/demodulator.h"

namespace okris::audio {

class FrameRepair {
  public:
    // A bit is doubtful when its certainty is below `doubt_share` of the frame's mean.
    FrameRepair(bool scrambled, double doubt_share);

    void Push(std::uint8_t channel_bit, float certainty);

    // The frame (without its check sequence) from channel bits [first_bit, end_bit) after flipping
    // the fewest of its least certain bits that make the CRC hold and `check` accept it; the
    // number of bits flipped, or nothing.
    std::optional<int> Repair(std::int64_t first_bit, std::int64_t end_bit,
                              const RepairCheck& check, std::vector<std::uint8_t>& frame);

  private:
    bool DecodeWith(std::int64_t first_bit, std::int64_t end_bit,
                    std::span<const std::int64_t> flips, const RepairCheck& check,
                    std::vector<std::uint8_t>& frame);

    bool scrambled_;
    double doubt_share_;
    std::vector<std::uint8_t> channel_;  // ring, indexed by bit index modulo its size
    std::vector<float> certainty_;
    std::int64_t pushed_ = 0;
    std::vector<std::uint8_t> data_bits_;
};

}  // namespace okris::audio
