// Builds beacon frames from channel values with the channel table: the inverse of the decoder,
// for the sample generator, tests and benchmarks.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "model/channel_catalogue.h"

namespace okris {

class RecordStore;

using BcdTime = std::array<std::uint8_t, 6>;

// Two-digit year, month, day, hour, minute, second as BCD bytes.
BcdTime ToBcd(int yy, int month, int day, int hour, int minute, int second);

struct BeaconContent {
    std::string_view source_callsign = "QT7KVA";
    std::string_view destination_callsign = "CQ    ";
    std::uint8_t type_byte = 0;
    std::size_t frame_length = 270;  // type byte included
    BcdTime pwr_time1{}, pwr_time2{}, acb_time1{}, acb_time2{};
    std::array<std::int64_t, kChannelCount> raw{};  // field values before scaling
    std::array<std::uint8_t, 35> error_log{};
};

// The raw field that decodes to `value` (nearest), and the value a raw field decodes to.
std::int64_t RawFieldFor(ChannelIndex channel, double value);
double ValueOfRawField(ChannelIndex channel, std::int64_t raw);

// The unstuffed frame, type byte first.
std::vector<std::uint8_t> BuildBeaconFrame(const BeaconContent& content);

// Appends the record of the beacon `content` describes, received at `capture_time`: the store
// then hands back ValueOfRawField of each raw field.
void AppendRecord(RecordStore& store, std::string_view capture_time,
                  const BeaconContent& content = {});

}  // namespace okris
