/*
 * Decodes a beacon's channel values and on-board times straight from its cells. Each channel gets
 * its own reader, instantiated from the constexpr table. DecodeChannel looks one up in an array of
 * pointers to those readers, while DecodeChannels calls all 101 in channel order without that
 * indirection.
 */
#include "model/beacon_cells.h"

#include <utility>

namespace okris {
namespace {

// The table is constexpr, so each channel compiles to its own load, convert and scale.
template <std::size_t I>
double DecodeChannelFixed(BeaconCells cells) {
    constexpr FrameField f = kChannels[I].field;
    double raw;
    if constexpr (f.width == FieldWidth::UInt8)
        raw = cells[f.first_cell];
    else if constexpr (f.width == FieldWidth::Int16)
        raw = ReadInt16BE(cells, f.first_cell);
    else
        raw = ReadUInt32BE(cells, f.first_cell);
    return ScaledValue(f, raw);
}

using ChannelDecoder = double (*)(BeaconCells);

template <std::size_t... I>
constexpr std::array<ChannelDecoder, kChannelCount> MakeChannelDecoders(std::index_sequence<I...>) {
    return {&DecodeChannelFixed<I>...};
}
constexpr auto kChannelDecoders = MakeChannelDecoders(std::make_index_sequence<kChannelCount>{});

template <std::size_t... I>
void DecodeAll(BeaconCells cells, std::span<double, kChannelCount> values,
               std::index_sequence<I...>) {
    ((values[I] = DecodeChannelFixed<I>(cells)), ...);
}

}  // namespace

double DecodeChannel(BeaconCells cells, ChannelIndex channel) {
    return kChannelDecoders[static_cast<std::size_t>(channel)](cells);
}

void DecodeChannels(BeaconCells cells, std::span<double, kChannelCount> values) {
    DecodeAll(cells, values, std::make_index_sequence<kChannelCount>{});
}

OnboardTime DecodeOnboardTime(BeaconCells cells, int first_cell) {
    const auto bytes = cells.Cells(first_cell, 6);
    // Bytes that form no valid BCD time give a default OnboardTime, not an error.
    return OnboardTime::FromBcd(std::span<const std::uint8_t, 6>(bytes.data(), 6))
        .value_or(OnboardTime{});
}

}  // namespace okris
