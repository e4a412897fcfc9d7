// Before the first write InfluxDB is asked what it is (GET /ping, its X-Influxdb-Version): a 2.x
// server takes the 1.x "/write?db=NAME" without complaint into a bucket "NAME/autogen" it creates
// with three days' retention, so the station's history would be gone after three days. Each
// version gets the InfluxDB URL forms that keep it; a server that does not say its version is
// written to as before, its answers judged as they come.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "forward/http_exchange.h"
#include "forward/retry_delay.h"
#include "forward/station_settings.h"

namespace okris {

enum class InfluxGeneration { Unknown, V1, V2, V3 };

// The major version an X-Influxdb-Version value names: "1.6.7", "v2.7.4", "3.0.1".
InfluxGeneration InfluxGenerationOf(std::string_view version);

// GET /ping on the server the InfluxDB URL writes to (a path before /write or /api/v2/write kept,
// for a server behind a proxy's prefix), with the token.
HttpRequest InfluxPingRequest(const StationSettings& station);

struct InfluxPingVerdict {
    enum class Outcome { Writable, SettingsError, AskAgain };
    Outcome outcome = Outcome::AskAgain;
    std::string reason;  // what to change, or why no answer came (no secrets of its own)
    std::optional<SettingKey> setting{};  // a settings error: the key to change
};

// Whether the InfluxDB URL (and token) suit the server that answered /ping.
InfluxPingVerdict JudgeInfluxPing(const HttpReply& reply, const StationSettings& station);

// The forwarding's memory of the check for the settings it runs with.
class InfluxServerCheck {
  public:
    using TimePoint = std::chrono::system_clock::time_point;

    explicit InfluxServerCheck(std::uint64_t seed) : retry_delay_(seed) {}

    // The /ping to send now under `token`, or nothing (asked, answered, or not due again yet).
    std::optional<HttpRequest> Ask(const StationSettings& station, TimePoint now,
                                   std::uint64_t token);
    bool Owns(std::uint64_t token) const { return asking_ && token == token_; }
    // Whether its /ping is out.
    bool Asking() const { return asking_; }
    // The answer to the /ping; what the user should hear of it (empty when writes may go).
    std::string Answer(const HttpReply& reply, const StationSettings& station, TimePoint now);
    bool Passed() const { return passed_; }
    // The settings error found (empty: none).
    const std::string& Error() const { return error_; }
    std::optional<SettingKey> ErrorKey() const { return error_key_; }
    // When the pump should look again for the check's sake: now while unasked, the retry while
    // waiting after a failed ask, nothing while asking or decided.
    std::optional<TimePoint> NextLook(TimePoint now) const;
    // New settings: asked again when the server's address or token changed, or the check found
    // fault with the old ones.
    void Renew(const StationSettings& station);
    // The /ping in flight was dropped: asked again at the next look.
    void Abandon() { asking_ = false; }

  private:
    RetryDelay retry_delay_;
    std::string url_, token_text_;  // what was judged
    bool passed_ = false;
    bool asking_ = false;
    std::uint64_t token_ = 0;
    std::string error_;
    std::optional<SettingKey> error_key_;
    int failures_ = 0;
    std::optional<TimePoint> ask_again_;
};

}  // namespace okris
