/*
 * Tells which satellite a beacon came from by its callsign. CallsignOf copies only the callsign
 * cells into a zeroed frame for DecodeCallsign. The decoded text is compared exactly against the
 * two known callsigns, and RecordSatelliteName gives each result's display name.
 */
#include "model/record_satellite.h"

#include <algorithm>

#include "model/beacon_decoder.h"

namespace okris {
namespace {

constexpr std::size_t kCallsignCells = 6;

}  // namespace

std::string CallsignOf(BeaconCells cells) {
    // Only the callsign's cells: the rest of a frame is not read.
    FrameCells frame{};
    // All other cells of `frame` stay zero.
    const auto callsign = cells.Cells(kCallsignFirstCell, kCallsignCells);
    std::copy(callsign.begin(), callsign.end(), frame.begin() + kCallsignFirstCell);
    return DecodeCallsign(frame);
}

RecordSatellite RecordSatelliteOfCallsign(std::string_view callsign) {
    if (callsign == kOkrisACallsign) return RecordSatellite::OkrisA;
    if (callsign == kOkrisBCallsign) return RecordSatellite::OkrisB;
    // Any other text, an empty one included, counts as others.
    return RecordSatellite::Others;
}

RecordSatellite RecordSatelliteOf(BeaconCells cells) {
    return RecordSatelliteOfCallsign(CallsignOf(cells));
}

std::string_view RecordSatelliteName(RecordSatellite satellite) {
    switch (satellite) {
        case RecordSatellite::OkrisA:
            return "OKRIS-A";
        case RecordSatellite::OkrisB:
            return "OKRIS-B";
        case RecordSatellite::Others:
            break;
    }
    // Others, and any value outside the enumerators, fall through to "others".
    return "others";
}

}  // namespace okris
