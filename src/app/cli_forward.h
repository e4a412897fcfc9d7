// okris-cli --forward: the beacons this station received (capture files, live sources) go into
// the outbox as they are decoded and are sent from it while the program runs; at the end a summary
// per destination of this run's beacons and the outbox's totals goes to standard error. A capture
// file stays named in the outbox until all its beacons are queued, so that the next run finishes
// one a kill interrupted.
//
// Also the options --outbox and --outbox-retry-rejected, which only look at the outbox.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/cli_station.h"
#include "forward/outbox.h"
#include "model/session.h"
#include "readers/load_observer.h"

namespace okris {

class ForwardingSession;
class HeldStopSignals;

inline constexpr std::chrono::seconds kDefaultForwardWait{60};

struct ForwardOptions {
    bool forward = false;                      // --forward
    bool show_outbox = false;                  // --outbox
    bool retry_rejected = false;               // --outbox-retry-rejected
    std::optional<std::string> config;         // --config PATH
    std::optional<std::chrono::seconds> wait;  // --forward-wait SECONDS

    bool OutboxCommand() const { return show_outbox || retry_rejected; }
    bool Any() const { return forward || OutboxCommand(); }
};

// When argv[k] is one of the options above, takes it (and its value: k moves past it) and gives
// "" or the usage error; nothing when it is another option.
std::optional<std::string> TakeForwardOption(int argc, char** argv, int& k,
                                             ForwardOptions& options);
// The usage error of these options among the others, or nothing.
std::optional<std::string> ForwardUsageError(const ForwardOptions& options, bool have_inputs,
                                             bool satnogs_files);

// --outbox / --outbox-retry-rejected: the exit status.
int RunOutboxCommand(const ForwardOptions& options);

class CliForward {
  public:
    // Reads the settings and opens the outbox; errors go to standard error and give nothing (exit
    // status 1), before anything is read or received. Needs the QCoreApplication.
    static std::unique_ptr<CliForward> Open(const ForwardOptions& options);
    ~CliForward();

    // Every record a KISS data frame makes in `session` is queued from now on.
    void Attach(Session& session);
    // Captures an earlier run began to queue and did not finish (it was killed): one unchanged
    // since is read and queued again (the outbox takes no beacon twice); one changed or gone is
    // named, and the exit status is 1. `own`: this run's files, which are read anyway.
    void FinishEarlierFiles(const std::vector<std::string>& own);
    // This run's capture files are named in the outbox as being queued, before any is read, each
    // until its last beacon is: a kill in between leaves the rest to the next run.
    void NameFiles(const std::vector<std::string>& paths);
    // To read them with: which file the beacons come from, and when it ends.
    LoadObserver& FileObserver();
    // Starts sending on the Qt loop (it runs during live reception, then in Finish). From here on
    // SIGINT and SIGTERM never end the program at once: one that comes between the live reception
    // and Finish (during the exports) ends Finish's wait.
    void StartSending();
    // Sends until nothing the run can send waits or --forward-wait has passed (after the live
    // sources stopped), prints the summary and gives the exit status, worst of `status` and the
    // forwarding's: 1 on a rejection of this run's beacons, a settings error or a beacon that
    // could not be queued or answers the outbox could not record; else 3 when beacons are still
    // waiting; else `status`.
    int Finish(int status);

  private:
    // A file named in the outbox while its beacons are queued.
    struct NamedFile {
        QueueingFile named;
        std::int64_t queued = 0;  // of its beacons queued by this run
        bool failed = false;      // a batch of it was not queued: left named as it was
    };
    class FileProgress;

    CliForward(const ForwardOptions& options, CliStation station);
    // Refuses settings the pump could never send with, else tells what is forwarded where.
    bool Ready();
    void Queue(const Session& session, std::int64_t record_number);
    void FileStarted(std::string_view path);
    void FileEnded();
    // The file read, when it is named.
    NamedFile* Reading();
    void QueueBacklog(bool file_ended = false);
    void ShowChanges();
    void Print(const std::string& line) const;

    ForwardOptions options_;
    CliStation station_;
    std::unique_ptr<ForwardingSession> session_;
    std::unique_ptr<HeldStopSignals> held_signals_;
    std::vector<ReceivedBeacon> backlog_;  // taken from files, not queued yet
    std::vector<NamedFile> files_;
    std::optional<std::size_t> reading_;  // in files_
    std::unique_ptr<FileProgress> file_progress_;
    std::int64_t files_not_finished_ = 0;  // earlier runs' captures that changed or went
    bool naming_failed_ = false;
    long backlog_batches_ = 0;
};

}  // namespace okris
