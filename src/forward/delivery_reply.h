// What a destination's answer means for the beacons it was about.
#pragma once

#include <string>
#include <string_view>

#include "forward/http_exchange.h"

namespace okris {

enum class Delivery {
    Delivered,      // leaves the waiting state
    Rejected,       // kept as rejected with the reason, never retried
    Transient,      // retried later (5xx, 429, no answer, ...)
    SettingsError,  // the settings are wrong, not the beacon: stays waiting, destination pauses
};

struct DeliveryVerdict {
    Delivery delivery = Delivery::Transient;
    std::string reason;  // for the user: server's reason, or what to change (no secrets)
};

// SatNOGS: 201 (any 2xx) delivered; 400 rejected with the server's reason, except one about the
// station's position or callsign (source, latitude, longitude, locator): a settings error; other
// 4xx except 408/429 rejected; the rest transient.
DeliveryVerdict JudgeSatnogsReply(const HttpReply& reply);
// InfluxDB: 204 (any 2xx) delivered; 401/403 settings error (token); 404 settings error naming
// `database` ("database \"okris\" not found: create it with CREATE DATABASE okris"); 400 and
// other 4xx except 408/429 rejected with the server's "error" text; the rest transient.
DeliveryVerdict JudgeInfluxReply(const HttpReply& reply, std::string_view database);

}  // namespace okris
