// Which satellite sent a record: the beacon's source callsign, OKRIS-A (QT7KVA), OKRIS-B (QT7KVB)
// or any other station's. The chart splits its series by it and okris-cli --satellite selects by
// it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "model/beacon_cells.h"

namespace okris {

enum class RecordSatellite : std::uint8_t { OkrisA, OkrisB, Others };
inline constexpr std::array<RecordSatellite, 3> kRecordSatellites = {
    RecordSatellite::OkrisA, RecordSatellite::OkrisB, RecordSatellite::Others};

// The source callsign in cells 8 to 13, as DecodeCallsign reads it from a frame.
std::string CallsignOf(BeaconCells cells);
RecordSatellite RecordSatelliteOfCallsign(std::string_view callsign);
RecordSatellite RecordSatelliteOf(BeaconCells cells);
// "OKRIS-A", "OKRIS-B" or "others".
std::string_view RecordSatelliteName(RecordSatellite satellite);

}  // namespace okris
