// Turns the beacon frame in the workspace into the next telemetry record.
#pragma once

#include <cstdint>
#include <string_view>

#include "model/beacon_cells.h"
#include "model/byte_fields.h"
#include "model/session.h"

namespace okris {

inline constexpr std::string_view kOkrisACallsign = "QT7KVA";
inline constexpr std::string_view kOkrisBCallsign = "QT7KVB";
// A beacon's cells run to 263: with the type byte, frames of 270 bytes or more cover it.
inline constexpr std::int64_t kMinBeaconFrameLength = 270;

// The value a channel's field holds in the cells, scaled as the channel table says.
double DecodeChannel(const FrameCells& cells, ChannelIndex channel);

// Source callsign: each address byte halved, rounded half to even.
std::string DecodeCallsign(const FrameCells& cells);

// Whether a source callsign is OKRIS-A's or OKRIS-B's.
bool IsOkrisCallsign(std::string_view callsign);
// What the identification adds to an OKRIS callsign: " (OKRIS-A)" or " (OKRIS-B)"; else nothing.
std::string_view SatelliteSuffix(std::string_view callsign);

// Raises RecordCount with a record of the cells; sets the identification and adds the frame's hex
// line and its 11 log lines. The frame's bytes are kept once, for the record and the log alike.
void DecodeBeacon(Session& session);
// The same for a caller that has decoded the source callsign already.
void DecodeBeacon(Session& session, std::string_view source);

}  // namespace okris
