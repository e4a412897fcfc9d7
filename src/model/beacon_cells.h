// Where a beacon keeps what a record is decoded from, and the decoding itself: cells 8 to 263
// hold the source callsign, the four on-board times, the 101 channel fields and the error log.
// Records keep these bytes and decode a value whenever it is asked for.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "model/byte_fields.h"
#include "model/channel_catalogue.h"
#include "model/telemetry_record.h"

namespace okris {

inline constexpr int kCallsignFirstCell = 8;
inline constexpr int kPwrTime1Cell = 22;
inline constexpr int kPwrTime2Cell = 84;
inline constexpr int kAcbTime1Cell = 146;
inline constexpr int kAcbTime2Cell = 172;
inline constexpr int kErrorLogFirstCell = 229;
inline constexpr std::size_t kErrorLogBytes = 35;  // seven entries of five bytes
inline constexpr int kBeaconFirstCell = kCallsignFirstCell;
inline constexpr int kBeaconLastCell = kErrorLogFirstCell + static_cast<int>(kErrorLogBytes) - 1;
inline constexpr std::size_t kBeaconCellCount = kBeaconLastCell - kBeaconFirstCell + 1;  // 256

// Cells 8 to 263 of a beacon, wherever they are kept, indexed by cell number.
class BeaconCells {
  public:
    explicit BeaconCells(const FrameCells& cells) : first_(cells.data() + kBeaconFirstCell) {}
    // `first` points at cell 8 and kBeaconCellCount bytes follow.
    explicit BeaconCells(const std::uint8_t* first) : first_(first) {}
    std::uint8_t operator[](std::size_t cell) const { return first_[cell - kBeaconFirstCell]; }
    std::span<const std::uint8_t> Cells(int first, std::size_t count) const {
        return {first_ + (first - kBeaconFirstCell), count};
    }
    std::span<const std::uint8_t, kBeaconCellCount> All() const {
        return std::span<const std::uint8_t, kBeaconCellCount>(first_, kBeaconCellCount);
    }

  private:
    const std::uint8_t* first_;
};

// The value a channel's field holds in the cells, scaled as the channel table says.
double DecodeChannel(BeaconCells cells, ChannelIndex channel);
// All 101 values in channel order.
void DecodeChannels(BeaconCells cells, std::span<double, kChannelCount> values);
// The on-board time at `first_cell`; empty when the six BCD bytes are no valid time.
OnboardTime DecodeOnboardTime(BeaconCells cells, int first_cell);

}  // namespace okris
