// One forwarding run over an outbox, as the window and okris-cli both hold it: the outbox, its
// pump and the sender on the Qt event loop, the look for a sender that quit, the finish (stop
// starting requests, then take the answers in flight for a bounded time) and the texts users read
// of it. Beacons queued through it are the run's own: the summary counts them apart from the rest
// of the outbox.
#pragma once

#include <QTimer>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "forward/forward_pump.h"
#include "forward/forward_status_text.h"
#include "forward/outbox.h"
#include "forward/station_settings.h"
#include "model/session.h"
#include "transport/http_carrier.h"
#include "transport/http_forwarder.h"

namespace okris {

struct ForwardingSetup {
    std::chrono::milliseconds timeout = HttpCarrier::kDefaultTimeout;
    // How long the answers in flight are awaited once the session stops starting requests.
    std::chrono::milliseconds finish_wait = kAnswerWait;
    // While sending, how often it looks whether the program holding the sender lock has gone;
    // zero: only when TakeOverSending() is called.
    std::chrono::milliseconds poll{0};
    // Hear of every answer and every new status, and of each poll; neither once finishing.
    std::function<void()> changed;
    std::function<void()> polled;
    // The program that held the sender lock has gone: this session sends from now on.
    std::function<void()> took_over;
    // Keeps the rows of the beacons queued, for RunCountsOf and the summary.
    bool run_summary = false;
    // The outbox's and the pump's clock; the system's when empty.
    std::function<std::chrono::system_clock::time_point()> clock;
};

// This run's beacons per destination, as the outbox holds them now.
struct RunCounts {
    std::int64_t beacons = 0, sent = 0, sent_before = 0, rejected = 0, waiting = 0;
    std::vector<std::string> reasons;  // distinct rejection reasons, the first few
};

// "3 waiting, 10 sent, 1 rejected; next attempt 2024-05-01 10:00:00 UTC" ("due now" once past).
std::string OutboxCountsText(const DestinationCounts& counts,
                             std::chrono::system_clock::time_point now);

class ForwardingSession {
  public:
    // Opens (or creates) the outbox at `outbox_path`; nothing, with `error`, when it cannot be.
    static std::unique_ptr<ForwardingSession> Open(const std::filesystem::path& outbox_path,
                                                   StationSettings station, ForwardingSetup setup,
                                                   std::string& error);
    ~ForwardingSession();
    ForwardingSession(const ForwardingSession&) = delete;
    ForwardingSession& operator=(const ForwardingSession&) = delete;

    Outbox& Box() { return *outbox_; }
    const StationSettings& Station() const { return pump_->Station(); }
    // New settings: paused destinations resume, and what waits is sent with them.
    void SetStation(StationSettings station);
    ForwardStatus Status() { return pump_->Status(); }
    std::int64_t InFlight() const { return pump_->InFlight(); }
    // Nothing in flight and nothing due later: only a new beacon or new settings bring work.
    bool NothingToSend();

    // From now on what can be sent is sent, what waited from earlier runs first. Until then
    // beacons only go into the outbox.
    void StartSending();
    bool Sending() const { return forwarder_ != nullptr; }
    // Takes the sender lock when the program that held it has gone; true when it did just now.
    bool TakeOverSending();

    // The beacon the record just made was decoded from, when it is a received OKRIS beacon; one
    // without a reception time is counted instead.
    std::optional<ReceivedBeacon> Take(const Session& session, std::int64_t record_number);
    // Queues beacons (naming `files` in the same transaction) and sends them when sending; empty,
    // or why the outbox refused them (they are then counted as not queued).
    std::string Queue(std::span<const ReceivedBeacon> beacons,
                      std::span<const QueueingFile> files = {});

    // Ends the run: sends until nothing is left to send or `send_wait` has passed, then starts
    // nothing more and takes the answers in flight for at most finish_wait, so that a beacon a
    // server took is not sent again by the next run. Then it has stopped, and `done` is called from
    // the event loop (it may delete the session). False when there was nothing to wait for: it
    // has stopped and `done` is never called.
    bool Finish(std::chrono::milliseconds send_wait, std::function<void()> done);
    bool Finishing() const { return finishing_; }
    // During Finish: the first call stops sending at once and still takes the answers in flight
    // (true); the next drops them (false).
    bool CutFinishShort();
    // Stops for good: the requests in flight are dropped and their beacons stay waiting.
    void Stop();

    // The indicator's texts for `input` (the window's own counts) with the status, the captures
    // okris-cli left queued in part, and the take-over of a sender gone.
    ForwardIndicatorTexts IndicatorTexts(ForwardIndicatorInput input);
    // "SatNOGS (https://...) and InfluxDB (http://...)": where beacons go, without credentials.
    std::string DestinationsText() const;
    // Notes such as a satellite without a NORAD ID, each given once.
    std::vector<std::string> NewNotes(const ForwardStatus& status);
    // What changed since the last call: the outbox's writability, a destination's settings error,
    // a new failure while beacons wait.
    std::vector<std::string> ChangeLines();
    std::map<Destination, RunCounts> RunCountsOf(const ForwardStatus& status);
    // okris-cli's closing lines: notes, per destination this run's beacons and the outbox's
    // counts, rejections, settings errors and what still waits, beacons not queued, answers not
    // recorded. `captures_not_finished`: earlier captures that could not be queued in full.
    std::vector<std::string> SummaryLines(const ForwardStatus& status,
                                          const std::map<Destination, RunCounts>& runs,
                                          std::int64_t captures_not_finished);

    std::int64_t MissingTime() const { return missing_time_; }
    std::int64_t NotQueued() const { return not_queued_; }

  private:
    struct RunRow {
        std::int64_t id = 0;
        bool sent_before = false;  // an earlier run had sent it
    };
    ForwardingSession(std::unique_ptr<Outbox> outbox, StationSettings station,
                      ForwardingSetup setup);
    void Changed(const std::function<void()>& tell);
    void Settle();
    // Stops, then calls `done` from the event loop unless the session is gone by then.
    void Done();

    ForwardingSetup setup_;
    std::unique_ptr<Outbox> outbox_;
    std::unique_ptr<ForwardPump> pump_;
    std::unique_ptr<HttpForwarder> forwarder_;
    QTimer poll_;
    QTimer send_deadline_;
    std::function<void()> done_;
    bool finishing_ = false;
    bool settling_ = false;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);

    std::map<Destination, std::vector<RunRow>> run_rows_;
    std::unordered_set<std::int64_t> run_ids_;  // of run_rows_: row ids are one per destination
    std::int64_t missing_time_ = 0;
    std::int64_t not_queued_ = 0;
    std::string first_queue_error_;
    std::set<std::string> shown_notes_;
    std::map<Destination, std::pair<std::string, std::string>> shown_errors_;
    std::string shown_outbox_error_;
};

}  // namespace okris
