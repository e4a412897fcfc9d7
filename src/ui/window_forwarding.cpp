#include "ui/window_forwarding.h"

#include "forward/unfinished_captures_text.h"
#include "model/settings_file.h"

namespace okris {

namespace {

// The sender drives the pump, which writes to the outbox: stopped and gone in that order.
void StopForwarding(std::unique_ptr<HttpForwarder>& forwarder, std::unique_ptr<ForwardPump>& pump,
                    std::unique_ptr<Outbox>& outbox) {
    if (forwarder) forwarder->Stop();
    forwarder.reset();
    pump.reset();
    outbox.reset();
}

}  // namespace

WindowForwarding::WindowForwarding(WindowForwardingSetup setup) : setup_(std::move(setup)) {}

WindowForwarding::~WindowForwarding() {
    StopForwarding(forwarder_, pump_, outbox_);
    for (Retired& retired : retired_)
        StopForwarding(retired.forwarder, retired.pump, retired.outbox);
}

void WindowForwarding::Retire() {
    if (!forwarder_) return StopForwarding(forwarder_, pump_, outbox_);
    if (forwarder_->InFlight() == 0) return StopForwarding(forwarder_, pump_, outbox_);
    HttpForwarder* settling = forwarder_.get();
    retired_.push_back(Retired{std::move(outbox_), std::move(pump_), std::move(forwarder_)});
    settling->Settle(setup_.finish_wait, [this, settling] { Reap(settling); });
}

void WindowForwarding::Reap(const HttpForwarder* settled) {
    std::erase_if(retired_, [settled](Retired& retired) {
        if (retired.forwarder.get() != settled) return false;
        StopForwarding(retired.forwarder, retired.pump, retired.outbox);
        return true;
    });
    if (!retired_.empty()) return;
    if (auto on_settled = std::exchange(on_settled_, nullptr)) on_settled();
}

bool WindowForwarding::AwaitAnswers(std::function<void()> settled) {
    Retire();
    on_ = false;
    if (retired_.empty()) return false;
    on_settled_ = std::move(settled);
    return true;
}

std::string WindowForwarding::Reload() {
    StationSettings next;
    // A conf.ini that cannot be read (or none yet) leaves every destination off.
    ApplyStationSettingsFile(setup_.settings_file, next);
    const bool on = next.satnogs_forward || next.InfluxOn();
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
    if (outbox_ && path == outbox_path_) {
        pump_->SetStation(std::move(next));
        forwarder_->Kick();
        return refused;
    }
    Retire();
    outbox_path_ = path;
    outbox_error_.clear();
    std::string error;
    outbox_ = Outbox::Open(path, error);
    if (!outbox_) {
        outbox_error_ = error.empty() ? "cannot open the outbox " + path.string() : error;
        return "nothing is forwarded: " + outbox_error_ + (refused.empty() ? "" : "; " + refused);
    }
    outbox_->TryBecomeSender();
    outbox_->PurgeSent();
    pump_ = std::make_unique<ForwardPump>(*outbox_, std::move(next));
    forwarder_ = std::make_unique<HttpForwarder>(*pump_, setup_.changed, setup_.timeout);
    forwarder_->Kick();  // what waited from an earlier run
    return refused;
}

std::string WindowForwarding::QueueLiveRecord(const Session& session, std::int64_t record_number) {
    if (!on_) return {};
    const ReceivedBeaconTake take = TakeReceivedBeacon(session, record_number);
    if (take.missing_time) ++missing_time_;
    if (!take.beacon) return {};
    std::string error;
    if (!pump_) {
        error = outbox_error_;
    } else {
        pump_->Queue(*take.beacon, error);
        if (error.empty()) {
            forwarder_->Kick();
            return {};
        }
    }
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
    ForwardStatus status;
    if (outbox_ && pump_) {
        // The other process may have quit since: then this window sends.
        if (!outbox_->IsSender() && outbox_->TryBecomeSender()) forwarder_->Kick();
        status = pump_->Status();
        input.status = &status;
    }
    ForwardIndicatorTexts texts = ForwardIndicatorTextsOf(input);
    if (outbox_) {
        const std::vector<QueueingFile> unfinished = outbox_->QueueingFiles();
        if (!unfinished.empty()) texts.tooltip += "\n" + UnfinishedCapturesText(unfinished);
    }
    return texts;
}

std::int64_t WindowForwarding::InFlight() const {
    std::int64_t in_flight = forwarder_ ? forwarder_->InFlight() : 0;
    for (const Retired& retired : retired_) in_flight += retired.forwarder->InFlight();
    return in_flight;
}

}  // namespace okris
