/*
 * Moves beacons from the outbox to SatNOGS and InfluxDB and writes the answers back. Queue adds
 * one outbox entry per enabled destination. Start works only while this process is the outbox's
 * sender and every earlier result has been written; it turns due rows into requests, each tagged
 * with a token and kept in flights_. Finish looks the token up and judges the reply, then marks
 * the rows sent, rejected or held for retry, or pauses the destination on a settings error.
 * Backoff, pause and last error are kept per destination, indexed by Slot. A result the outbox
 * could not take waits in unrecorded_ and blocks new requests until it is written. NextWake and
 * Status read the same state for the caller's timer and display.
 */
#include "forward/forward_pump.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "forward/influx_points.h"
#include "forward/satnogs_submission.h"

namespace okris {

namespace {

using TimePoint = std::chrono::system_clock::time_point;

// The order matters: Start and NextWake visit SatNOGS before InfluxDB, and a failed outbox write
// in SatNOGS stops InfluxDB in the same Start.
constexpr std::array<Destination, 2> kDestinations = {Destination::Satnogs, Destination::Influx};
constexpr std::array<Satellite, 2> kSatellites = {Satellite::OkrisA, Satellite::OkrisB};

// Sent rows are purged this often while a process runs for days.
constexpr std::chrono::hours kPurgeInterval{1};
// A process that only queues looks this often whether the sender has gone.
constexpr std::chrono::seconds kSenderLookInterval{10};

// Any satellite other than OkrisA shares index 1 of queued_without_norad_.
std::size_t SatelliteSlot(Satellite satellite) {
    return satellite == Satellite::OkrisA ? 0 : 1;
}

std::string Named(SettingKey key) {
    return std::string(SettingName(key));
}

}  // namespace

bool Enabled(const StationSettings& station, Destination destination) {
    return destination == Destination::Satnogs ? station.satnogs_forward : station.InfluxOn();
}

bool AnyEnabled(const StationSettings& station) {
    return Enabled(station, Destination::Satnogs) || Enabled(station, Destination::Influx);
}

// A SatNOGS entry needs both forwarding on and a known NORAD ID; InfluxDB takes the beacon without
// one, with 0 as its NORAD. Example: SatNOGS and InfluxDB both on and no NORAD for OkrisB gives a
// single InfluxDB entry with norad 0.
std::vector<OutboxEntry> OutboxEntriesFor(const StationSettings& station,
                                          const ReceivedBeacon& beacon) {
    std::vector<OutboxEntry> entries;
    const std::optional<int> norad = station.NoradOf(beacon.satellite);
    if (station.satnogs_forward && norad) entries.push_back({Destination::Satnogs, *norad, beacon});
    if (station.InfluxOn()) entries.push_back({Destination::Influx, norad.value_or(0), beacon});
    return entries;
}

// An empty clock falls back to the system clock. The two random sources are seeded with seed and
// seed + 1, so they do not draw the same sequence.
ForwardPump::ForwardPump(Outbox& outbox, StationSettings station, Clock clock, std::uint64_t seed)
    : outbox_(outbox),
      station_(std::move(station)),
      clock_(clock ? std::move(clock) : Clock([] { return std::chrono::system_clock::now(); })),
      retry_delay_(seed),
      influx_check_(seed + 1) {
    PurgeNowAndThen(clock_());
}

std::size_t ForwardPump::Slot(Destination destination) const {
    return destination == Destination::Satnogs ? 0 : 1;
}

// Only a destination whose URL changed loses its backoff. The generation bump makes Finish ignore
// settings errors from requests sent under the old settings. Pauses are cleared so the new
// settings are judged afresh.
void ForwardPump::SetStation(StationSettings station) {
    // Another server is not held by the old one's failures.
    if (station.satnogs_url != station_.satnogs_url) backoff_[Slot(Destination::Satnogs)] = {};
    if (station.influx_url != station_.influx_url) backoff_[Slot(Destination::Influx)] = {};
    station_ = std::move(station);
    ++generation_;
    paused_ = {};
    influx_check_.Renew(station_);
}

// Takes the first problem that applies. A pause from a server's answer comes first, then the
// settings' own errors. After that, InfluxDB uses its connection check. SatNOGS checks an empty
// URL, then a missing callsign, then a missing position. Empty text means the destination may
// send.
ForwardPump::SettingsPause ForwardPump::SettingsProblem(Destination destination) const {
    if (!paused_[Slot(destination)].text.empty()) return paused_[Slot(destination)];
    const std::span<const SettingError> errors = station_.errors;
    if (destination == Destination::Influx) {
        if (const SettingError* error =
                ErrorAbout(errors, {SettingKey::InfluxUrl, SettingKey::InfluxToken}))
            return {error->Text(), error->key};
        return {influx_check_.Error(), influx_check_.ErrorKey()};
    }
    if (const SettingError* error = ErrorAbout(errors, {SettingKey::SatnogsUrl}))
        return {error->Text(), error->key};
    if (station_.satnogs_url.empty())
        return {Named(SettingKey::SatnogsUrl) + " is empty", SettingKey::SatnogsUrl};
    // When a callsign was given but could not be read, its parse error explains more than "is not
    // set".
    if (station_.callsign.empty()) {
        if (const SettingError* error = ErrorAbout(errors, {SettingKey::StationCallsign}))
            return {error->Text(), error->key};
        return {Named(SettingKey::StationCallsign) + " is not set", SettingKey::StationCallsign};
    }
    if (!station_.Position()) {
        if (const SettingError* error =
                ErrorAbout(errors, {SettingKey::StationLocator, SettingKey::StationLatitude,
                                    SettingKey::StationLongitude}))
            return {error->Text(), error->key};
        return {"the station's position is not set: set " + Named(SettingKey::StationLocator) +
                    ", or " + Named(SettingKey::StationLatitude) + " and " +
                    Named(SettingKey::StationLongitude),
                SettingKey::StationLocator};
    }
    return {};
}

bool ForwardPump::Paused(Destination destination) const {
    return !SettingsProblem(destination).text.empty();
}

std::vector<QueueOutcome> ForwardPump::Queue(const ReceivedBeacon& beacon, std::string& error) {
    return Queue(std::span(&beacon, 1), error);
}

// queued_without_norad_ only ever turns true; Status uses it to explain why a satellite's beacons
// never reach SatNOGS. Files without entries still go to the outbox; the outbox is untouched only
// when both are empty.
std::vector<QueueOutcome> ForwardPump::Queue(std::span<const ReceivedBeacon> beacons,
                                             std::string& error,
                                             std::span<const QueueingFile> files) {
    std::vector<OutboxEntry> entries;
    for (const ReceivedBeacon& beacon : beacons) {
        if (station_.satnogs_forward && !station_.NoradOf(beacon.satellite))
            queued_without_norad_[SatelliteSlot(beacon.satellite)] = true;
        std::vector<OutboxEntry> of_beacon = OutboxEntriesFor(station_, beacon);
        std::move(of_beacon.begin(), of_beacon.end(), std::back_inserter(entries));
    }
    if (entries.empty() && files.empty()) return {};
    return outbox_.Queue(entries, error, files);
}

std::int64_t ForwardPump::InFlightTo(Destination destination) const {
    std::int64_t count = 0;
    for (const auto& [token, flight] : flights_)
        if (flight.destination == destination) ++count;
    return count;
}

// Counts the InfluxDB check's ping as well, which InFlightTo leaves out.
std::int64_t ForwardPump::InFlight() const {
    return static_cast<std::int64_t>(flights_.size()) + (influx_check_.Asking() ? 1 : 0);
}

// Ids of the rows now out in requests, handed to Due on every look for due rows.
std::vector<std::int64_t> ForwardPump::Busy() const {
    std::vector<std::int64_t> busy;
    for (const auto& [token, flight] : flights_)
        busy.insert(busy.end(), flight.ids.begin(), flight.ids.end());
    return busy;
}

// With the 1 h interval, next_purge_ 10:00 and now 9:30, the gap is 30 min and nothing happens. If
// the clock is set back to 7:00, the gap is 3 h, so it purges now and sets next_purge_ to 8:00.
void ForwardPump::PurgeNowAndThen(TimePoint now) {
    // A clock set back by more than the interval would otherwise hold purging off for as long.
    if (now < next_purge_ && next_purge_ - now <= kPurgeInterval) return;
    outbox_.PurgeSent();
    next_purge_ = now + kPurgeInterval;
}

// Full parallelism only after an answer with no failure since; until then a single request probes
// the server.
std::int64_t ForwardPump::RequestSlots(Destination destination) const {
    const Backoff& backoff = backoff_[Slot(destination)];
    return backoff.answered && backoff.failures == 0 ? kRequestsInFlight : 1;
}

// Returns no requests when another process is the sender or unwritten results still fail.
// Disabled, paused and held destinations are skipped.
std::vector<ForwardPump::Pending> ForwardPump::Start() {
    std::vector<Pending> started;
    const TimePoint now = clock_();
    PurgeNowAndThen(now);
    if (!outbox_.TryBecomeSender()) return started;
    if (!RecordUnrecorded(now)) return started;
    for (Destination destination : kDestinations) {
        if (!Enabled(station_, destination) || Paused(destination)) continue;
        if (now < backoff_[Slot(destination)].held_until) continue;
        if (destination == Destination::Satnogs)
            StartSatnogs(now, started);
        else
            StartInflux(now, started);
        // A result the outbox could not take stops every destination.
        if (!unrecorded_.empty()) break;
    }
    return started;
}

void ForwardPump::StartSatnogs(TimePoint now, std::vector<Pending>& out) {
    // For example, with one slot while probing and one request out, free is 0 and no row is taken.
    const std::int64_t free = RequestSlots(Destination::Satnogs) - InFlightTo(Destination::Satnogs);
    if (free <= 0) return;
    const std::vector<std::int64_t> busy = Busy();
    for (const OutboxRow& row :
         outbox_.Due(Destination::Satnogs, now, static_cast<std::size_t>(free), busy)) {
        const SatnogsSubmission submission{row.norad, row.beacon.reception_time, row.beacon.frame};
        // Each row gets its own request. The flight records the failure count at start so that
        // Retry can tell the first failure of requests started together.
        const std::uint64_t token = next_token_++;
        flights_[token] = {Destination::Satnogs,
                           {row.id},
                           {row.attempts},
                           generation_,
                           backoff_[Slot(Destination::Satnogs)].failures};
        out.push_back({token, Destination::Satnogs, SatnogsRequest(station_, submission)});
    }
}

void ForwardPump::StartInflux(TimePoint now, std::vector<Pending>& out) {
    // Until the InfluxDB check passes, the only thing sent is at most one ping per Start, and no
    // rows go.
    if (!influx_check_.Passed()) {
        if (std::optional<HttpRequest> ping = influx_check_.Ask(station_, now, next_token_))
            out.push_back({next_token_++, Destination::Influx, std::move(*ping)});
        return;
    }
    // Each pass builds one batch of up to kInfluxBatch rows into one request. The loop stops once
    // an outbox write fails.
    for (std::int64_t free = RequestSlots(Destination::Influx) - InFlightTo(Destination::Influx);
         free > 0 && unrecorded_.empty(); --free) {
        const std::vector<OutboxRow> due =
            outbox_.Due(Destination::Influx, now, kInfluxBatch, Busy());
        if (due.empty()) return;
        // A row of a rejected batch goes alone; the others go together.
        Flight flight{
            Destination::Influx, {}, {}, generation_, backoff_[Slot(Destination::Influx)].failures};
        std::vector<std::string> lines;
        for (const OutboxRow& row : due) {
            // A row flagged alone only goes as the first row of a batch, and it ends that batch.
            // Example: due rows 5, 6 (alone) and 7 give the batch {5, 7}. The next pass sees 5 and
            // 7 busy and sends {6} by itself.
            const bool alone = alone_.contains(row.id);
            if (alone && !flight.ids.empty()) continue;
            const InfluxPoint point{row.beacon.satellite, row.beacon.reception_time,
                                    row.same_second_index, row.beacon.frame};
            std::string line = InfluxLine(station_.callsign, point);
            // This row is marked rejected and the batch goes on without it; only a failed write of
            // that mark stops the batch.
            if (line.empty()) {
                // Line protocol has no point without a field; kept in sight, not sent.
                MarkRejected(row.id, "no channel value to write");
                if (!unrecorded_.empty()) return;
                continue;
            }
            lines.push_back(std::move(line));
            flight.ids.push_back(row.id);
            flight.attempts.push_back(row.attempts);
            if (alone) break;
        }
        // Every row was rejected: no request is made, and the pass still uses up a slot.
        if (flight.ids.empty()) continue;
        const std::uint64_t token = next_token_++;
        out.push_back({token, Destination::Influx, InfluxRequest(station_, lines)});
        flights_[token] = std::move(flight);
    }
}

// Tokens of the InfluxDB check go back to the check, and what it reports becomes InfluxDB's last
// error. An unknown token, such as one dropped by Abandon, is ignored.
void ForwardPump::Finish(std::uint64_t token, const HttpReply& reply) {
    if (influx_check_.Owns(token)) {
        const std::string said = influx_check_.Answer(reply, station_, clock_());
        if (!said.empty()) last_error_[Slot(Destination::Influx)] = WithoutSecrets(said);
        return;
    }
    const auto found = flights_.find(token);
    if (found == flights_.end()) return;
    // The flight is removed before judging, so its rows no longer count as busy or in flight.
    const Flight flight = std::move(found->second);
    flights_.erase(found);
    const std::size_t slot = Slot(flight.destination);
    const TimePoint now = clock_();
    const DeliveryVerdict verdict = flight.destination == Destination::Satnogs
                                        ? JudgeSatnogsReply(reply)
                                        : JudgeInfluxReply(reply, station_.influx_url);
    switch (verdict.delivery) {
        case Delivery::Delivered:
            MarkSent(flight.ids);
            for (std::int64_t id : flight.ids) alone_.erase(id);
            Answered(flight.destination, now);
            break;
        case Delivery::Rejected:
            Answered(flight.destination, now);
            last_error_[slot] = WithoutSecrets(verdict.reason);
            if (flight.ids.size() > 1) {
                // Which point InfluxDB minded is not said reliably: each is tried alone, so only
                // that one is kept as rejected.
                alone_.insert(flight.ids.begin(), flight.ids.end());
            } else {
                MarkRejected(flight.ids.front(), last_error_[slot]);
                alone_.erase(flight.ids.front());
            }
            break;
        case Delivery::Transient:
            Retry(flight, reply, verdict);
            break;
        case Delivery::SettingsError:
            // An answer to settings replaced meanwhile says nothing about the new ones.
            if (flight.generation != generation_) break;
            paused_[slot] = {WithoutSecrets(verdict.reason), verdict.setting};
            last_error_[slot] = paused_[slot].text;
            break;
    }
}

// The stored error is the transport error, "no answer", the server's reason, or the bare status,
// in that order of preference, with secrets removed.
void ForwardPump::Retry(const Flight& flight, const HttpReply& reply,
                        const DeliveryVerdict& verdict) {
    const TimePoint now = clock_();
    std::string error;
    if (reply.status == 0)
        error = reply.transport_error.empty() ? "no answer" : reply.transport_error;
    else if (verdict.reason.empty())
        error = "HTTP " + std::to_string(reply.status);
    else
        error = verdict.reason;
    error = WithoutSecrets(std::move(error));
    last_error_[Slot(flight.destination)] = error;
    Backoff& backoff = backoff_[Slot(flight.destination)];
    const std::optional<std::chrono::seconds> retry_after = RetryAfter(reply, now);
    // Example: three requests start with failures 0. The first transient answer raises failures to
    // 1 and sets a hold from After(1). The other two see 0 ≠ 1 and can only push the hold later
    // through a Retry-After.
    if (flight.failures == backoff.failures) {
        // The first failure of requests started together counts; the others were out already.
        ++backoff.failures;
        backoff.held_until = now + retry_delay_.After(backoff.failures, retry_after);
    } else if (retry_after) {
        backoff.held_until = std::max(backoff.held_until, now + *retry_after);
    }
    // The rows carry the hold, so a later run keeps it too.
    for (std::int64_t id : flight.ids) MarkRetry(id, backoff.held_until, error);
}

// Any answer resets the backoff. Rows held for this destination are released only on the first
// answer or the first after failures. If that release cannot be written, it is remembered and
// tried again.
void ForwardPump::Answered(Destination destination, TimePoint now) {
    Backoff& backoff = backoff_[Slot(destination)];
    const bool releases = !backoff.answered || backoff.failures > 0;
    backoff = {true, 0, {}};
    if (!releases) return;
    // The server is back: what waited for it (in this run or an earlier one) goes now.
    if (!outbox_.MakeDue(destination, now)) {
        release_unrecorded_[Slot(destination)] = true;
        Unwritten(now);
    }
}

// A result the outbox refuses is kept by row id; a later result for the same row replaces it.
void ForwardPump::MarkSent(const std::vector<std::int64_t>& ids) {
    if (outbox_.MarkSent(ids)) return;
    for (std::int64_t id : ids) unrecorded_[id] = {Unrecorded::Kind::Sent, {}, {}};
    Unwritten(clock_());
}

void ForwardPump::MarkRejected(std::int64_t id, const std::string& reason) {
    if (outbox_.MarkRejected(id, reason)) return;
    unrecorded_[id] = {Unrecorded::Kind::Rejected, reason, {}};
    Unwritten(clock_());
}

void ForwardPump::MarkRetry(std::int64_t id, TimePoint due, const std::string& error) {
    if (outbox_.MarkRetry(id, due, error)) return;
    unrecorded_[id] = {Unrecorded::Kind::Retry, error, due};
    Unwritten(clock_());
}

// The first failure sets the retry time; later failures before the retry only refresh the error
// text.
void ForwardPump::Unwritten(TimePoint now) {
    outbox_error_ = "the outbox cannot be written (" + outbox_.LastError() + ")";
    if (outbox_failures_ > 0) return;  // already waiting to try again
    outbox_failures_ = 1;
    outbox_retry_ = now + retry_delay_.After(outbox_failures_);
}

// Results are written again in map order, and the first refusal stops that attempt. Releases wait
// until every result is written. On full success the failure count resets. Otherwise each failed
// attempt raises the count, which lengthens the wait through After.
bool ForwardPump::RecordUnrecorded(TimePoint now) {
    if (outbox_failures_ == 0) return true;
    if (now < outbox_retry_) return false;
    for (auto it = unrecorded_.begin(); it != unrecorded_.end();) {
        const auto& [id, result] = *it;
        bool written = false;
        switch (result.kind) {
            case Unrecorded::Kind::Sent:
                written = outbox_.MarkSent(std::span(&id, 1));
                break;
            case Unrecorded::Kind::Rejected:
                written = outbox_.MarkRejected(id, result.error);
                break;
            case Unrecorded::Kind::Retry:
                written = outbox_.MarkRetry(id, result.due, result.error);
                break;
        }
        if (!written) break;
        it = unrecorded_.erase(it);
    }
    for (Destination destination : kDestinations) {
        bool& release = release_unrecorded_[Slot(destination)];
        if (unrecorded_.empty() && release && outbox_.MakeDue(destination, now)) release = false;
    }
    if (unrecorded_.empty() && release_unrecorded_ == std::array<bool, 2>{}) {
        outbox_failures_ = 0;
        outbox_error_.clear();
        return true;
    }
    outbox_error_ = "the outbox cannot be written (" + outbox_.LastError() + ")";
    ++outbox_failures_;
    outbox_retry_ = now + retry_delay_.After(outbox_failures_);
    return false;
}

// The outbox rows of dropped requests are left as they were; answers to their tokens are ignored
// later.
void ForwardPump::Abandon() {
    flights_.clear();
    influx_check_.Abandon();
}

// Gives no wake when nothing is enabled. A process that is not the sender checks again every 10 s.
// While writes are failing, the outbox retry time is used, never earlier than now.
std::optional<TimePoint> ForwardPump::NextWake() {
    if (!AnyEnabled(station_)) return std::nullopt;
    const TimePoint now = clock_();
    if (!outbox_.IsSender()) return now + kSenderLookInterval;
    if (outbox_failures_ > 0) return std::max(outbox_retry_, now);
    std::optional<TimePoint> wake;
    for (Destination destination : kDestinations) {
        if (!Enabled(station_, destination) || Paused(destination)) continue;
        const std::int64_t in_flight = InFlightTo(destination);
        // With requests out, their answers bring the next look (the outbox's earliest due row
        // may be one of them).
        if (in_flight >= RequestSlots(destination)) continue;
        std::optional<TimePoint> due;
        if (destination == Destination::Influx && !influx_check_.Passed()) {
            due = influx_check_.NextLook(now);
        } else if (in_flight > 0) {
            if (!outbox_.Due(destination, now, 1, Busy()).empty()) due = now;
        } else {
            due = outbox_.Counts(destination).next_due;
        }
        // A due time is never earlier than the destination's hold, and the wake is never earlier
        // than now.
        if (due) due = std::max(*due, backoff_[Slot(destination)].held_until);
        if (due && (!wake || *due < *wake)) wake = std::max(*due, now);
    }
    return wake;
}

// Lists only enabled destinations. A retry time is shown only when it lies ahead. The outbox
// figures appear only while writes are failing.
ForwardStatus ForwardPump::Status() {
    ForwardStatus status;
    status.sender = outbox_.IsSender();
    const TimePoint now = clock_();
    for (Destination destination : kDestinations) {
        if (!Enabled(station_, destination)) continue;
        DestinationStatus& d = status.destinations.emplace_back();
        d.destination = destination;
        d.enabled = true;
        d.counts = outbox_.Counts(destination);
        const SettingsPause pause = SettingsProblem(destination);
        d.settings_error = WithoutSecrets(pause.text);
        d.settings_key = pause.key;
        d.last_error = last_error_[Slot(destination)];
        if (d.counts.next_due) {
            const TimePoint next =
                std::max(*d.counts.next_due, backoff_[Slot(destination)].held_until);
            if (next > now) d.next_retry = next;
        }
        d.in_flight = InFlightTo(destination);
    }
    if (outbox_failures_ > 0) {
        status.outbox_error = WithoutSecrets(outbox_error_);
        status.unrecorded = static_cast<std::int64_t>(unrecorded_.size());
        status.outbox_retry = outbox_retry_;
    }
    if (station_.satnogs_forward)
        for (Satellite satellite : kSatellites)
            if (queued_without_norad_[SatelliteSlot(satellite)] && !station_.NoradOf(satellite))
                status.notes.push_back(std::string(SatelliteName(satellite)) +
                                       " is not sent to SatNOGS: " + Named(NoradKeyOf(satellite)) +
                                       " is not set");
    return status;
}

// Removes what the current station settings hold as secrets from a text meant for display.
std::string ForwardPump::WithoutSecrets(std::string text) const {
    return okris::WithoutSecrets(std::move(text), station_);
}

}  // namespace okris
