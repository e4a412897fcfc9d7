// Forwarding while the window is open: the station keys of the conf.ini in force and the
// forwarding session over the outbox they name. Live beacons are queued on the GUI thread (the
// outbox commits with WAL and synchronous=NORMAL: one insert is far under a millisecond) and sent
// at once; what waited from an earlier run goes out as soon as the outbox is open. Files opened and
// SatNOGS imports never come here: only LiveRun's beacons do.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "forward/forward_status_text.h"
#include "forward/station_settings.h"
#include "model/session.h"
#include "transport/forwarding_session.h"

namespace okris {

struct WindowForwardingSetup {
    std::filesystem::path settings_file;  // the conf.ini in force
    // $XDG_STATE_HOME and $HOME (empty: not set): where the outbox is by default.
    std::string xdg_state_home, home;
    std::chrono::milliseconds timeout = HttpCarrier::kDefaultTimeout;
    // How long answers in flight are awaited when forwarding stops, moves to another outbox or the
    // window closes.
    std::chrono::milliseconds finish_wait = kAnswerWait;
    // Hears of every answer and every new status: the indicator is due for a refresh.
    std::function<void()> changed;
    // While forwarding is on, `changed` also comes this often without news: the next retry
    // moves, and another program holding the sender lock may have quit. Zero: never.
    std::chrono::milliseconds poll{0};
};

class WindowForwarding {
  public:
    explicit WindowForwarding(WindowForwardingSetup setup);
    ~WindowForwarding();
    WindowForwarding(const WindowForwarding&) = delete;
    WindowForwarding& operator=(const WindowForwarding&) = delete;

    // Reads the station keys of conf.ini and starts, keeps (with the new settings: a paused
    // destination resumes), moves or stops forwarding to match. Empty, or a sentence for the
    // status line: the outbox cannot be opened, values of conf.ini were refused.
    std::string Reload();

    // A live record just made: queued for every destination when it is a received OKRIS beacon.
    // Empty, or a sentence for the status line: the outbox refused it.
    std::string QueueLiveRecord(const Session& session, std::int64_t record_number);

    // Takes the sender lock when the process that held it has gone, then the indicator's texts.
    ForwardIndicatorTexts Texts();

    bool On() const { return on_; }
    const StationSettings& Station() const { return station_; }
    // The outbox in use; empty while forwarding is off.
    const std::filesystem::path& OutboxPath() const { return outbox_path_; }
    // Requests in flight, those of forwarding being retired included.
    std::int64_t InFlight() const;

    // Closing: forwarding stops starting requests; while answers are still on their way (at most
    // finish_wait), true, and `settled` is called once they came or the time is up, so that a
    // beacon a server took is not sent again by the next run. False when nothing is awaited.
    // Nothing waits inside this call: the answers arrive on the event loop as usual.
    bool AwaitAnswers(std::function<void()> settled);

  private:
    // Forwarding replaced or turned off: it starts nothing more, and is kept until the answers it
    // awaits came or finish_wait passed. What is still unanswered then stays waiting.
    void Retire();
    void Reap(const ForwardingSession* settled);

    WindowForwardingSetup setup_;
    StationSettings station_;
    bool on_ = false;
    std::filesystem::path outbox_path_;
    std::string outbox_error_;
    std::unique_ptr<ForwardingSession> session_;
    std::int64_t unqueued_ = 0;
    std::string queue_error_;
    std::int64_t missing_time_ = 0;
    std::vector<std::unique_ptr<ForwardingSession>> retired_;
    std::function<void()> on_settled_;
};

}  // namespace okris
