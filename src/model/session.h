// The one object that owns the run's state: frame workspace, record store and display state.
// The window and okris-cli each hold one; every operation takes it explicitly.
#pragma once

#include "model/display_state.h"
#include "model/frame_workspace.h"
#include "model/record_store.h"

namespace okris {

struct Session {
    FrameWorkspace workspace;
    RecordStore store;
    DisplayState display;
    char decimal_separator = '.';  // the user's locale decides
    // conf.ini OKRIS_ONLY, okris-cli --okris-only: beacons of other callsigns make no record.
    bool okris_only = false;
};

}  // namespace okris
