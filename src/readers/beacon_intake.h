// Where both readers hand over a frame of beacon length: every such frame becomes a record, except
// that the OKRIS-only filter leaves out other callsigns; the file's summary counts both kinds.
#pragma once

#include "model/session.h"
#include "readers/read_summary.h"

namespace okris {

void TakeBeaconFrame(Session& session, ReadSummary& summary);

}  // namespace okris
