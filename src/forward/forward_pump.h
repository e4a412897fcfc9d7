// Decides what to send and what every answer means; the Qt adapter (transport/http_forwarder)
// only carries the requests. Per destination at most kRequestsInFlight requests at a time; SatNOGS
// takes one frame per request, InfluxDB up to kInfluxBatch points per request (a batch it rejects
// is retried one point per request, so only the bad point is kept as rejected).
//
// Back-off is the destination's: a failed exchange (no answer, 5xx, 429) holds every beacon of
// that destination for the retry delay, and until a server has answered (at the start, and after
// a failure) it gets one request at a time, so a server that hangs holds one request slot, not
// all. Its first answer releases every beacon waiting for it.
//
// A settings error (wrong token, missing database, the station's position or callsign refused)
// pauses that destination with its beacons waiting until SetStation() brings new settings.
//
// An answer the outbox cannot record (a full disk) is kept in memory and nothing is sent to any
// destination until the outbox takes it, tried again after the retry delays: a beacon the outbox
// still holds as due is never sent again for want of a record.
// InfluxDB is asked its version before the first write (forward/influx_server_check).
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "forward/delivery_reply.h"
#include "forward/http_exchange.h"
#include "forward/influx_server_check.h"
#include "forward/outbox.h"
#include "forward/retry_delay.h"
#include "forward/station_settings.h"

namespace okris {

inline constexpr int kRequestsInFlight = 4;
inline constexpr std::size_t kInfluxBatch = 500;

struct DestinationStatus {
    Destination destination = Destination::Satnogs;
    bool enabled = false;        // configured (SatNOGS forwarding on / InfluxDB URL set)
    DestinationCounts counts;    // the whole outbox's
    std::string settings_error;  // non-empty: paused until the settings change
    std::optional<SettingKey> settings_key;  // the setting to change, when one is known
    std::string last_error;                  // most recent failure seen by this process
    std::optional<std::chrono::system_clock::time_point> next_retry;
    std::int64_t in_flight = 0;
};

struct ForwardStatus {
    bool sender = false;  // false: another process sends from this outbox, we only queue
    std::vector<DestinationStatus> destinations;  // enabled ones, SatNOGS first
    // Notes shown once, e.g. that OKRIS-B is not sent to SatNOGS as its NORAD ID is not set: one
    // per satellite a beacon was queued for that SatNOGS forwarding could not take.
    std::vector<std::string> notes;
    // Non-empty while the outbox cannot record answers: nothing is sent to any destination until
    // it can, tried again at outbox_retry; `unrecorded` answers are kept until then.
    std::string outbox_error;
    std::int64_t unrecorded = 0;
    std::optional<std::chrono::system_clock::time_point> outbox_retry;
};

// Whether the settings forward to `destination`: SatNOGS forwarding on, an InfluxDB URL set.
bool Enabled(const StationSettings& station, Destination destination);
// Whether they forward anywhere.
bool AnyEnabled(const StationSettings& station);

// Requests one beacon turns into: which destinations and NORAD IDs the settings give for it.
std::vector<OutboxEntry> OutboxEntriesFor(const StationSettings& station,
                                          const ReceivedBeacon& beacon);

class ForwardPump {
  public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;

    ForwardPump(Outbox& outbox, StationSettings station, Clock clock = {},
                std::uint64_t seed = std::random_device{}());

    // New settings: paused destinations resume, queued rows are sent with the new station data.
    void SetStation(StationSettings station);
    const StationSettings& Station() const { return station_; }

    // Queues a received beacon for every destination the settings give (committed when this
    // returns). Outcomes per entry; `error` set when the outbox could not take it.
    std::vector<QueueOutcome> Queue(const ReceivedBeacon& beacon, std::string& error);
    // The same for several beacons in one transaction (a backfill: about 1,000 a call goes
    // fastest); the outcomes of all their entries, beacon after beacon. `files` are named in the
    // outbox in the same transaction (Outbox::Queue).
    std::vector<QueueOutcome> Queue(std::span<const ReceivedBeacon> beacons, std::string& error,
                                    std::span<const QueueingFile> files = {});

