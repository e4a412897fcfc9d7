// Carries the core's HTTP requests over Qt Network: kept-alive connections per host, HTTPS with
// Qt's certificate checks, a transfer timeout. It knows nothing of what is sent.
//
// Redirects: a 307 or 308 is followed with the same method and body, a 301, 302 or 303 only by a
// GET, and only to the same server (or the same host moving from http to https), a few hops at
// most. Any other redirect comes back as the answer, its Location made a whole address.
#pragma once

#include <QObject>
#include <chrono>
#include <functional>
#include <memory>

#include "forward/http_exchange.h"

class QNetworkAccessManager;
class QUrl;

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
    // One hop of a request: `hops` redirects followed so far.
    void Start(std::shared_ptr<const HttpRequest> request, const QUrl& url, int hops,
               std::function<void(const HttpReply&)> done);

    QNetworkAccessManager* network_;  // child of this
    std::chrono::milliseconds timeout_;
    int pending_ = 0;
};

}  // namespace okris
