/*
 * Works the other way from decoding. Engineering values become raw field integers, and those raw
 * integers, together with callsigns, BCD times and the error log, are laid out in a beacon frame.
 * A store record is then cut from that frame.
 */
#include "model/beacon_builder.h"

#include <algorithm>
#include <cmath>

#include "model/beacon_decoder.h"
#include "model/record_store.h"

namespace okris {

BcdTime ToBcd(int yy, int month, int day, int hour, int minute, int second) {
    // Two decimal digits per byte, tens in the high nibble: 59 becomes 0x59, so only 0 to 99 fit.
    auto bcd = [](int v) { return static_cast<std::uint8_t>((v / 10) << 4 | (v % 10)); };
    return {bcd(yy), bcd(month), bcd(day), bcd(hour), bcd(minute), bcd(second)};
}

std::int64_t RawFieldFor(ChannelIndex channel, double value) {
    const FrameField& f = ChannelAt(channel).field;
    double raw = value;
    // Undoes the field's scaling: a Multiply field with factor 0.1 and value 12.3 gives 123 after
    // rounding to nearest.
    if (f.scaling == Scaling::Multiply) raw = value / f.factor;
    if (f.scaling == Scaling::Divide) raw = value * f.factor;
    return std::llround(raw);
}

double ValueOfRawField(ChannelIndex channel, std::int64_t raw) {
    return ScaledValue(ChannelAt(channel).field, static_cast<double>(raw));
}

std::vector<std::uint8_t> BuildBeaconFrame(const BeaconContent& c) {
    // Built at least 264 bytes long before any field is written, then resized to frame_length at
    // the end, so a shorter frame loses whatever lay past that length.
    std::vector<std::uint8_t> frame(std::max<std::size_t>(c.frame_length, 264), 0);
    frame[0] = c.type_byte;
    for (std::size_t k = 0; k < 6; ++k) {
        // As in AX.25 address fields, each character is shifted left by one; callsigns are padded
        // with spaces to six and cut at six.
        frame[1 + k] = static_cast<std::uint8_t>(
            k < c.destination_callsign.size() ? c.destination_callsign[k] << 1 : ' ' << 1);
        frame[kCallsignFirstCell + k] = static_cast<std::uint8_t>(
            k < c.source_callsign.size() ? c.source_callsign[k] << 1 : ' ' << 1);
    }
    frame[7] = 0x60;
    frame[14] = 0x61;
    frame[15] = 0x03;
    frame[16] = 0xF0;
    auto put_time = [&](int cell, const BcdTime& t) {
        std::copy(t.begin(), t.end(), frame.begin() + cell);
    };
    put_time(kPwrTime1Cell, c.pwr_time1);
    put_time(kPwrTime2Cell, c.pwr_time2);
    put_time(kAcbTime1Cell, c.acb_time1);
    put_time(kAcbTime2Cell, c.acb_time2);
    for (ChannelIndex i = 0; i < kChannelCount; ++i) {
        const FrameField& f = ChannelAt(i).field;
        const auto raw = static_cast<std::uint64_t>(c.raw[static_cast<std::size_t>(i)]);
        const std::size_t cell = static_cast<std::size_t>(f.first_cell);
        const int bytes = f.width == FieldWidth::UInt8 ? 1 : f.width == FieldWidth::Int16 ? 2 : 4;
        // Most significant byte first: a two-byte field with raw 0x1234 gets 0x12 and then 0x34; a
        // negative raw keeps its two's-complement low bytes.
        for (int b = 0; b < bytes; ++b)
            frame[cell + static_cast<std::size_t>(b)] =
                static_cast<std::uint8_t>(raw >> (8 * (bytes - 1 - b)));
    }
    std::copy(c.error_log.begin(), c.error_log.end(), frame.begin() + kErrorLogFirstCell);
    frame.resize(c.frame_length);
    return frame;
}

void AppendRecord(RecordStore& store, std::string_view capture_time, const BeaconContent& content) {
    const std::vector<std::uint8_t> frame = BuildBeaconFrame(content);
    // Only the part of the frame from kBeaconFirstCell on is handed to the store.
    store.Append(capture_time, BeaconCells(frame.data() + kBeaconFirstCell));
}

}  // namespace okris
