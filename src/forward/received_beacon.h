// A beacon this station received, as forwarding keeps it: which satellite, when, and the frame
// exactly as it came (the AX.25 frame, without the KISS type byte). Everything sent anywhere is
// made from these three, so a destination gets the same beacon whatever settings were in force
// when it was queued.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/channel_catalogue.h"
#include "model/session.h"

namespace okris {

enum class Satellite : std::uint8_t { OkrisA = 1, OkrisB = 2 };

// "OKRIS-A" / "OKRIS-B".
std::string_view SatelliteName(Satellite satellite);

struct ReceivedBeacon {
    Satellite satellite = Satellite::OkrisA;
    std::chrono::sys_seconds reception_time{};  // UTC, to the second as captures give it
    std::vector<std::uint8_t> frame;            // AX.25 frame: KISS frame minus its type byte
};

// What the session's record `record_number` was made from, taken right after it was decoded
// from a KISS frame (the workspace still holds that frame). Nothing for a beacon of another
// callsign. `missing_time` is set instead when the record has no full date and time of reception
// (such beacons are counted, not forwarded).
struct ReceivedBeaconTake {
    std::optional<ReceivedBeacon> beacon;
    bool foreign = false;       // not OKRIS-A/B: never forwarded
    bool missing_time = false;  // OKRIS, but no "YYYY-MM-DD hh:mm:ss" reception time
};
ReceivedBeaconTake TakeReceivedBeacon(const Session& session, std::int64_t record_number);

// The channel values of a beacon's frame, decoded as the record of that frame is.
void DecodeFrameValues(std::span<const std::uint8_t> frame,
                       std::span<double, kChannelCount> values);

}  // namespace okris
