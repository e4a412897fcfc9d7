/*
 * Runs okris-cli's forwarding to SatNOGS and InfluxDB through an outbox. It parses the forwarding
 * options, lists outbox counts for --outbox, and for --forward opens a ForwardingSession that
 * takes each beacon as the KISS reader adds a record. While input files are read, beacons collect
 * in backlog_ and are queued a thousand at a time. Each batch is committed together with the
 * current file's progress (absolute path, size, mtime, beacons so far), so FinishEarlierFiles in a
 * later run can finish a file that was cut short. The intended order is Open, NameFiles, then
 * reading with Attach and FileObserver, then Finish. Finish starts sending, waits in the Qt event
 * loop, prints the summary and turns the outcome into the exit code.
 */
#include "app/cli_forward.h"

#include <sys/stat.h>
#include <QCoreApplication>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string_view>
#include <utility>

#include "app/cli_messages.h"
#include "app/cli_stop_signals.h"
#include "forward/forward_pump.h"
#include "forward/received_beacon.h"
#include "model/display_state.h"
#include "readers/kiss_reader.h"
#include "readers/read_summary.h"
#include "transport/forwarding_session.h"

namespace okris {
namespace {

using cli::kExitFailed;
using cli::kExitOk;
using cli::kExitWaiting;
// Sending a day's backlog takes minutes at most; a larger value is a typing error.
constexpr long long kLongestForwardWait = 7 * 24 * 3600;
// Given to the session as setup.poll; ShowChanges is the polled callback, so destination troubles
// appear at most about once a second.
constexpr std::chrono::seconds kPollInterval{1};
// Beacons of the files queued in one transaction.
constexpr std::size_t kBacklogBeacons = 1000;

// Tests end the program as a kill would right after this many batches of the files' beacons were
// committed (0: before the first), to show what the outbox holds then.
std::optional<long> KillAfterBatches() {
    // Unset or empty means no kill. strtol reads a leading number, and text without one gives 0,
    // which kills before the first batch is committed.
    const char* value = std::getenv("OKRIS_CLI_KILL_AFTER_BATCHES");
    if (value == nullptr || *value == '\0') return std::nullopt;
    return std::strtol(value, nullptr, 10);
}

void PrintLine(std::string_view line) {
    // The precision comes from the view's size because a string_view need not end in a null
    // character.
    std::fprintf(stderr, "okris-cli: %.*s\n", static_cast<int>(line.size()), line.data());
}

const Destination kDestinations[] = {Destination::Satnogs, Destination::Influx};

// If absolute fails, the path is kept as given. Either way lexically_normal makes "a/./b" and
// "a/b" equal, which the path matching in FileStarted and FinishEarlierFiles depends on.
std::string AbsolutePath(const std::string& path) {
    std::error_code ignored;
    const std::filesystem::path absolute = std::filesystem::absolute(path, ignored);
    return (absolute.empty() ? std::filesystem::path(path) : absolute).lexically_normal().string();
}

// The file as it is now (its absolute path, size and modification time), or nothing with errno.
std::optional<QueueingFile> FileNow(const std::string& absolute_path) {
    struct stat status {};
    // On failure errno stays as stat left it; FinishEarlierFiles reads it right after this call.
    if (::stat(absolute_path.c_str(), &status) != 0) return std::nullopt;
    // The modification time is in whole nanoseconds, e.g. 12 s and 5 ns gives 12000000005, so
    // rewriting a file within the same second still shows as a change.
    return QueueingFile{
        absolute_path, static_cast<std::int64_t>(status.st_size),
        static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec, 0,
        false};
}

}  // namespace

// Same contract as TakeAudioOption: nothing for another option, "" when taken, otherwise the usage
// error. The flag options leave k where it is.
std::optional<std::string> TakeForwardOption(int argc, char** argv, int& k,
                                             ForwardOptions& options) {
    const std::string_view arg = argv[k];
    if (arg == "--forward") {
        options.forward = true;
    } else if (arg == "--outbox") {
        options.show_outbox = true;
    } else if (arg == "--outbox-retry-rejected") {
        options.retry_rejected = true;
    } else if (arg == "--config" || arg == "--forward-wait") {
        if (k + 1 >= argc) return std::string(arg) + " needs a value";
        const std::string value = argv[++k];
        // --config returns here, so only --forward-wait goes on to the number check below.
        if (arg == "--config") {
            if (value.empty()) return "--config needs the PATH of a settings file";
            options.config = value;
            return "";
        }
        char* end = nullptr;
        // "60s" is refused because end stops at 's'. "" is refused by the empty test. Negatives
        // and anything above 604800 s (a week) are refused as well.
        const long long seconds = std::strtoll(value.c_str(), &end, 10);
        if (value.empty() || *end != '\0' || seconds < 0 || seconds > kLongestForwardWait)
            return "--forward-wait needs a number of seconds from 0 to " +
                   std::to_string(kLongestForwardWait);
        options.wait = std::chrono::seconds(seconds);
    } else {
        return std::nullopt;
    }
    return "";
}

std::optional<std::string> ForwardUsageError(const ForwardOptions& options, bool have_inputs,
                                             bool satnogs_files) {
    // The checks run in order and the first mismatch is the one reported.
    if (options.config && !options.Any())
        return "--config goes with --forward, --outbox or --outbox-retry-rejected";
    if (options.wait && !options.forward) return "--forward-wait goes with --forward";
    if (options.OutboxCommand() && (options.forward || have_inputs))
        return "--outbox and --outbox-retry-rejected take no --forward, FILE or --kiss";
    if (options.forward && satnogs_files)
        return "--forward sends this station's own receptions: SatNOGS exports (--satnogs) are "
               "other stations'";
    return std::nullopt;
}

// Settings mistakes are printed but do not stop the listing. Only a station that cannot be loaded,
// or an outbox that cannot be opened, ends it with kExitFailed.
int RunOutboxCommand(const ForwardOptions& options) {
    CliStation station;
    std::string error;
    if (!LoadCliStation(options.config, station, error)) {
        PrintLine(error);
        return kExitFailed;
    }
    // Only the outbox path matters here; the other mistakes are told all the same.
    for (const std::string& mistake : station.settings.ErrorTexts())
        PrintLine(station.file.string() + ": " + WithoutSecrets(mistake, station.settings));
    const std::string path = station.outbox_path.string();
    std::unique_ptr<Outbox> outbox;
    // Looking creates no outbox.
    if (options.retry_rejected || std::filesystem::exists(station.outbox_path)) {
        outbox = Outbox::Open(station.outbox_path, error);
        if (!outbox) {
            PrintLine(WithoutSecrets(error, station.settings));
            return kExitFailed;
        }
    }
    if (options.retry_rejected)
        PrintLine(std::to_string(outbox->RetryRejected()) +
                  " rejected beacons are waiting again; the next --forward sends them");
    std::printf("outbox: %s%s\n", path.c_str(), outbox ? "" : " (none yet)");
    for (Destination destination : kDestinations) {
        // Without an outbox, each destination shows default, empty counts.
        const DestinationCounts counts = outbox ? outbox->Counts(destination) : DestinationCounts{};
        std::string line = std::string(DestinationName(destination)) +
                           (Enabled(station.settings, destination) ? "" : " (off)") + ": " +
                           OutboxCountsText(counts, std::chrono::system_clock::now());
        if (!counts.last_error.empty()) line += "; last error: " + counts.last_error;
        // The whole line is masked, last error included, because a server's error text may quote a
        // token or a URL password.
        line = WithoutSecrets(line, station.settings);
        std::printf("%s\n", line.c_str());
    }
    // A write error on standard output, such as a closed pipe, turns a complete listing into
    // kExitFailed.
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? kExitOk : kExitFailed;
}

std::unique_ptr<CliForward> CliForward::Open(const ForwardOptions& options) {
    CliStation station;
    std::string error;
    if (!LoadCliStation(options.config, station, error)) {
        PrintLine(error);
        return nullptr;
    }
    const std::string where = station.file.string();
    // Unlike the outbox listing, any settings mistake refuses a forwarding run. Every mistake is
    // printed first.
    if (!station.settings.errors.empty()) {
        for (const std::string& mistake : station.settings.ErrorTexts())
            PrintLine(where + ": " + WithoutSecrets(mistake, station.settings));
        return nullptr;
    }
    if (!AnyEnabled(station.settings)) {
        // file_read tells apart a file that enables no destination from a settings file that was
        // not found at all.
        PrintLine(station.file_read
                      ? "nothing to forward to: " + where + " sets neither " +
                            std::string(SettingName(SettingKey::SatnogsForward)) + "=YES nor " +
                            std::string(SettingName(SettingKey::InfluxUrl))
                      : "nothing to forward to: no settings in " + where +
                            " (--config PATH names another file)");
        return nullptr;
    }
    std::unique_ptr<CliForward> forward(new CliForward(options, std::move(station)));
    CliForward* const cli = forward.get();
    ForwardingSetup setup;
    setup.poll = kPollInterval;
    setup.run_summary = true;
    // During the live reception the destinations' troubles are told as they come.
    setup.polled = [cli] { cli->ShowChanges(); };
    setup.took_over = [cli] {
        cli->Print("the other program stopped sending from this outbox: sending from here now");
    };
    const CliStation& opened = forward->station_;
    // The session is opened with the station held by the CliForward, because the local station was
    // moved into it.
    forward->session_ =
        ForwardingSession::Open(opened.outbox_path, opened.settings, std::move(setup), error);
    if (!forward->session_) {
        PrintLine(WithoutSecrets(error, opened.settings));
        return nullptr;
    }
    // Ready can still refuse after the session opened. The nullptr then drops the session again.
    return forward->Ready() ? std::move(forward) : nullptr;
}

CliForward::CliForward(const ForwardOptions& options, CliStation station)
    : options_(options), station_(std::move(station)) {}

bool CliForward::Ready() {
    // What the pump could never send with (no callsign, no position) refuses the run as well.
    const ForwardStatus status = session_->Status();
    bool ready = true;
    for (const DestinationStatus& d : status.destinations) {
        if (d.settings_error.empty()) continue;
        Print(station_.file.string() + ": " + std::string(DestinationName(d.destination)) + ": " +
              d.settings_error);
        ready = false;
    }
    if (!ready) return false;
    Print("forwarding to " + session_->DestinationsText() + " through the outbox " +
          session_->Box().Path().string());
    // Losing the sender role does not refuse the run: beacons are still queued in the outbox for
    // the other program to send.
    if (!session_->Box().TryBecomeSender())
        Print("another program sends from this outbox; beacons are only queued");
    for (const std::string& note : session_->NewNotes(status)) Print(note);
    return true;
}

CliForward::~CliForward() = default;

void CliForward::Print(const std::string& line) const {
    PrintLine(WithoutSecrets(line, station_.settings));
}

void CliForward::Attach(Session& session) {
    // session is captured by reference, so it must stay alive for as long as records are added to
    // it.
    session.kiss_record_added = [this, &session](std::int64_t record_number) {
        Queue(session, record_number);
    };
}

class CliForward::FileProgress final : public LoadObserver {
  public:
    explicit FileProgress(CliForward& forward) : forward_(forward) {}
    void Reading(const LoadStep& step) override {
        // Reading is reported many times per file. Only a change of file_index counts as a new
        // file, so FileStarted runs once per file.
        if (file_ == step.file_index) return;
        file_ = step.file_index;
        forward_.FileStarted(step.path);
    }
    void FileRead(const ReadSummary&) override { forward_.FileEnded(); }

