// One connect command: its sources, the one capture file they all write to, and the reception
// that decodes into the session. Reconnects continue the same capture file.
//
// The capture file is claimed before anything connects, so a folder that cannot take it is
// refused before a frame arrives. Frames that cannot be written stay in memory (the writer keeps
// them) and are tried again every kUnwrittenRetryInterval and at every new frame. A capture that
// got no frame at all is removed at the stop.
#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "audio/live_audio_source.h"
#include "live/capture_writer.h"
#include "live/live_decoding.h"
#include "live/live_reception.h"
#include "live/live_source.h"
#include "live/live_status.h"
#include "model/session.h"
#include "transport/audio_feed.h"
#include "transport/kiss_connection.h"
#include "transport/live_audio_input.h"

namespace okris {

// Makes an audio input of another kind (a sound card) with the run's callbacks.
using AudioFeedMaker = std::function<std::unique_ptr<AudioFeed>(AudioFeed::Callbacks)>;

// Live audio decoded into the run as a KISS source's frames would arrive.
struct LiveAudioSetup {
    std::vector<audio::LiveAudioSource> sources;
    std::vector<AudioFeedMaker> feeds;  // after `sources`
    audio::Modem modem = audio::Modem::kAuto;
    int sample_rate = audio::kLiveAudioDefaultRate;  // of `sources`
    bool record_audio = false;  // FLAC beside the capture (of the first audio input)
    // Every input's samples as received (the window's level meter and waterfall).
    std::function<void(std::span<const std::int16_t>)> samples;
};

struct LiveRunSetup {
    std::vector<LiveSource> sources;
    LiveAudioSetup audio;
    std::string capture_folder;      // empty: the current folder
    LiveClock clock;                 // wall clock for reception times; empty: system clock
    std::int64_t beacon_limit = -1;  // frames after this many beacons are ignored; -1: none
    SteadyClock steady_clock;        // retry delays and the sync timer; empty: steady_clock
    // Where frames are decoded (held while a file merge runs); null: at arrival. Outlives the run.
    LiveDecoding* decoding = nullptr;
};

class LiveRun : public QObject {
  public:
    // How often frames that could not be written are tried again while any remain.
    static constexpr std::chrono::milliseconds kUnwrittenRetryInterval{1000};

    struct Callbacks {
        std::function<void(std::int64_t record_number)> beacon;
        std::function<void()> changed;  // status changed
        // Writing or syncing began to fail (once until it caught up again).
        std::function<void(const std::string& reason)> write_failed;
        // After write_failed: every frame kept is written and the capture is on the disk again.
        std::function<void()> caught_up;
        // Every source has ended for good (only standard input can): nothing more will come.
        std::function<void()> all_ended;
    };

    LiveRun(Session& session, LiveRunSetup setup, Callbacks callbacks, QObject* parent = nullptr);
    ~LiveRun() override;

    // Prepares the capture folder and claims a new capture file in it (exclusively: a name taken
    // in the same second gets "-2", "-3", ...), sets InputPath to it, then connects. False, with
    // StartError() set, when the folder cannot be created or written, an audio source cannot
    // bind or its FLAC cannot be created: nothing connects then, and the capture is removed.
    bool Start();
    const std::string& StartError() const { return start_error_; }
    // Disconnects every source, writes what it can of the unwritten frames and syncs; removes
    // the capture when no frame came (Status().capture_removed).
    void Stop();
    bool Running() const { return running_; }

    // One more attempt at the unwritten frames (quit); true when none remain.
    bool RetryUnwritten();
    // The unwritten frames to another file instead (quit while the disk is still full); false,
    // with `error`, when they are still kept.
    bool SaveUnwrittenTo(const std::string& path, std::string& error);

    LiveStatus Status() const;
    // The live audio inputs: the sources, then the feeds, in the order given.
    const std::vector<std::unique_ptr<AudioFeed>>& AudioInputs() const { return audio_inputs_; }
    // Empty until Start() claimed the file.
    const std::string& CapturePath() const;

  private:
    // Keeps the sync and retry timers and the write_failed report in step with the capture.
    void AfterWriteAttempt();
    void Changed();
    std::string StartAudio();
    void AudioEnded();
    AudioFeed::Callbacks AudioCallbacks();

    Session& session_;
    LiveRunSetup setup_;
    Callbacks callbacks_;
    LiveCaptureWriter capture_;
    LiveReception reception_;
    std::vector<std::unique_ptr<KissConnection>> connections_;
    std::vector<std::unique_ptr<AudioFeed>> audio_inputs_;
    // Syncs frames that the capture's throttle held back once no more came for a while.
    QTimer sync_timer_;
    // Tries the unwritten frames again while any remain.
    QTimer unwritten_timer_;
    std::string start_error_;
    bool running_ = false;
    std::int64_t failures_seen_ = 0;  // the capture's Failures() when last looked at
    bool failing_told_ = false;       // write_failed told, caught_up not yet
};

}  // namespace okris
