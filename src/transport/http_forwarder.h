// Runs a ForwardPump on the Qt event loop: starts what it may send, hands the answers back, and
// wakes when the next retry is due. A forwarding session owns one for its outbox.
#pragma once

#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>
#include <map>

#include "forward/forward_pump.h"
#include "transport/http_carrier.h"

namespace okris {

// How long answers already on their way are awaited when forwarding ends: a server that took a
// beacon then has it recorded as sent, so the next run does not send it again.
inline constexpr std::chrono::milliseconds kAnswerWait{3000};

class HttpForwarder : public QObject {
  public:
    // `changed` hears of every answer and every new status (counts, errors, pauses).
    HttpForwarder(ForwardPump& pump, std::function<void()> changed,
                  std::chrono::milliseconds timeout = HttpCarrier::kDefaultTimeout,
                  QObject* parent = nullptr);

    // Something was queued or the settings changed: start what can start now.
    void Kick();
    std::int64_t InFlight() const;
    // Stops for good: starts nothing more and drops the requests in flight (their rows stay
    // waiting, for this or a later run).
    void Stop();
    // Starts nothing more, takes the answers in flight for at most `wait`, then stops for good
    // and calls `settled` from the event loop (never inside this call; it may delete this).
    // Stop() before then drops what is in flight and calls nothing.
    void Settle(std::chrono::milliseconds wait, std::function<void()> settled);

  private:
    // Starts what the pump gives and sets the wake; whether anything started.
    bool Pump();
    void SettleWhenDone();
    ForwardPump& pump_;
    std::function<void()> changed_;
    HttpCarrier carrier_;
    QTimer wake_;
    QTimer settle_deadline_;
    std::function<void()> settled_;
    bool settling_ = false;
    bool stopped_ = false;
};

}  // namespace okris
