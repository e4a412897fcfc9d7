// Carries the core's HTTP requests over Qt Network: kept-alive connections per host, HTTPS with
// Qt's certificate checks, a transfer timeout. It knows nothing of what is sent.
#pragma once

#include <QObject>
#include <chrono>
#include <functional>
#include <memory>

#include "forward/http_exchange.h"

class QNetworkAccessManager;

namespace okris {

class HttpCarrier : public QObject {
  public:
    static constexpr std::chrono::milliseconds kDefaultTimeout{30000};

    explicit HttpCarrier(std::chrono::milliseconds timeout = kDefaultTimeout,
                         QObject* parent = nullptr);
    ~HttpCarrier() override;

    // Sends the request; `done` is called once, later, on this thread, with the answer (status 0
    // and transport_error when none came: refused, reset, timed out, closed mid-reply).
    void Send(const HttpRequest& request, std::function<void(const HttpReply&)> done);
    // Requests still unanswered.
    int Pending() const;
    // Drops every unanswered request; their `done` is not called.
    void AbortAll();

  private:
    QNetworkAccessManager* network_;  // child of this
    std::chrono::milliseconds timeout_;
    int pending_ = 0;
};

}  // namespace okris
