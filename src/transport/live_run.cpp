#include "transport/live_run.h"

#include "live/capture_folder.h"

namespace okris {

LiveRun::LiveRun(Session& session, LiveRunSetup setup, Callbacks callbacks, QObject* parent)
    : QObject(parent),
      session_(session),
      setup_(std::move(setup)),
      callbacks_(std::move(callbacks)),
      capture_(setup_.steady_clock),
      reception_(session, &capture_, setup_.clock, setup_.decoding) {
    sync_timer_.setSingleShot(true);
    connect(&sync_timer_, &QTimer::timeout, this, [this] {
        capture_.SyncIfDue();
        AfterWriteAttempt();
    });
    unwritten_timer_.setInterval(kUnwrittenRetryInterval);
    connect(&unwritten_timer_, &QTimer::timeout, this, [this] {
        capture_.RetryUnwritten();
        AfterWriteAttempt();
    });
    reception_.SetBeaconLimit(setup_.beacon_limit);
    reception_.SetBeaconHandler([this](std::int64_t n) {
        if (callbacks_.beacon) callbacks_.beacon(n);
    });
    for (const LiveSource& source : setup_.sources) {
        const int id = reception_.AddSource();
        KissConnection::Callbacks c;
        c.bytes = [this, id](std::span<const std::uint8_t> bytes) {
            reception_.Push(id, bytes);
            AfterWriteAttempt();
        };
        c.stream_ended = [this, id] { reception_.EndOfStream(id); };
        c.state_changed = [this] { Changed(); };
        connections_.push_back(
            std::make_unique<KissConnection>(source, std::move(c), setup_.steady_clock));
    }
}

LiveRun::~LiveRun() {
    callbacks_ = {};
    for (auto& c : connections_) c->Stop();
}

bool LiveRun::Start() {
    if (capture_.Path().empty()) {
        start_error_ = PrepareCaptureFolder(setup_.capture_folder);
        if (!start_error_.empty()) return false;
        if (!capture_.CreateIn(setup_.capture_folder, LiveUnixSeconds(setup_.clock))) {
            const std::string& folder = setup_.capture_folder;
            start_error_ = "cannot create a capture file in " +
                           (folder.empty() ? std::string("the current folder") : folder) + ": " +
                           capture_.Error();
            return false;
        }
    }
    start_error_.clear();
    session_.workspace.InputPath = capture_.Path();
    running_ = true;
    for (auto& c : connections_) c->Start();
    return true;
}

void LiveRun::Stop() {
    running_ = false;
    for (auto& c : connections_) c->Stop();
    sync_timer_.stop();
    capture_.RetryUnwritten();
    capture_.Sync();
    capture_.RemoveIfEmpty();
    AfterWriteAttempt();
}

bool LiveRun::RetryUnwritten() {
    const bool all_written = capture_.RetryUnwritten();
    if (all_written) capture_.Sync();
    AfterWriteAttempt();
    return all_written && capture_.UnwrittenFrames() == 0;
}

bool LiveRun::SaveUnwrittenTo(const std::string& path, std::string& error) {
    const bool saved = capture_.SaveUnwrittenTo(path, error);
    AfterWriteAttempt();
    return saved;
}

const std::string& LiveRun::CapturePath() const {
    return capture_.Path();
}

void LiveRun::AfterWriteAttempt() {
    // The throttle held back a sync: ask again once it is due, even if no frame comes.
    if (capture_.Unsynced() && !sync_timer_.isActive())
        sync_timer_.start(LiveCaptureWriter::kSyncInterval);
    if (capture_.UnwrittenFrames() > 0) {
        if (!unwritten_timer_.isActive()) unwritten_timer_.start();
    } else {
        unwritten_timer_.stop();
    }
    if (capture_.Failures() > failures_seen_) {
        failures_seen_ = capture_.Failures();
        if (!failing_told_) {
            failing_told_ = true;
            if (callbacks_.write_failed)
                callbacks_.write_failed(capture_.Error().empty() ? "writing failed"
                                                                 : capture_.Error());
        }
    }
    if (failing_told_ && capture_.Error().empty() && capture_.UnwrittenFrames() == 0) {
        failing_told_ = false;
        if (callbacks_.caught_up) callbacks_.caught_up();
    }
    Changed();
}

void LiveRun::Changed() {
    if (callbacks_.changed) callbacks_.changed();
}

LiveStatus LiveRun::Status() const {
    LiveStatus status;
    for (const auto& c : connections_) status.links.push_back(c->Status());
    status.capture_path = capture_.Path();
    status.counts = reception_.Counts();
    status.frames_written = capture_.FramesWritten();
    status.unwritten_frames = capture_.UnwrittenFrames();
    status.unwritten_dropped = capture_.FramesDropped();
    status.capture_error = capture_.Error();
    status.capture_removed = capture_.Removed();
    return status;
}

}  // namespace okris
