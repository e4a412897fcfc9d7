#include "transport/http_carrier.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringList>
#include <QUrl>

#include <string>
#include <utility>

namespace okris {

namespace {

// Why no answer came, in words that never hold the address (it may carry credentials).
std::string TransportError(QNetworkReply& reply, std::chrono::milliseconds timeout) {
    switch (reply.error()) {
        case QNetworkReply::ConnectionRefusedError:
            return "connection refused";
        case QNetworkReply::RemoteHostClosedError:
            return "the server closed the connection before its answer was complete";
        case QNetworkReply::HostNotFoundError:
            return "host " + reply.url().host().toStdString() + " not found";
        case QNetworkReply::TimeoutError:
            return "the connection timed out";
        case QNetworkReply::OperationCanceledError:
            // Nothing else cancels a request that still reports back: the transfer timeout did.
            return "no answer within " + std::to_string(timeout.count()) + " ms";
        case QNetworkReply::SslHandshakeFailedError: {
            // Qt words these from the certificate checks; the address is taken out regardless.
            QString text = reply.errorString();
            const QUrl url = reply.url();
            for (const QString& form :
                 {url.toString(), url.toDisplayString(), QString::fromUtf8(url.toEncoded())})
                if (!form.isEmpty()) text.replace(form, url.host());
            return "TLS: " + text.toStdString();
        }
        case QNetworkReply::TemporaryNetworkFailureError:
        case QNetworkReply::NetworkSessionFailedError:
            return "the network is not available";
        case QNetworkReply::ProtocolFailure:
            return "the server's answer was not understood";
        case QNetworkReply::TooManyRedirectsError:
        case QNetworkReply::InsecureRedirectError:
            return "refused redirection";
        default:
            return "network error " + std::to_string(static_cast<int>(reply.error()));
    }
}

// Errors after which whatever status line came is not the answer: the exchange broke off.
bool BrokeOff(QNetworkReply::NetworkError error) {
    return (error > QNetworkReply::NoError && error <= QNetworkReply::UnknownProxyError) ||
           error == QNetworkReply::ProtocolFailure || error == QNetworkReply::ContentReSendError;
}

// Redirects followed for one request at most; a server that sends it on further is answered
// with its last redirect.
constexpr int kMaxRedirects = 5;

bool IsRedirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

int PortOf(const QUrl& url) {
    return url.port(url.scheme().compare("https", Qt::CaseInsensitive) == 0 ? 443 : 80);
}

// The same server, or the same host moving to https: the request's token and body never reach
// another server, nor fall back to plain text.
bool SameServerOrUpgrade(const QUrl& from, const QUrl& to) {
    if (!to.isValid() || to.host().compare(from.host(), Qt::CaseInsensitive) != 0) return false;
    const QString a = from.scheme().toLower(), b = to.scheme().toLower();
    if (a == b) return PortOf(from) == PortOf(to);
    return a == "http" && b == "https";
}

// 307 and 308 promise the same method and body; after 301, 302 and 303 clients send a GET, so
// only a GET may follow those.
bool MethodMayFollow(const std::string& method, int status) {
    return status == 307 || status == 308 || method == "GET";
}

QNetworkRequest NetworkRequest(const HttpRequest& request, const QUrl& url,
                               std::chrono::milliseconds timeout) {
    QNetworkRequest network_request(url);
    network_request.setTransferTimeout(static_cast<int>(timeout.count()));
    // Qt would turn a redirected POST into a GET, and take the token to wherever it points.
    network_request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                                 QNetworkRequest::ManualRedirectPolicy);
    for (const auto& [name, value] : request.headers)
        network_request.setRawHeader(QByteArray::fromStdString(name),
                                     QByteArray::fromStdString(value));
    // Qt would call any body a form; a request that does not say is plain text (line protocol).
    if (request.method != "GET" && !network_request.hasRawHeader("Content-Type"))
        network_request.setRawHeader("Content-Type", "text/plain; charset=utf-8");
    return network_request;
}

HttpReply ReplyOf(QNetworkReply& network_reply, std::chrono::milliseconds timeout) {
    HttpReply reply;
    const QVariant status = network_reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (BrokeOff(network_reply.error()) || !status.isValid()) {
        reply.transport_error = TransportError(network_reply, timeout);
        return reply;
    }
    reply.status = status.toInt();
    const QByteArray body = network_reply.readAll();
    reply.body.assign(body.constData(), static_cast<std::size_t>(body.size()));
    for (const auto& [name, value] : network_reply.rawHeaderPairs())
        reply.headers.emplace_back(name.toStdString(), value.toStdString());
    // A body shorter than announced is a broken exchange, whatever Qt made of it.
    bool announced = false;
    const qlonglong length =
        QByteArray::fromStdString(reply.Header("Content-Length")).toLongLong(&announced);
    if (announced && reply.Header("Content-Encoding").empty() &&
        static_cast<qlonglong>(body.size()) < length) {
        reply = HttpReply{};
        reply.transport_error = "the server closed the connection before its answer was complete";
    }
    return reply;
}

}  // namespace

HttpCarrier::HttpCarrier(std::chrono::milliseconds timeout, QObject* parent)
    : QObject(parent), network_(new QNetworkAccessManager(this)), timeout_(timeout) {}

HttpCarrier::~HttpCarrier() {
    AbortAll();
}

void HttpCarrier::Send(const HttpRequest& request, std::function<void(const HttpReply&)> done) {
    ++pending_;
    Start(std::make_shared<const HttpRequest>(request), QUrl(QString::fromStdString(request.url)),
          0, std::move(done));
}

void HttpCarrier::Start(std::shared_ptr<const HttpRequest> request, const QUrl& url, int hops,
                        std::function<void(const HttpReply&)> done) {
    const QNetworkRequest network_request = NetworkRequest(*request, url, timeout_);
    const QByteArray body = QByteArray::fromStdString(request->body);
    QNetworkReply* reply = nullptr;
    if (request->method == "GET")
        reply = network_->get(network_request);
    else if (request->method == "POST")
        reply = network_->post(network_request, body);
    else
        reply = network_->sendCustomRequest(network_request,
                                            QByteArray::fromStdString(request->method), body);
    connect(reply, &QNetworkReply::finished, this,
            [this, reply, request, url, hops, done = std::move(done)]() mutable {
                reply->deleteLater();
                HttpReply answer = ReplyOf(*reply, timeout_);
                const std::string location = answer.Header("Location");
                if (IsRedirect(answer.status) && !location.empty()) {
                    const QUrl target = url.resolved(QUrl(QString::fromStdString(location)));
                    if (hops < kMaxRedirects && MethodMayFollow(request->method, answer.status) &&
                        SameServerOrUpgrade(url, target)) {
                        Start(std::move(request), target, hops + 1, std::move(done));
                        return;
                    }
                    // The caller tells the user where the server points: a whole address,
                    // without the credentials of ours it was resolved against.
                    for (auto& [name, value] : answer.headers)
                        if (QByteArray::fromStdString(name).compare("Location",
                                                                    Qt::CaseInsensitive) == 0)
                            value = target.adjusted(QUrl::RemoveUserInfo)
                                        .toString(QUrl::FullyEncoded)
                                        .toStdString();
                }
                --pending_;
                done(answer);
            });
}

int HttpCarrier::Pending() const {
    return pending_;
}

void HttpCarrier::AbortAll() {
    for (QNetworkReply* reply : network_->findChildren<QNetworkReply*>()) {
        disconnect(reply, nullptr, this, nullptr);
        reply->abort();
        reply->deleteLater();
    }
    pending_ = 0;
}

}  // namespace okris
