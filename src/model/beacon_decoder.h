// Turns the beacon frame in the workspace into the next telemetry record.
#pragma once

#include <cstdint>
#include <string_view>

#include "model/byte_fields.h"
#include "model/session.h"

namespace okris {

inline constexpr std::string_view kOkrisACallsign = "QT7KVA";
inline constexpr std::string_view kOkrisBCallsign = "QT7KVB";
inline constexpr int kCallsignFirstCell = 8;
inline constexpr int kPwrTime1Cell = 22;
inline constexpr int kPwrTime2Cell = 84;
inline constexpr int kAcbTime1Cell = 146;
inline constexpr int kAcbTime2Cell = 172;
// A beacon's cells run to 263: with the type byte, frames of 270 bytes or more cover it.
inline constexpr std::int64_t kMinBeaconFrameLength = 270;

// The value a channel's field holds in the cells, scaled as the channel table says.
double DecodeChannel(const FrameCells& cells, ChannelIndex channel);

// Source callsign: each address byte halved, rounded half to even.
std::string DecodeCallsign(const FrameCells& cells);

// Raises RecordCount and fills the new record from the cells; sets the identification and adds
// the frame's hex line and its 11 log lines.
void DecodeBeacon(Session& session);

}  // namespace okris
