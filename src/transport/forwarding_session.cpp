/*
 * Runs one forwarding run over an outbox. Open makes the outbox, the constructor makes a pump over
 * it, and StartSending makes an HttpForwarder that drives the pump and reports back through
 * Changed. Queue hands beacons to the pump and, when a summary is wanted, records which outbox
 * rows belong to this run. Finish, Settle and Done form the end: wait for sending up to a
 * deadline, let the forwarder settle the answers in flight, then stop and call the caller's
 * callback from the event loop. The remaining methods turn the pump's status into lines for users,
 * giving each change once.
 */
#include "transport/forwarding_session.h"

#include <QCoreApplication>

#include <algorithm>

#include "forward/received_beacon.h"
#include "forward/unfinished_captures_text.h"
#include "readers/kiss_reader.h"

namespace okris {

namespace {

// Rejection reasons shown per destination; the rest are counted.
constexpr std::size_t kReasonsShown = 3;

// Times before the epoch are clamped to 0 before the unsigned conversion, and floor drops the
// fraction, so 10:00:00.9 reads 10:00:00.
std::string TimeText(std::chrono::system_clock::time_point time) {
    const auto seconds = std::chrono::floor<std::chrono::seconds>(time).time_since_epoch().count();
    return UtcTimeText(static_cast<std::uint64_t>(std::max<std::int64_t>(seconds, 0))) + " UTC";
}

}  // namespace

// The next attempt is named only while something waits; with 0 waiting the text ends after the
// rejected count.
std::string OutboxCountsText(const DestinationCounts& counts,
                             std::chrono::system_clock::time_point now) {
    std::string text = std::to_string(counts.waiting) + " waiting, " + std::to_string(counts.sent) +
                       " sent, " + std::to_string(counts.rejected) + " rejected";
    // A time gone by would read as if the attempt had been made then.
    if (counts.waiting > 0 && counts.next_due)
        text += "; next attempt " +
                (*counts.next_due <= now ? std::string("due now") : TimeText(*counts.next_due));
    return text;
}

std::unique_ptr<ForwardingSession> ForwardingSession::Open(const std::filesystem::path& outbox_path,
                                                           StationSettings station,
                                                           ForwardingSetup setup,
                                                           std::string& error) {
    // The setup's clock goes to the outbox here and to the pump below, so both read one time
    // source.
    std::unique_ptr<Outbox> outbox = Outbox::Open(outbox_path, error, setup.clock);
    if (!outbox) return nullptr;
    return std::unique_ptr<ForwardingSession>(
        new ForwardingSession(std::move(outbox), std::move(station), std::move(setup)));
}

ForwardingSession::ForwardingSession(std::unique_ptr<Outbox> outbox, StationSettings station,
                                     ForwardingSetup setup)
    : setup_(std::move(setup)), outbox_(std::move(outbox)) {
    // The pump holds the outbox by reference; outbox_ is declared before pump_, so it is destroyed
    // after it.
    pump_ = std::make_unique<ForwardPump>(*outbox_, std::move(station), setup_.clock);
    poll_.setInterval(setup_.poll);
    // Each poll first tries to take over the sender lock, then reports through Changed, which
    // stays silent once finishing.
    QObject::connect(&poll_, &QTimer::timeout, [this] {
        TakeOverSending();
        Changed(setup_.polled);
    });
    // Single shot: the deadline ends the sending phase once by moving on to Settle.
    send_deadline_.setSingleShot(true);
    QObject::connect(&send_deadline_, &QTimer::timeout, [this] { Settle(); });
}

ForwardingSession::~ForwardingSession() {
    // The sender drives the pump, which writes to the outbox: stopped and gone in that order.
    Stop();
    forwarder_.reset();
    pump_.reset();
}

void ForwardingSession::SetStation(StationSettings station) {
    pump_->SetStation(std::move(station));
    // Without a forwarder the new settings only take effect when sending starts.
    if (forwarder_) forwarder_->Kick();
}

bool ForwardingSession::NothingToSend() {
    // True only with no request outstanding and no later wake-up scheduled by the pump.
    return pump_->InFlight() == 0 && !pump_->NextWake();
}

void ForwardingSession::StartSending() {
    // A second call keeps the existing forwarder; polling starts only with a positive interval.
    if (forwarder_) return;
    forwarder_ = std::make_unique<HttpForwarder>(
        *pump_, [this] { Changed(setup_.changed); }, setup_.timeout);
    if (setup_.poll.count() > 0) poll_.start();
    forwarder_->Kick();
}

bool ForwardingSession::TakeOverSending() {
    // False both when this session already sends and when another program still holds the lock.
    if (outbox_->IsSender() || !outbox_->TryBecomeSender()) return false;
    if (setup_.took_over) setup_.took_over();
    if (forwarder_) forwarder_->Kick();
    return true;
}

std::optional<ReceivedBeacon> ForwardingSession::Take(const Session& session,
                                                      std::int64_t record_number) {
    // Only the count of beacons lacking a reception time is kept here; the beacon, if any, is
    // handed back.
    ReceivedBeaconTake take = TakeReceivedBeacon(session, record_number);
    if (take.missing_time) ++missing_time_;
    return std::move(take.beacon);
}

std::string ForwardingSession::Queue(std::span<const ReceivedBeacon> beacons,
                                     std::span<const QueueingFile> files) {
    if (beacons.empty() && files.empty()) return {};
    // The pump queues these entries, in this order, and gives an outcome for each.
    std::vector<Destination> destinations;
    // One beacon bound for two destinations gives two entries, so outcomes[k] belongs to
    // destinations[k].
    for (const ReceivedBeacon& beacon : beacons)
        for (const OutboxEntry& entry : OutboxEntriesFor(pump_->Station(), beacon))
            destinations.push_back(entry.destination);
    std::string error;
    const std::vector<QueueOutcome> outcomes = pump_->Queue(beacons, error, files);
    // A count mismatch would pair outcomes with the wrong destinations, so it is handled as a
    // failed queue.
    if (error.empty() && outcomes.size() != destinations.size())
        error = "the outbox answered for other entries";
    if (!error.empty()) {
        if (first_queue_error_.empty()) first_queue_error_ = error;
        // Every beacon of the call counts as not queued, and only the first error of the run is
        // kept for the summary.
        not_queued_ += static_cast<std::int64_t>(beacons.size());
        return error;
    }
    if (setup_.run_summary) {
        for (std::size_t k = 0; k < outcomes.size(); ++k) {
            // A beacon this run took before (two captures of one pass) is one beacon of the run.
            if (!run_ids_.insert(outcomes[k].id).second) continue;
            // sent_before is set only when the outbox already held the entry and had sent it.
            run_rows_[destinations[k]].push_back(
                {outcomes[k].id, outcomes[k].already && outcomes[k].state == OutboxState::Sent});
        }
    }
    if (forwarder_) forwarder_->Kick();
    return {};
}

void ForwardingSession::Changed(const std::function<void()>& tell) {
    // While finishing, no callback is told. Instead the finish ends as soon as nothing is in
    // flight or due, unless settling has begun.
    if (Finishing()) {
        if (!settling_ && NothingToSend()) Done();
        return;
    }
    if (tell) tell();
}

bool ForwardingSession::Finish(std::chrono::milliseconds send_wait, std::function<void()> done) {
    // A repeated Finish changes nothing; it answers whether a done callback is still pending.
    if (finishing_) return static_cast<bool>(done_);
    finishing_ = true;
    // Waiting to send needs a forwarder, a positive send_wait and work left; a send_wait of 0 goes
    // straight to settling the answers in flight.
    const bool sending = forwarder_ && send_wait.count() > 0 && !NothingToSend();
    // With neither sending nor answers in flight there is nothing to wait for: done is dropped and
    // never called.
    if (!sending && InFlight() == 0) {
        Stop();
        return false;
    }
    done_ = std::move(done);
    if (sending)
        send_deadline_.start(send_wait);
    else
        Settle();
    return true;
}

void ForwardingSession::Settle() {
    // Only the first call settles; later ones, from the deadline or CutFinishShort, return at
    // once.
    if (std::exchange(settling_, true)) return;
    send_deadline_.stop();
    // Without a forwarder there is nothing to settle, so the finish ends at once.
    if (!forwarder_) return Done();
    forwarder_->Settle(setup_.finish_wait, [this] { Done(); });
}

bool ForwardingSession::CutFinishShort() {
    // done_ is set only while a finish waits, and Done clears it, so outside that window this does
    // nothing.
    if (!done_) return false;
    if (!settling_) {
        Settle();
        return true;
    }
    // A second cut skips the answers in flight: Done schedules the stop, which drops them.
    Done();
    return false;
}

void ForwardingSession::Stop() {
    poll_.stop();
    send_deadline_.stop();
    if (forwarder_) forwarder_->Stop();
}

void ForwardingSession::Done() {
    // done_ is taken out first, so the callback runs at most once, whichever of Changed, Settle or
    // CutFinishShort gets here.
    std::function<void()> done = std::exchange(done_, nullptr);
    if (!done) return;
    // From the event loop: the caller may be a reply's callback, and `done` may delete this.
    QTimer::singleShot(0, QCoreApplication::instance(),
                       [this, alive = std::weak_ptr<int>(alive_), done = std::move(done)] {
                           // alive_ is owned by the session, so this weak pointer expires if the
                           // session is destroyed before the event loop runs the lambda.
                           if (alive.expired()) return;
                           Stop();
                           done();
                       });
}

ForwardIndicatorTexts ForwardingSession::IndicatorTexts(ForwardIndicatorInput input) {
    // The other program may have quit since: then this one sends.
    TakeOverSending();
    const ForwardStatus status = pump_->Status();
    input.status = &status;
    // input.status points at a local, so it holds only for this call.
    ForwardIndicatorTexts texts = ForwardIndicatorTextsOf(input);
    const std::vector<QueueingFile> unfinished = outbox_->QueueingFiles();
    if (!unfinished.empty()) texts.tooltip += "\n" + UnfinishedCapturesText(unfinished);
    return texts;
}

std::string ForwardingSession::DestinationsText() const {
    const StationSettings& station = pump_->Station();
    std::string to;
    if (Enabled(station, Destination::Satnogs))
        to = "SatNOGS (" + UrlWithoutCredentials(station.satnogs_url) + ")";
    // With both destinations on, the names are joined by " and "; with neither, the text is empty.
    if (Enabled(station, Destination::Influx))
        to += (to.empty() ? "" : " and ") + std::string("InfluxDB (") +
              UrlWithoutCredentials(station.influx_url) + ")";
    return to;
}

std::vector<std::string> ForwardingSession::NewNotes(const ForwardStatus& status) {
    std::vector<std::string> lines;
    // shown_notes_ remembers every note given, so a note repeated in later statuses is returned
    // only the first time.
    for (const std::string& note : status.notes)
        if (shown_notes_.insert(note).second) lines.push_back(note);
    return lines;
}

std::vector<std::string> ForwardingSession::ChangeLines() {
    const ForwardStatus status = pump_->Status();
    std::vector<std::string> lines = NewNotes(status);
    // One line when an outbox error appears or changes and another when it clears; an unchanged
    // error gives nothing.
    if (status.outbox_error != shown_outbox_error_) {
        shown_outbox_error_ = status.outbox_error;
        lines.push_back(shown_outbox_error_.empty()
                            ? "the outbox can be written again: sending goes on"
                            : "nothing is sent while " + shown_outbox_error_);
    }
    for (const DestinationStatus& d : status.destinations) {
        // The pair holds the settings error and the last error as last shown; it starts empty for
        // a destination not seen before.
        auto& [settings_error, last_error] = shown_errors_[d.destination];
        const std::string name(DestinationName(d.destination));
        if (d.settings_error != settings_error) {
            settings_error = d.settings_error;
            if (!settings_error.empty())
                lines.push_back(name + ": settings error: " + settings_error);
        }
        // While nothing waits, last_error is left as it was, so a changed error is reported once
        // beacons wait again.
        if (d.last_error != last_error && d.counts.waiting > 0) {
            last_error = d.last_error;
            if (!last_error.empty())
                lines.push_back(name + ": " + std::to_string(d.counts.waiting) +
                                " waiting: " + last_error);
        }
    }
    return lines;
}

std::map<Destination, RunCounts> ForwardingSession::RunCountsOf(const ForwardStatus& status) {
    std::map<Destination, RunCounts> counts;
    for (const DestinationStatus& d : status.destinations) {
        // operator[] adds an empty list for a destination this run queued nothing to, which gives
        // zero counts.
        const std::vector<RunRow>& rows = run_rows_[d.destination];
        std::vector<std::int64_t> ids;
        for (const RunRow& row : rows) ids.push_back(row.id);
        // The loop stops at the shorter of rows and states, so rows without a state are counted in
        // beacons only.
        const std::vector<OutboxState> states = outbox_->States(ids);
        RunCounts& run = counts[d.destination];
        run.beacons = static_cast<std::int64_t>(rows.size());
        for (std::size_t k = 0; k < rows.size() && k < states.size(); ++k) {
            if (states[k] == OutboxState::Sent) {
                // Any state other than Sent or Rejected counts as waiting: rows Sent, Sent with
                // sent_before, Rejected and one in another state give 1, 1, 1 and 1.
                ++(rows[k].sent_before ? run.sent_before : run.sent);
            } else if (states[k] == OutboxState::Rejected) {
                ++run.rejected;
                std::string reason = outbox_->RejectionReason(rows[k].id);
                // At most kReasonsShown distinct reasons are kept; a repeated reason, or one past
                // the third, only adds to rejected.
                if (run.reasons.size() < kReasonsShown &&
                    std::find(run.reasons.begin(), run.reasons.end(), reason) == run.reasons.end())
                    run.reasons.push_back(std::move(reason));
            } else {
                ++run.waiting;
            }
        }
    }
    return counts;
}

std::vector<std::string> ForwardingSession::SummaryLines(
    const ForwardStatus& status, const std::map<Destination, RunCounts>& runs,
    std::int64_t captures_not_finished) {
    std::vector<std::string> lines = NewNotes(status);
    const auto now = pump_->Now();
    for (const DestinationStatus& d : status.destinations) {
        // at() throws for a destination missing from runs, so runs should come from RunCountsOf on
        // the same status.
        const RunCounts& run = runs.at(d.destination);
        const std::string name(DestinationName(d.destination));
        lines.push_back(name + ": this run's " + std::to_string(run.beacons) +
                        " beacons: " + std::to_string(run.sent) + " sent, " +
                        std::to_string(run.sent_before) + " already sent before, " +
                        std::to_string(run.rejected) + " rejected, " + std::to_string(run.waiting) +
                        " still waiting; in the outbox in all: " + OutboxCountsText(d.counts, now));
        for (const std::string& reason : run.reasons)
            lines.push_back(name + ": rejected: " + reason);
        // A settings error replaces the waiting line. The waiting line's ending depends on whether
        // this session holds the sender lock.
        if (!d.settings_error.empty())
            lines.push_back(name + ": settings error: " + d.settings_error);
        else if (d.counts.waiting > 0)
            lines.push_back(name + ": still waiting" +
                            (d.last_error.empty() ? std::string() : ": " + d.last_error) +
                            (outbox_->IsSender()
                                 ? " (a later --forward sends them)"
                                 : " (the program sending from this outbox sends them)"));
    }
    // Beacons are counted here only through Take, not through Queue.
    if (missing_time_ > 0)
        lines.push_back("not forwarded: " + std::to_string(missing_time_) +
                        " beacons without a reception date and time");
    if (captures_not_finished > 0)
        lines.push_back(std::to_string(captures_not_finished) +
                        " captures were not queued in full (named above): their other beacons "
                        "are not forwarded");
    if (not_queued_ > 0)
        lines.push_back(
            std::to_string(not_queued_) +
            " beacons could not be put in the outbox and are not forwarded: " + first_queue_error_);
    // The count of unrecorded answers is given only together with an outbox error.
    if (!status.outbox_error.empty())
        lines.push_back(status.outbox_error + ": " + std::to_string(status.unrecorded) +
                        " answers of the servers are not recorded; a later --forward may send "
                        "their beacons again");
    return lines;
}

}  // namespace okris
