// Forwarding while the window is open: the station keys of the conf.ini in force, the outbox,
// the pump and its sender. Live beacons are queued on the GUI thread (the outbox commits with WAL
// and synchronous=NORMAL: one insert is far under a millisecond) and sent at once; what waited
// from an earlier run goes out as soon as the outbox is open. Files opened and SatNOGS imports
// never come here: only LiveRun's beacons do.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "forward/forward_pump.h"
#include "forward/forward_status_text.h"
#include "forward/outbox.h"
#include "forward/station_settings.h"
#include "model/session.h"
#include "transport/http_carrier.h"
#include "transport/http_forwarder.h"

namespace okris {

struct WindowForwardingSetup {
    std::filesystem::path settings_file;  // the conf.ini in force
    // $XDG_STATE_HOME and $HOME (empty: not set): where the outbox is by default.
    std::string xdg_state_home, home;
    std::chrono::milliseconds timeout = HttpCarrier::kDefaultTimeout;
    // How long answers in flight are waited for when forwarding stops or moves to another outbox.
    std::chrono::milliseconds finish_wait{3000};
    // Hears of every answer and every new status: the indicator is due for a refresh.
    std::function<void()> changed;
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
    std::int64_t InFlight() const;

    // Closing: starts nothing more and waits, at most `limit`, for the answers to the requests in
    // flight, so that a beacon a server took is not sent again by the next run; then stops. What
    // is still unanswered stays waiting.
    void FinishInFlight(std::chrono::milliseconds limit);

  private:
    void Close();

    WindowForwardingSetup setup_;
    StationSettings station_;
    bool on_ = false;
    std::filesystem::path outbox_path_;
    std::string outbox_error_;
    std::unique_ptr<Outbox> outbox_;
    std::unique_ptr<ForwardPump> pump_;
    std::unique_ptr<HttpForwarder> forwarder_;
    std::int64_t unqueued_ = 0;
    std::string queue_error_;
    std::int64_t missing_time_ = 0;
};

// The outbox that `station` names: OUTBOX_PATH ("~" standing for `home`), else the default.
std::filesystem::path OutboxPathOf(const StationSettings& station, std::string_view xdg_state_home,
                                   std::string_view home);

}  // namespace okris
