#include "transport/live_run.h"

#include <filesystem>

namespace okris {

LiveRun::LiveRun(Session& session, LiveRunSetup setup, Callbacks callbacks, QObject* parent)
    : QObject(parent),
      session_(session),
      reception_(session, &capture_, setup.clock),
      callbacks_(std::move(callbacks)) {
    capture_.CreateIn(setup.capture_folder, LiveUnixSeconds(setup.clock));
    sync_timer_.setSingleShot(true);
    sync_timer_.setInterval(LiveCaptureWriter::kSyncInterval);
    connect(&sync_timer_, &QTimer::timeout, this, &LiveRun::SyncCapture);
    reception_.SetBeaconLimit(setup.beacon_limit);
    reception_.SetBeaconHandler([this](std::int64_t n) {
        if (callbacks_.beacon) callbacks_.beacon(n);
    });
    for (const LiveSource& source : setup.sources) {
        const int id = reception_.AddSource();
        KissConnection::Callbacks c;
        c.bytes = [this, id](std::span<const std::uint8_t> bytes) {
            reception_.Push(id, bytes);
            if (capture_.Unsynced() && !sync_timer_.isActive()) sync_timer_.start();
            if (callbacks_.changed) callbacks_.changed();
        };
        c.stream_ended = [this, id] { reception_.EndOfStream(id); };
        c.state_changed = [this] {
            if (callbacks_.changed) callbacks_.changed();
        };
        connections_.push_back(std::make_unique<KissConnection>(source, std::move(c)));
    }
}

LiveRun::~LiveRun() {
    callbacks_ = {};
    for (auto& c : connections_) c->Stop();
}

void LiveRun::Start() {
    running_ = true;
    session_.workspace.InputPath = capture_.Path();
    for (auto& c : connections_) c->Start();
}

void LiveRun::Stop() {
    running_ = false;
    for (auto& c : connections_) c->Stop();
    SyncCapture();
}

void LiveRun::SyncCapture() {
    sync_timer_.stop();
    if (!capture_.Sync() && callbacks_.changed) callbacks_.changed();
}

std::string ConnectionStateText(const KissConnection& connection) {
    const std::string name = connection.Source().Text();
    switch (connection.CurrentState()) {
        case KissConnection::State::Connecting:
            return "connecting to " + name;
        case KissConnection::State::Connected:
            return "connected to " + name;
        case KissConnection::State::Retrying:
            return name + ": retrying in " + std::to_string(connection.RetryInSeconds()) + " s (" +
                   connection.Reason() + ")";
        case KissConnection::State::Disconnected:
            return "disconnected from " + name;
    }
    return name;
}

std::string LiveRun::StatusText() const {
    std::string text;
    for (const auto& c : connections_) {
        if (!text.empty()) text += "; ";
        text += ConnectionStateText(*c);
    }
    const LiveCounts n = reception_.Counts();
    text += " (" + std::to_string(n.received.frames) + " frames, " +
            std::to_string(n.received.beacons) + " beacons";
    if (n.oversize_dropped + n.partial_dropped > 0)
        text += ", " + std::to_string(n.oversize_dropped + n.partial_dropped) + " dropped";
    text += ", capture " + capture_.Path() + ")";
    if (!capture_.Error().empty())
        text += "; the capture is not being written: " + capture_.Error();
    return text;
}

}  // namespace okris
