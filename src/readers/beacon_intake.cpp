#include "readers/beacon_intake.h"

#include "model/beacon_decoder.h"

namespace okris {

void TakeBeaconFrame(Session& session, ReadSummary& summary) {
    ++summary.beacons;
    if (!IsOkrisCallsign(DecodeCallsign(session.workspace.FrameBuffer))) {
        if (session.okris_only) {
            ++summary.foreign_left_out;
            return;
        }
        ++summary.foreign_records;
    }
    DecodeBeacon(session);
}

}  // namespace okris
