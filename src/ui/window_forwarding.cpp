#include "ui/window_forwarding.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

#include "model/settings_file.h"

namespace okris {

std::filesystem::path OutboxPathOf(const StationSettings& station, std::string_view xdg_state_home,
                                   std::string_view home) {
    if (station.outbox_path.empty()) return DefaultOutboxPath(xdg_state_home, home);
    return WithHomeFolder(station.outbox_path, std::filesystem::path(home));
}

WindowForwarding::WindowForwarding(WindowForwardingSetup setup) : setup_(std::move(setup)) {}

WindowForwarding::~WindowForwarding() {
    Close();
}

void WindowForwarding::Close() {
    // The sender drives the pump, which writes to the outbox: gone in that order.
    if (forwarder_) forwarder_->Stop();
    forwarder_.reset();
    pump_.reset();
    outbox_.reset();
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
    for (const std::string& error : next.errors)
        refused += (refused.empty() ? "station settings: " : "; ") + error;
    if (!on) {
        FinishInFlight(setup_.finish_wait);
        Close();
        outbox_path_.clear();
        outbox_error_.clear();
        return refused;
    }
    if (outbox_ && path == outbox_path_) {
        pump_->SetStation(std::move(next));
        forwarder_->Kick();
        return refused;
    }
    FinishInFlight(setup_.finish_wait);
    Close();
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
    input.settings_errors = station_.errors;
    ForwardStatus status;
    if (outbox_ && pump_) {
        // The other process may have quit since: then this window sends.
        if (!outbox_->IsSender() && outbox_->TryBecomeSender()) forwarder_->Kick();
        status = pump_->Status();
        input.status = &status;
    }
    return ForwardIndicatorTextsOf(input);
}

std::int64_t WindowForwarding::InFlight() const {
    return forwarder_ ? forwarder_->InFlight() : 0;
}

void WindowForwarding::FinishInFlight(std::chrono::milliseconds limit) {
    if (!forwarder_) return;
    if (forwarder_->InFlight() > 0) {
        // With every destination off the pump starts nothing, yet still takes the answers.
        StationSettings quiet = station_;
        quiet.satnogs_forward = false;
        quiet.influx_url.clear();
        pump_->SetStation(std::move(quiet));
        const QDeadlineTimer deadline(limit);
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (forwarder_->InFlight() == 0 || deadline.hasExpired()) loop.quit();
        });
        poll.start(10);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    forwarder_->Stop();
}

}  // namespace okris