    struct Pending {
        std::uint64_t token = 0;
        Destination destination = Destination::Satnogs;
        HttpRequest request;
    };
    // Requests to start now (nothing unless this process is the sender).
    std::vector<Pending> Start();
    // The answer to a request Start gave.
    void Finish(std::uint64_t token, const HttpReply& reply);
    // When Start may have something again (earliest due row of an active destination); nothing:
    // only a new Queue or SetStation can bring work.
    std::optional<std::chrono::system_clock::time_point> NextWake();

    ForwardStatus Status();
    // Requests out, InfluxDB's version question among them.
    std::int64_t InFlight() const;
    // Forgets the requests in flight (the carrier dropped them): their rows stay waiting as they
    // are, due at once.
    void Abandon();
    // The pump's clock, which NextWake is told in.
    std::chrono::system_clock::time_point Now() const { return clock_(); }

  private:
    struct Flight {
        Destination destination = Destination::Satnogs;
        std::vector<std::int64_t> ids;
        std::vector<int> attempts;  // per row, before this request
        std::uint64_t generation = 0;
        int failures = 0;  // the destination's failures in a row when it started
    };
    struct Backoff {
        bool answered = false;  // the server has answered this process (not a failed exchange)
        int failures = 0;       // failed exchanges since its last answer
        std::chrono::system_clock::time_point held_until{};
    };
    // An answer the outbox could not take yet.
    struct Unrecorded {
        enum class Kind { Sent, Rejected, Retry } kind = Kind::Sent;
        std::string error;                            // Rejected, Retry
        std::chrono::system_clock::time_point due{};  // Retry
    };
    struct SettingsPause {
        std::string text;  // empty: not paused
        std::optional<SettingKey> key;
    };
    // Why the settings cannot reach `destination` (empty: they can), or the pause's reason.
    SettingsPause SettingsProblem(Destination destination) const;
    bool Paused(Destination destination) const;
    std::int64_t InFlightTo(Destination destination) const;
    std::vector<std::int64_t> Busy() const;
    void StartSatnogs(std::chrono::system_clock::time_point now, std::vector<Pending>& out);
    void StartInflux(std::chrono::system_clock::time_point now, std::vector<Pending>& out);
    void Retry(const Flight& flight, const HttpReply& reply, const DeliveryVerdict& verdict);
    void PurgeNowAndThen(std::chrono::system_clock::time_point now);
    std::int64_t RequestSlots(Destination destination) const;
    void Answered(Destination destination, std::chrono::system_clock::time_point now);
    void MarkSent(const std::vector<std::int64_t>& ids);
    void MarkRejected(std::int64_t id, const std::string& reason);
    void MarkRetry(std::int64_t id, std::chrono::system_clock::time_point due,
                   const std::string& error);
    void Unwritten(std::chrono::system_clock::time_point now);
    // Writes what the outbox could not take before, once its retry is due; whether all is in.
    bool RecordUnrecorded(std::chrono::system_clock::time_point now);
    std::string WithoutSecrets(std::string text) const;
    std::size_t Slot(Destination destination) const;

    Outbox& outbox_;
    StationSettings station_;
    Clock clock_;
    RetryDelay retry_delay_;
    std::map<std::uint64_t, Flight> flights_;
    std::uint64_t next_token_ = 1;
    std::uint64_t generation_ = 0;  // SetStation calls: a settings error of older settings is moot
    std::array<SettingsPause, 2> paused_;    // per destination: the settings error
    std::array<std::string, 2> last_error_;  // per destination
    std::set<std::int64_t> alone_;           // InfluxDB rows of a rejected batch: one per request
    std::array<bool, 2> queued_without_norad_{};  // per satellite, while SatNOGS forwarding is on
    std::chrono::system_clock::time_point next_purge_{};
    std::array<Backoff, 2> backoff_;  // per destination
    std::map<std::int64_t, Unrecorded> unrecorded_;
    std::array<bool, 2> release_unrecorded_{};  // per destination: a release not yet written
    int outbox_failures_ = 0;                   // tries to write it that failed in a row
    std::chrono::system_clock::time_point outbox_retry_{};
    std::string outbox_error_;
    InfluxServerCheck influx_check_;
};

}  // namespace okris
