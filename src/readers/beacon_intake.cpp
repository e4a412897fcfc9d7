/*
 * Counts each beacon-length frame and reads its source callsign from the frame buffer. It decodes
 * the frame unless the OKRIS-only filter leaves out a foreign callsign, and it also counts the
 * foreign beacons it keeps.
 */
#include "readers/beacon_intake.h"

#include <string>

#include "model/beacon_decoder.h"

namespace okris {

void TakeBeaconFrame(Session& session, ReadSummary& summary) {
    ++summary.beacons;
    const std::string source = DecodeCallsign(session.workspace.FrameBuffer);
    if (!IsOkrisCallsign(source)) {
        if (session.okris_only) {
            ++summary.foreign_left_out;
            return;
        }
        ++summary.foreign_records;
    }
    DecodeBeacon(session, source);
}

}  // namespace okris
