#include "model/beacon_decoder.h"

namespace okris {

double DecodeChannel(const FrameCells& cells, ChannelIndex channel) {
    const FrameField& f = ChannelAt(channel).field;
    double raw = 0;
    switch (f.width) {
        case FieldWidth::UInt8:
            raw = cells[static_cast<std::size_t>(f.first_cell)];
            break;
        case FieldWidth::Int16:
            raw = ReadInt16BE(cells, f.first_cell);
            break;
        case FieldWidth::UInt32:
            raw = ReadUInt32BE(cells, f.first_cell);
            break;
    }
    switch (f.scaling) {
        case Scaling::None:
            return raw;
        case Scaling::Multiply:
            return raw * f.factor;
        case Scaling::Divide:
            return raw / f.factor;
    }
    return raw;
}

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

void DecodeChannels(const FrameCells& cells, TelemetryRecord& record, ChannelIndex first,
                    ChannelIndex last) {
    for (ChannelIndex i = first; i <= last; ++i)
        record.Values[static_cast<std::size_t>(i)] = DecodeChannel(cells, i);
}

}  // namespace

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
    DecodeChannels(cells, record, 0, 29);
    DecodeTime(cells, kAcbTime1Cell, record.AcbTime1);
    DecodeChannels(cells, record, 30, 60);
    DecodeTime(cells, kPwrTime2Cell, record.PwrTime2);
    DecodeChannels(cells, record, 61, 90);
    DecodeTime(cells, kAcbTime2Cell, record.AcbTime2);
    DecodeChannels(cells, record, 91, 100);
    session.display.Text3 = BcdTimeScratchText(TimeBytes(cells, kAcbTime2Cell));

    session.display.log.Append(
        record, std::span<const std::uint8_t, kErrorLogBytes>(cells.data() + kErrorLogFirstCell,
                                                              kErrorLogBytes),
        ws.FrameLength, ws.FrameHexCsvPrefix, ws.FrameHexBytes);
}

}  // namespace okris
