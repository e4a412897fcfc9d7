#include "forward/received_beacon.h"

#include <algorithm>

#include "model/beacon_cells.h"
#include "model/beacon_decoder.h"
#include "model/utc_time_argument.h"

namespace okris {
namespace {

// The AX.25 frame starts at cell 1: its byte k sits in cell k + 1.
constexpr std::size_t kFirstCellInFrame = kBeaconFirstCell - 1;

}  // namespace

std::string_view SatelliteName(Satellite satellite) {
    return satellite == Satellite::OkrisA ? "OKRIS-A" : "OKRIS-B";
}

ReceivedBeaconTake TakeReceivedBeacon(const Session& session, std::int64_t record_number) {
    ReceivedBeaconTake take;
    if (!session.store.Holds(record_number)) return take;
    const BeaconCells cells = session.store.Cells(record_number);
    const FrameWorkspace& ws = session.workspace;
    // The workspace must still hold that record's KISS frame; anything else (a SatNOGS line, a
    // later frame) would send bytes this record was not made from.
    const std::span<const std::uint8_t> kiss(ws.FrameHexBytes);
    if (ws.FrameHexCsvPrefix || kiss.size() < kBeaconFirstCell + kBeaconCellCount ||
        !std::ranges::equal(kiss.subspan(kBeaconFirstCell, kBeaconCellCount), cells.All()))
        return take;

    const std::string callsign = DecodeCallsign(ws.FrameBuffer);
    if (!IsOkrisCallsign(callsign)) {
        take.foreign = true;
        return take;
    }
    const std::optional<std::chrono::sys_seconds> time =
        ParseReceptionTime(session.store.CaptureTime(record_number));
    if (!time) {
        take.missing_time = true;
        return take;
    }
    take.beacon = ReceivedBeacon{
        .satellite = callsign == kOkrisACallsign ? Satellite::OkrisA : Satellite::OkrisB,
        .reception_time = *time,
        .frame = std::vector<std::uint8_t>(kiss.begin() + 1, kiss.end()),
    };
    return take;
}

void DecodeFrameValues(std::span<const std::uint8_t> frame,
                       std::span<double, kChannelCount> values) {
    // Cells a short frame does not reach read as zero.
    std::array<std::uint8_t, kBeaconCellCount> cells{};
    if (frame.size() > kFirstCellInFrame) {
        const auto beacon = frame.subspan(kFirstCellInFrame);
        std::copy_n(beacon.begin(), std::min(beacon.size(), cells.size()), cells.begin());
    }
    DecodeChannels(BeaconCells(cells.data()), values);
}

}  // namespace okris
