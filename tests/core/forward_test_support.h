// Beacons as forwarding receives them, for the pump's suites.
#pragma once

#include <chrono>
#include <cstdint>
#include <vector>

#include "core/capture_test_support.h"
#include "forward/received_beacon.h"

namespace okris::test_support {

// A distinct beacon for every `marker`, received `marker` seconds after a fixed second.
inline ReceivedBeacon Received(std::int64_t marker, Satellite satellite = Satellite::OkrisA) {
    using namespace std::chrono_literals;
    const std::vector<std::uint8_t> kiss =
        Beacon(marker, 270, satellite == Satellite::OkrisA ? "QT7KVA" : "QT7KVB");
    ReceivedBeacon beacon;
    beacon.satellite = satellite;
    beacon.reception_time = std::chrono::sys_seconds(1'770'000'000s + std::chrono::seconds(marker));
    beacon.frame.assign(kiss.begin() + 1, kiss.end());  // without the KISS type byte
    return beacon;
}

}  // namespace okris::test_support
