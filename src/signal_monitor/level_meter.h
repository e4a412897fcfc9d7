// The level of the last ~0.5 s of audio, kept as sums over 50 ms pieces so that adding samples
// costs a few operations each and a reading costs a dozen pieces, whatever the sample rate.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "signal_monitor/level_reading.h"

namespace okris {

class LevelMeter {
  public:
    explicit LevelMeter(int sample_rate);

    void Add(std::span<const std::int16_t> samples);
    LevelReading Reading() const;
    void Clear();

  private:
    struct Piece {
        double sum_of_squares = 0;
        std::int64_t samples = 0;
        std::int64_t clipped = 0;
        int peak = 0;  // largest magnitude, up to 32768
    };

    std::int64_t piece_length_;
    std::vector<Piece> done_;  // a ring of the last complete pieces
    std::size_t next_done_ = 0;
    std::size_t done_count_ = 0;
    Piece current_;
};

}  // namespace okris
