/*
 * Builds one live run from its setup and gives each KISS connection and audio input its own
 * reception source id, so every source's bytes go through reception_.Push into the shared capture
 * writer and then through AfterWriteAttempt. AfterWriteAttempt is the one place that brings the
 * sync timer, the retry timer and the write_failed and caught_up reports in line with the writer
 * after every push, retry, save or stop. Start claims the capture file before any source starts,
 * starts the audio inputs next, and connects the KISS links only when every audio input started.
 */
#include "transport/live_run.h"

#include "audio/flac_recorder.h"
#include "live/capture_folder.h"

namespace okris {

LiveRun::LiveRun(Session& session, LiveRunSetup setup, Callbacks callbacks, QObject* parent)
    : QObject(parent),
      session_(session),
      setup_(std::move(setup)),
      callbacks_(std::move(callbacks)),
      capture_(setup_.steady_clock),
      reception_(session, &capture_, setup_.clock, setup_.decoding) {
    // Single-shot: AfterWriteAttempt starts it only while the writer reports Unsynced and it is
    // not already running, so it fires once for each held-back sync rather than periodically.
    sync_timer_.setSingleShot(true);
    connect(&sync_timer_, &QTimer::timeout, this, [this] {
        capture_.SyncIfDue();
        AfterWriteAttempt();
    });
    // Repeats every kUnwrittenRetryInterval; AfterWriteAttempt starts it while frames are kept
    // unwritten and stops it once none remain.
    unwritten_timer_.setInterval(kUnwrittenRetryInterval);
    connect(&unwritten_timer_, &QTimer::timeout, this, [this] {
        capture_.RetryUnwritten();
        AfterWriteAttempt();
    });
    reception_.SetBeaconLimit(setup_.beacon_limit);
    reception_.SetBeaconHandler([this](std::int64_t n) {
        if (callbacks_.beacon) callbacks_.beacon(n);
    });
    // Each KISS source takes its own reception id, which its callbacks capture so pushed bytes and
    // end-of-stream reach that source; these ids are taken in setup order, before any audio
    // input's.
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
    // Same path as a KISS source: its frames are captured, timed and decoded alike.
    for (const audio::LiveAudioSource& source : setup_.audio.sources)
        audio_inputs_.push_back(
            std::make_unique<LiveAudioInput>(source, setup_.audio.modem, setup_.audio.sample_rate,
                                             AudioCallbacks(), setup_.steady_clock));
    // Feeds are made after the audio sources, each with fresh callbacks and so with its own
    // reception id; AudioInputs() keeps this order.
    for (const AudioFeedMaker& make : setup_.audio.feeds)
        audio_inputs_.push_back(make(AudioCallbacks()));
}

// Each call takes a new reception source id, so it must be called exactly once per audio input.
AudioFeed::Callbacks LiveRun::AudioCallbacks() {
    const int id = reception_.AddSource();
    AudioFeed::Callbacks c;
    c.kiss = [this, id](std::span<const std::uint8_t> bytes) {
        reception_.Push(id, bytes);
        AfterWriteAttempt();
    };
    // An audio input's end closes its reception source and then checks whether the whole run has
    // ended.
    c.ended = [this, id] {
        reception_.EndOfStream(id);
        AudioEnded();
    };
    c.samples = [this](std::span<const std::int16_t> samples) {
        if (setup_.audio.samples) setup_.audio.samples(samples);
    };
    c.changed = [this] { Changed(); };
    return c;
}

// Callbacks are cleared first so that stopping the sources cannot call back into an owner that is
// being torn down.
LiveRun::~LiveRun() {
    callbacks_ = {};
    for (auto& c : connections_) c->Stop();
    for (auto& a : audio_inputs_) a->Stop();
}

bool LiveRun::Start() {
    // A path already claimed is kept, so a second Start writes on in the same capture file.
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
    // On a failed bind or FLAC, the inputs already started are stopped and the still-empty capture
    // is removed; no KISS link has connected yet.
    start_error_ = StartAudio();
    if (!start_error_.empty()) {
        for (auto& a : audio_inputs_) a->Stop();
        capture_.RemoveIfEmpty();
        return false;
    }
    session_.workspace.InputPath = capture_.Path();
    running_ = true;
    for (auto& c : connections_) c->Start();
    return true;
}

std::string LiveRun::StartAudio() {
    for (auto& a : audio_inputs_) {
        if (std::string error = a->Start(); !error.empty()) return error;
    }
    // Only the first audio input records, to a FLAC path derived from the capture's path.
    if (setup_.audio.record_audio && !audio_inputs_.empty()) {
        const std::string path = audio::AudioPathBeside(capture_.Path());
        if (std::string error = audio_inputs_.front()->RecordTo(path); !error.empty()) return error;
    }
    return {};
}

// all_ended fires only when there are no KISS connections and every audio input reports Ended().
void LiveRun::AudioEnded() {
    Changed();
    if (!connections_.empty()) return;
    for (const auto& a : audio_inputs_)
        if (!a->Ended()) return;
    if (callbacks_.all_ended) callbacks_.all_ended();
}

// Sources stop first so no frame arrives during the flush; then one last retry, a sync, removal of
// an empty capture, and a final pass to settle the timers and reports.
void LiveRun::Stop() {
    running_ = false;
    for (auto& c : connections_) c->Stop();
    for (auto& a : audio_inputs_) {
        a->Stop();
        a->FinishRecording();
    }
    sync_timer_.stop();
    capture_.RetryUnwritten();
    capture_.Sync();
    capture_.RemoveIfEmpty();
    AfterWriteAttempt();
}

bool LiveRun::RetryUnwritten() {
    // The sync is done only after a retry that wrote everything; the result also needs the
    // writer's kept count to be zero.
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
    // Failures() is compared with the count last seen, so only new failures count, and
    // write_failed is told once until caught_up clears failing_told_.
    if (capture_.Failures() > failures_seen_) {
        failures_seen_ = capture_.Failures();
        if (!failing_told_) {
            failing_told_ = true;
            if (callbacks_.write_failed)
                callbacks_.write_failed(capture_.Error().empty() ? "writing failed"
                                                                 : capture_.Error());
        }
    }
    // Caught up means no current error and no frame kept in memory; e.g. after a failed write and
    // a successful retry, the retry timer is stopped above and caught_up fires once.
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
    for (const auto& a : audio_inputs_) status.audio_inputs.push_back(a->Status());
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
