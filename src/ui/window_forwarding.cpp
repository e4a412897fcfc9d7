/*
 * Keeps forwarding in step with conf.ini. Reload reads the station keys, then keeps, replaces or
 * stops the ForwardingSession over the outbox they name, and QueueLiveRecord puts received beacons
 * into that session. A session that is replaced or stopped is retired: it is finished with zero
 * wait and held in retired_ until its callback reaps it. AwaitAnswers retires the current session,
 * then calls the closing callback once retired_ has emptied. The counters and errors kept here
 * feed Texts.
 */
#include "ui/window_forwarding.h"

#include "model/settings_file.h"

namespace okris {

WindowForwarding::WindowForwarding(WindowForwardingSetup setup) : setup_(std::move(setup)) {}

WindowForwarding::~WindowForwarding() = default;

void WindowForwarding::Retire() {
    if (!session_) return;
    ForwardingSession* settling = session_.get();
    // When Finish returns false, the session is destroyed at once. When it returns true, the
    // session is kept in retired_ until Finish's callback reaps it.
    if (!settling->Finish(std::chrono::milliseconds(0), [this, settling] { Reap(settling); }))
        return session_.reset();
    retired_.push_back(std::move(session_));
}

void WindowForwarding::Reap(const ForwardingSession* settled) {
    std::erase_if(retired_, [settled](const std::unique_ptr<ForwardingSession>& retired) {
        return retired.get() == settled;
    });
    if (!retired_.empty()) return;
    // exchange clears on_settled_ before calling it, so the closing callback runs at most once.
    if (auto on_settled = std::exchange(on_settled_, nullptr)) on_settled();
}

bool WindowForwarding::AwaitAnswers(std::function<void()> settled) {
    Retire();
    // With on_ false, QueueLiveRecord drops any further beacons.
    on_ = false;
    if (retired_.empty()) return false;
    on_settled_ = std::move(settled);
    return true;
}

std::string WindowForwarding::Reload() {
    StationSettings next;
    // A conf.ini that cannot be read (or none yet) leaves every destination off.
    ApplyStationSettingsFile(setup_.settings_file, next);
    const bool on = AnyEnabled(next);
    const std::filesystem::path path = OutboxPathOf(next, setup_.xdg_state_home, setup_.home);
    station_ = next;
    on_ = on;
    // Values the core refused count as not set; the user hears which once, here.
    std::string refused;
    for (const std::string& error : next.ErrorTexts())
        refused += (refused.empty() ? "station settings: " : "; ") + error;
    if (!on) {
        Retire();
        outbox_path_.clear();
        outbox_error_.clear();
        return refused;
    }
    // For the same outbox, the running session takes the new settings instead of being reopened.
    if (session_ && path == outbox_path_) {
        session_->SetStation(std::move(next));
        return refused;
    }
    Retire();
    outbox_path_ = path;
    outbox_error_.clear();
    ForwardingSetup setup;
    setup.timeout = setup_.timeout;
    setup.finish_wait = setup_.finish_wait;
    setup.changed = setup_.changed;
    setup.poll = setup_.poll;
    setup.polled = setup_.changed;
    std::string error;
    session_ = ForwardingSession::Open(path, std::move(next), std::move(setup), error);
    if (!session_) {
        outbox_error_ = error.empty() ? "cannot open the outbox " + path.string() : error;
        return "nothing is forwarded: " + outbox_error_ + (refused.empty() ? "" : "; " + refused);
    }
    session_->Box().TryBecomeSender();
    session_->Box().PurgeSent();
    session_->StartSending();  // what waited from an earlier run
    return refused;
}

std::string WindowForwarding::QueueLiveRecord(const Session& session, std::int64_t record_number) {
    if (!on_) return {};
    const ReceivedBeaconTake take = TakeReceivedBeacon(session, record_number);
    // Counted even when no beacon results.
    if (take.missing_time) ++missing_time_;
    if (!take.beacon) return {};
    const std::string error =
        session_ ? session_->Queue(std::span(&*take.beacon, 1)) : outbox_error_;
    if (error.empty()) return {};
    ++unqueued_;
    queue_error_ = error;
    return "a live beacon was not queued for forwarding: " + error;
}

ForwardIndicatorTexts WindowForwarding::Texts() {
    ForwardIndicatorInput input;
    input.on = on_;
    input.outbox_path = outbox_path_.string();
    input.outbox_error = outbox_error_;
    input.satnogs_url = station_.satnogs_url;
    input.influx_url = station_.influx_url;
    input.unqueued = unqueued_;
    input.queue_error = queue_error_;
    input.missing_time = missing_time_;
    input.settings_errors = station_.ErrorTexts();
    return session_ ? session_->IndicatorTexts(std::move(input)) : ForwardIndicatorTextsOf(input);
}

std::int64_t WindowForwarding::InFlight() const {
    std::int64_t in_flight = session_ ? session_->InFlight() : 0;
    // Retired sessions are included, so the total covers answers still awaited after a reload or
    // close.
    for (const auto& retired : retired_) in_flight += retired->InFlight();
    return in_flight;
}

}  // namespace okris