  private:
    CliForward& forward_;
    std::optional<std::size_t> file_;
};

LoadObserver& CliForward::FileObserver() {
    // Made on first use and then kept, so the last file index seen carries over between calls.
    if (!file_progress_) file_progress_ = std::make_unique<FileProgress>(*this);
    return *file_progress_;
}

// Every input file gets an entry in files_ before reading starts, so FileStarted can find it by
// absolute path. All of them are named to the outbox in one call.
void CliForward::NameFiles(const std::vector<std::string>& paths) {
    std::vector<QueueingFile> named;
    for (const std::string& path : paths) {
        // One that cannot be looked at cannot be read either, which is told.
        std::optional<QueueingFile> file = FileNow(AbsolutePath(path));
        // A file stat cannot see also gets no entry in files_. Any beacons read from it are queued
        // without file progress.
        if (!file) continue;
        files_.push_back({*file, 0, false});
        named.push_back(*file);
    }
    std::string error;
    // Nothing to name is not an error.
    if (named.empty() || session_->Box().NameQueueingFiles(named, error)) return;
    // Queueing is likely to fail as well; if it does not, only a kill could lose beacons.
    Print(error);
    naming_failed_ = true;
}

// For each file an earlier run left queued in part, the file is read again from the start if its
// size and mtime are unchanged. Otherwise it is given up on and marked done. This run's own inputs
// are skipped, since they are read anyway.
void CliForward::FinishEarlierFiles(const std::vector<std::string>& own) {
    std::set<std::string> own_paths;
    for (const std::string& path : own) own_paths.insert(AbsolutePath(path));
    for (const QueueingFile& earlier : session_->Box().QueueingFiles()) {
        if (own_paths.contains(earlier.path)) continue;
        const std::string told = earlier.path + " was queued only in part (" +
                                 std::to_string(earlier.beacons) + " beacons) by an earlier run";
        const std::optional<QueueingFile> now = FileNow(earlier.path);
        // errno is saved right after the stat, before Print or another call can change it.
        const int lookup_error = errno;
        if (now && now->size == earlier.size && now->mtime_ns == earlier.mtime_ns) {
            Print(told + ": queueing the rest");
            // The entry keeps the earlier beacon count, and QueueBacklog never records less. For
            // example, 3000 recorded and a first reread batch of 1000 still commits 3000.
            files_.push_back({earlier, 0, false});
            FileStarted(earlier.path);
            Session session;
            // A fresh session per resumed file, attached so its records reach Queue just as the
            // inputs' records do.
            InitChannelCatalogue(session.display);
            Attach(session);
            const ReadSummary read = ReadKissFile(session, earlier.path, {});
            if (!read.readable) {
                Print(UnreadableFileText(read));
                ++files_not_finished_;
            }
            // Commits the file as done, unless one of its batches failed.
            FileEnded();
            continue;
        }
        Print(told +
              (now                      ? " and has changed since"
               : lookup_error == ENOENT ? " and is no longer there"
                                        : " and cannot be looked at (" +
                                              std::string(std::strerror(lookup_error)) + ")") +
              ": its other beacons are not queued");
        // Counted as unfinished, which makes Finish return kExitFailed.
        ++files_not_finished_;
        QueueingFile forget = earlier;
        // Marked done so the next run neither tells it nor tries it again.
        forget.done = true;
        std::string error;
        if (!session_->Box().NameQueueingFiles(std::span(&forget, 1), error)) Print(error);
    }
}

void CliForward::FileStarted(std::string_view path) {
    // Cleared first, so a path with no entry leaves no file current. The search runs from the end,
    // so the newest entry for a path wins.
    reading_.reset();
    const std::string absolute = AbsolutePath(std::string(path));
    for (std::size_t k = files_.size(); k-- > 0;)
        if (files_[k].named.path == absolute) {
            reading_ = k;
            break;
        }
}

void CliForward::FileEnded() {
    // true: the file is committed as done even when its last batch is empty.
    QueueBacklog(true);
    reading_.reset();
}

CliForward::NamedFile* CliForward::Reading() {
    return reading_ ? &files_[*reading_] : nullptr;
}

void CliForward::Queue(const Session& session, std::int64_t record_number) {
    // Take may give nothing for a record; then nothing is queued for it.
    std::optional<ReceivedBeacon> beacon = session_->Take(session, record_number);
    if (!beacon) return;
    if (!session_->Sending()) {
        // Nothing is sent while files are read: their beacons go in by the thousand, far faster
        // than a transaction each.
        backlog_.push_back(std::move(*beacon));
        if (backlog_.size() >= kBacklogBeacons) QueueBacklog();
        return;
    }
    // Once sending has started, each beacon is queued alone as it arrives.
    session_->Queue(std::span(&*beacon, 1));
}

void CliForward::QueueBacklog(bool file_ended) {
    // A file a batch failed for stays named as it was at its last good one.
    NamedFile* file = Reading();
    // After a failure the batch is still queued, but without the file, so the file's outbox record
    // stays at its last good commit.
    if (file && file->failed) file = nullptr;
    const auto batch = static_cast<std::int64_t>(backlog_.size());
    // An empty backlog is still committed when a file ends, to mark that file done. Otherwise
    // there is nothing to do.
    if (batch == 0 && !(file && file_ended)) return;
    static const std::optional<long> kill_after = KillAfterBatches();
    // A kill at 0 happens before the first non-empty batch is committed.
    if (batch > 0 && backlog_batches_ == 0 && kill_after == 0) std::raise(SIGKILL);
    std::vector<QueueingFile> named;
    if (file) {
        named.push_back(file->named);
        // For example, 3000 recorded by an earlier run, 1000 already queued and a batch of 1000
        // gives max(3000, 2000) = 3000. The count only grows once this run passes it.
        named.back().beacons = std::max(file->named.beacons, file->queued + batch);
        named.back().done = file_ended;
    }
    const bool queued = session_->Queue(backlog_, named).empty();
    // Progress moves only when the queue call succeeds, so files_ and the outbox agree on the
    // count.
    if (file && queued) {
        file->queued += batch;
        file->named.beacons = named.back().beacons;
    }
    if (file && !queued) file->failed = true;
    // The backlog is emptied whether or not queueing succeeded.
    backlog_.clear();
    // Only non-empty batches count. For example, 2 kills right after the second such batch has
    // been handed to the session.
    if (batch > 0 && kill_after == ++backlog_batches_) std::raise(SIGKILL);
}

void CliForward::StartSending() {
    // Does nothing once sending has started, so Finish may call it after an earlier start.
    if (session_->Sending()) return;
    // Beacons read before sending starts are queued before any single beacon. From here on, stop
    // signals are held instead of ending the program.
    QueueBacklog();
    held_signals_ = std::make_unique<HeldStopSignals>();
    session_->StartSending();
}

void CliForward::ShowChanges() {
    for (const std::string& line : session_->ChangeLines()) Print(line);
}

int CliForward::Finish(int status) {
    StartSending();
    // When the wait is over, the answers already on their way are still taken (as the window
    // does), so a beacon a server took is not sent again by the next run; only a second signal
    // gives up on them.
    if (session_->Finish(options_.wait.value_or(kDefaultForwardWait),
                         [] { QCoreApplication::quit(); })) {
        // Installed only while the event loop runs. Each signal is told, and CutFinishShort's
        // answer chooses which wait is being abandoned.
        const StopSignals stop_signals([this](int signal_number) {
            const std::string name = strsignal(signal_number);
            Print(name + (session_->CutFinishShort()
                              ? ", not waiting any longer for the beacons being sent"
                              : ", not waiting for the answers on their way"));
        });
        QCoreApplication::exec();
    }
    session_->Stop();
    // One that came when there was nothing left to wait for ends nothing more.
    if (const int signal_number = held_signals_->TakePending())
        Print(std::string(strsignal(signal_number)) + ", stopping");
    held_signals_.reset();

    const ForwardStatus forward_status = session_->Status();
    const std::map<Destination, RunCounts> runs = session_->RunCountsOf(forward_status);
    for (const std::string& line :
         session_->SummaryLines(forward_status, runs, files_not_finished_))
        Print(line);
    // Failure comes from a failing status passed in, beacons not queued, unfinished files, failed
    // naming or an outbox error. The loop adds a destination's settings error or a beacon rejected
    // in this run. Otherwise, beacons still waiting give kExitWaiting.
    bool failed = status != kExitOk || session_->NotQueued() > 0 || files_not_finished_ > 0 ||
                  naming_failed_ || !forward_status.outbox_error.empty();
    bool waiting = false;
    for (const DestinationStatus& d : forward_status.destinations) {
        failed = failed || !d.settings_error.empty() || runs.at(d.destination).rejected > 0;
        waiting = waiting || d.counts.waiting > 0;
    }
    return failed ? kExitFailed : waiting ? kExitWaiting : kExitOk;
}

}  // namespace okris
