// Loopback servers in the test's own event loop for the transport suites: 127.0.0.1 only.
#pragma once

#include <QTcpServer>
#include <QTcpSocket>

#include <sys/socket.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "live/live_source.h"

namespace okris::test_support {

using Bytes = std::vector<std::uint8_t>;

// A port nobody listens on: bound once, then closed.
inline quint16 RefusedPort() {
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    return server.serverPort();
}

inline LiveSource TcpSource(const std::string& host, quint16 port) {
    LiveSource source;
    source.kind = LiveSource::Kind::Tcp;
    source.host = host;
    source.port = port;
    return source;
}

// Sends the k-th `per_connection` bytes (the last again once they run out) to the k-th client
// that connects, then closes it when `close_after` is set.
class SendingServer {
  public:
    explicit SendingServer(std::vector<Bytes> per_connection, bool close_after = false)
        : per_connection_(std::move(per_connection)) {
        server_.listen(QHostAddress::LocalHost);
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this, close_after] {
            while (QTcpSocket* client = server_.nextPendingConnection()) {
                const std::size_t k = std::min(connections_++, per_connection_.size() - 1);
                const Bytes& bytes = per_connection_[k];
                client->write(reinterpret_cast<const char*>(bytes.data()),
                              static_cast<qint64>(bytes.size()));
                if (close_after) client->disconnectFromHost();
            }
        });
    }
    // Closes every client connection now.
    void CloseClients() {
        for (QTcpSocket* client : server_.findChildren<QTcpSocket*>()) client->abort();
    }
    quint16 port() const { return server_.serverPort(); }
    std::size_t connections() const { return connections_; }

  private:
    QTcpServer server_;
    std::vector<Bytes> per_connection_;
    std::size_t connections_ = 0;
};

inline int SocketOption(std::intptr_t fd, int level, int option) {
    int value = -1;
    socklen_t length = sizeof value;
    if (::getsockopt(static_cast<int>(fd), level, option, &value, &length) != 0) return -2;
    return value;
}

}  // namespace okris::test_support
