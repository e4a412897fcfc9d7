// What a destination's answer means for the beacons it was about.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "forward/http_exchange.h"
#include "settings/setting_table.h"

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
    std::optional<SettingKey> setting{};  // a settings error: the key to change
};

// Both: a redirect that comes back (the carrier follows only those that keep the request on the
// same server) is a settings error naming the key and the Location to use.
//
// SatNOGS: 201 (any 2xx) delivered; 400 rejected with the server's reason, except one about the
// station's position or callsign (source, latitude, longitude, locator): a settings error;
// 401/403/404 a settings error (the SatNOGS URL is not the telemetry endpoint); other 4xx except
// 408/429 rejected; the rest transient.
DeliveryVerdict JudgeSatnogsReply(const HttpReply& reply);
// InfluxDB, for a write to `influx_url`: 204 (any 2xx) delivered; 401/403 settings
// error (token); 404 settings error naming what to create (the database of "db=", or the bucket
// of a 2.x /api/v2/write); a 400 about the settings (no database, organization or bucket, an
// authorization it cannot read) a settings error; other 400s and 4xx except 408/429 rejected with
// the server's "error" text; the rest transient.
DeliveryVerdict JudgeInfluxReply(const HttpReply& reply, std::string_view influx_url);

}  // namespace okris
