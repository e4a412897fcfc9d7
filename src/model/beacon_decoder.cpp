#include "model/beacon_decoder.h"

#include <array>
#include <utility>

namespace okris {

namespace {

char HalveRoundingToEven(std::uint8_t b) {
    unsigned half = b / 2u;
    if ((b & 1u) && (half & 1u)) ++half;  // x.5 goes to the even neighbour
    return static_cast<char>(half);
}

std::span<const std::uint8_t, 6> TimeBytes(const FrameCells& cells, int first) {
    return std::span<const std::uint8_t, 6>(cells.data() + first, 6);
}

void DecodeTime(const FrameCells& cells, int first, OnboardTime& field) {
    // An invalid time leaves the field as it was: empty in a fresh record.
    if (auto t = OnboardTime::FromBcd(TimeBytes(cells, first))) field = *t;
}

// The table is constexpr, so each channel compiles to its own load, convert and scale.
template <std::size_t I>
double DecodeChannelFixed(const FrameCells& cells) {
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

using ChannelDecoder = double (*)(const FrameCells&);

template <std::size_t... I>
constexpr std::array<ChannelDecoder, kChannelCount> MakeChannelDecoders(std::index_sequence<I...>) {
    return {&DecodeChannelFixed<I>...};
}
constexpr auto kChannelDecoders = MakeChannelDecoders(std::make_index_sequence<kChannelCount>{});

template <std::size_t First, std::size_t... I>
void DecodeChannelRange(const FrameCells& cells, TelemetryRecord& record,
                        std::index_sequence<I...>) {
    ((record.Values[First + I] = DecodeChannelFixed<First + I>(cells)), ...);
}

template <std::size_t First, std::size_t Last>
void DecodeChannels(const FrameCells& cells, TelemetryRecord& record) {
    DecodeChannelRange<First>(cells, record, std::make_index_sequence<Last - First + 1>{});
}

}  // namespace

double DecodeChannel(const FrameCells& cells, ChannelIndex channel) {
    return kChannelDecoders[static_cast<std::size_t>(channel)](cells);
}

std::string DecodeCallsign(const FrameCells& cells) {
    std::string callsign(6, ' ');
    for (std::size_t k = 0; k < 6; ++k)
        callsign[k] = HalveRoundingToEven(cells[kCallsignFirstCell + k]);
    return callsign;
}

void DecodeBeacon(Session& session) {
    const FrameWorkspace& ws = session.workspace;
    const FrameCells& cells = ws.FrameBuffer;
    TelemetryRecord& record = session.store.Append();

    const std::string source = DecodeCallsign(cells);
    if (source == kOkrisACallsign || source == kOkrisBCallsign) {
        const std::string_view name = source == kOkrisACallsign ? " (OKRIS-A)" : " (OKRIS-B)";
        std::string& label = session.display.Label6;
        label.assign(source);
        label.append(name);
    }

    record.CaptureTime.Assign(ws.CaptureTimeText);
    DecodeTime(cells, kPwrTime1Cell, record.PwrTime1);
    DecodeChannels<0, 29>(cells, record);
    DecodeTime(cells, kAcbTime1Cell, record.AcbTime1);
    DecodeChannels<30, 60>(cells, record);
    DecodeTime(cells, kPwrTime2Cell, record.PwrTime2);
    DecodeChannels<61, 90>(cells, record);
    DecodeTime(cells, kAcbTime2Cell, record.AcbTime2);
    DecodeChannels<91, 100>(cells, record);

    session.display.log.Append(record,
                               std::span<const std::uint8_t, kErrorLogBytes>(
                                   cells.data() + kErrorLogFirstCell, kErrorLogBytes),
                               ws.FrameLength, ws.FrameHexCsvPrefix, ws.FrameHexBytes);
}

}  // namespace okris
