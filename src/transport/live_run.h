// One connect command: its sources, the one capture file they all write to, and the reception
// that decodes into the session. Reconnects continue the same capture file.
#pragma once

#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "live/capture_writer.h"
#include "live/live_reception.h"
#include "live/live_source.h"
#include "model/session.h"
#include "transport/kiss_connection.h"

namespace okris {

struct LiveRunSetup {
    std::vector<LiveSource> sources;
    std::string capture_folder;      // empty: the current folder
    LiveClock clock;                 // empty: the system clock
    std::int64_t beacon_limit = -1;  // frames after this many beacons are ignored; -1: none
};

class LiveRun : public QObject {
  public:
    struct Callbacks {
        std::function<void(std::int64_t record_number)> beacon;
        std::function<void()> changed;  // state, counts or capture error changed
    };

    LiveRun(Session& session, LiveRunSetup setup, Callbacks callbacks, QObject* parent = nullptr);
    ~LiveRun() override;

    // Sets InputPath to the capture file and connects every source.
    void Start();
    // Disconnects every source and makes the capture durable.
    void Stop();
    bool Running() const { return running_; }

    const std::string& CapturePath() const { return capture_.Path(); }
    const LiveCaptureWriter& Capture() const { return capture_; }
    LiveCounts Counts() const { return reception_.Counts(); }
    const std::vector<std::unique_ptr<KissConnection>>& Connections() const { return connections_; }

    // The status line: what each source is doing, the counts and the capture file.
    std::string StatusText() const;

  private:
    void SyncCapture();

    Session& session_;
    LiveCaptureWriter capture_;
    LiveReception reception_;
    Callbacks callbacks_;
    std::vector<std::unique_ptr<KissConnection>> connections_;
    // Syncs frames that the capture's throttle left unsynced once no more came for a while.
    QTimer sync_timer_;
    bool running_ = false;
};

// What one source is doing: "connecting to <source>", "connected to <source>", "<source>: retrying
// in N s (<reason>)" or "disconnected from <source>".
std::string ConnectionStateText(const KissConnection& connection);

}  // namespace okris
