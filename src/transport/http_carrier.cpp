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
    QNetworkRequest network_request(QUrl(QString::fromStdString(request.url)));
    network_request.setTransferTimeout(static_cast<int>(timeout_.count()));
    for (const auto& [name, value] : request.headers)
        network_request.setRawHeader(QByteArray::fromStdString(name),
                                     QByteArray::fromStdString(value));
    // Qt would call any body a form; a request that does not say is plain text (line protocol).
    if (request.method != "GET" && !network_request.hasRawHeader("Content-Type"))
        network_request.setRawHeader("Content-Type", "text/plain; charset=utf-8");
    const QByteArray body = QByteArray::fromStdString(request.body);
    QNetworkReply* reply = nullptr;
    if (request.method == "GET")
        reply = network_->get(network_request);
    else if (request.method == "POST")
        reply = network_->post(network_request, body);
    else
        reply = network_->sendCustomRequest(network_request,
                                            QByteArray::fromStdString(request.method), body);
    ++pending_;
    connect(reply, &QNetworkReply::finished, this, [this, reply, done = std::move(done)] {
        --pending_;
        reply->deleteLater();
        done(ReplyOf(*reply, timeout_));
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
