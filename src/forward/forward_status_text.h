// The forwarding indicator's texts, from plain status data: a short line for the status bar
// ("SatNOGS 3 waiting, InfluxDB ok") and a tooltip with the counts, the last error, the next
// retry and the notes. The window only renders them.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "forward/forward_pump.h"
#include "model/status_light.h"

namespace okris {

// What the window knows of its forwarding.
struct ForwardIndicatorInput {
    bool on = false;  // a destination is configured; off: the rest is not looked at
    std::string outbox_path;
    std::string outbox_error;               // the outbox cannot be opened: nothing is forwarded
    const ForwardStatus* status = nullptr;  // null while no outbox is open
    std::string satnogs_url, influx_url;    // as configured: shown without credentials
    std::int64_t unqueued = 0;              // live beacons the outbox refused
    std::string queue_error;                // why the last of them was refused
    std::int64_t missing_time = 0;  // live beacons without a full reception time: not forwarded
    std::vector<std::string> settings_errors;  // "KEY: reason" of conf.ini values refused
};

struct ForwardIndicatorTexts {
    StatusLight light = StatusLight::Off;
    std::string text;
    std::string tooltip;
    bool operator==(const ForwardIndicatorTexts&) const = default;
};

// Off: "forwarding off". Each enabled destination: "SatNOGS settings error" while paused by one,
// "SatNOGS 3 waiting" while any wait, else "SatNOGS ok"; "(queueing only)" after them while
// another process sends from the outbox; ", 2 not queued" when the outbox refused live beacons;
// ", sending stopped: outbox not writable" while it cannot record answers; "outbox error" when it
// cannot be opened. Trouble for settings and outbox errors, waiting while
// beacons wait or another process sends, ok when all went out.
ForwardIndicatorTexts ForwardIndicatorTextsOf(const ForwardIndicatorInput& input);

// One destination's part of the short line.
std::string DestinationStateText(const DestinationStatus& destination);

// "2024-05-01 12:34:56 UTC", to the second.
std::string UtcTimeOfDayText(std::chrono::system_clock::time_point time);

}  // namespace okris
