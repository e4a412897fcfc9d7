#include "model/beacon_decoder.h"

#include <cstring>

namespace okris {

namespace {

char HalveRoundingToEven(std::uint8_t b) {
    unsigned half = b / 2u;
    if ((b & 1u) && (half & 1u)) ++half;  // x.5 goes to the even neighbour
    return static_cast<char>(half);
}

// Where the decoded cells 8 to 263 are in the archive: inside the frame bytes just kept for the
// hex line when those hold exactly the cells (a beacon read from a file always does), else in a
// copy of their own.
FrameArchive::Position KeepCells(FrameArchive& archive, const FrameWorkspace& ws,
                                 FrameArchive::Position hex_at) {
    const std::size_t shift = ws.FrameHexCsvPrefix ? 1 : 0;  // SatNOGS bytes start at cell 1
    const std::size_t first = kBeaconFirstCell - shift;
    const std::uint8_t* cells = ws.FrameBuffer.data() + kBeaconFirstCell;
    if (ws.FrameHexBytes.size() >= first + kBeaconCellCount &&
        std::memcmp(ws.FrameHexBytes.data() + first, cells, kBeaconCellCount) == 0)
        return FrameArchive::Offset(hex_at, static_cast<std::uint32_t>(first));
    return archive.Append(std::span<const std::uint8_t>(cells, kBeaconCellCount));
}

}  // namespace

double DecodeChannel(const FrameCells& cells, ChannelIndex channel) {
    return DecodeChannel(BeaconCells(cells), channel);
}

std::string DecodeCallsign(const FrameCells& cells) {
    std::string callsign(6, ' ');
    for (std::size_t k = 0; k < 6; ++k)
        callsign[k] = HalveRoundingToEven(cells[kCallsignFirstCell + k]);
    return callsign;
}

bool IsOkrisCallsign(std::string_view callsign) {
    return callsign == kOkrisACallsign || callsign == kOkrisBCallsign;
}

std::string_view SatelliteSuffix(std::string_view callsign) {
    if (callsign == kOkrisACallsign) return " (OKRIS-A)";
    if (callsign == kOkrisBCallsign) return " (OKRIS-B)";
    return {};
}

void DecodeBeacon(Session& session) {
    DecodeBeacon(session, DecodeCallsign(session.workspace.FrameBuffer));
}

void DecodeBeacon(Session& session, std::string_view source) {
    const FrameWorkspace& ws = session.workspace;

    if (IsOkrisCallsign(source)) {
        std::string& label = session.display.satellite_identification;
        label.assign(source);
        label.append(SatelliteSuffix(source));
    }

    FrameArchive& archive = session.store.Archive();
    const FrameArchive::Position hex_at = archive.Append(ws.FrameHexBytes);
    const FrameArchive::Position cells_at = KeepCells(archive, ws, hex_at);
    session.store.Append(ws.CaptureTimeText, cells_at);

    session.display.log.Append(session.store.SharedArchive(), {.hex_at = hex_at,
                                                               .hex_count = ws.FrameHexBytes.size(),
                                                               .frame_length = ws.FrameLength,
                                                               .cells_at = cells_at,
                                                               .csv_prefix = ws.FrameHexCsvPrefix});
}

}  // namespace okris
