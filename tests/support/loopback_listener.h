// A listening TCP socket on 127.0.0.1 for the tests' and benchmarks' own servers.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

namespace okris::test_support {

struct LoopbackListener {
    int fd = -1;             // -1 when no socket could be made
    std::uint16_t port = 0;  // the port it listens on
};

// Port 0 takes any free port; an address still in TIME_WAIT may be taken again.
inline LoopbackListener ListenOnLoopback(std::uint16_t port, int backlog) {
    LoopbackListener listener;
    listener.fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener.fd < 0) return listener;
    const int one = 1;
    ::setsockopt(listener.fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    socklen_t length = sizeof address;
    if (::bind(listener.fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener.fd, backlog) != 0 ||
        ::getsockname(listener.fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(listener.fd);
        listener.fd = -1;
        return listener;
    }
    listener.port = ntohs(address.sin_port);
    return listener;
}

}  // namespace okris::test_support
