// The one object that owns the run's state: frame workspace, record store and display state.
// The window and okris-cli each hold one; every operation takes it explicitly.
#pragma once

#include <cstdint>
#include <functional>

#include "model/display_state.h"
#include "model/frame_workspace.h"
#include "model/record_store.h"

namespace okris {

struct Session {
    FrameWorkspace workspace;
    RecordStore store;
    DisplayState display;
    char decimal_separator = '.';  // the user's locale decides
    // conf.ini's SettingKey::OkrisOnly, okris-cli --okris-only: beacons of other callsigns make
    // no record.
    bool okris_only = false;
    // Called right after a KISS data frame, from a capture file or a live source, made record
    // `record_number`; the workspace still holds that frame. okris-cli forwards through it;
    // SatNOGS imports never call it, for those frames are other stations' receptions.
    std::function<void(std::int64_t record_number)> kiss_record_added;
};

}  // namespace okris
