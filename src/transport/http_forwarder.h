// Runs a ForwardPump on the Qt event loop: starts what it may send, hands the answers back, and
// wakes when the next retry is due. The window and okris-cli each own one for their outbox.
#pragma once

#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>
#include <map>

#include "forward/forward_pump.h"
#include "transport/http_carrier.h"

namespace okris {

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

  private:
    // Starts what the pump gives and sets the wake; whether anything started.
    bool Pump();
    ForwardPump& pump_;
    std::function<void()> changed_;
    HttpCarrier carrier_;
    QTimer wake_;
    bool stopped_ = false;
};

}  // namespace okris
