// One live KISS source kept connected: a TCP client or a serial port. Whatever arrives goes to
// the callback as it is read; a refused or lost connection is retried after kReconnectBackoff.
// Every connection and every opening of the port is a
// new stream: the one before it is ended first.
#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "live/live_source.h"
#include "live/live_status.h"
#include "model/steady_clock.h"

class QIODevice;

namespace okris {

// A peer that vanished without closing (power cut, cable pulled, NAT entry expired) sends
// nothing, so only probes notice it: the first after a minute of silence, then every 10 s, and
// the connection counts as lost after 6 unanswered ones, two minutes in all. The system default
// waits two hours before the first probe.
inline constexpr std::chrono::seconds kKeepAliveIdle{60};
inline constexpr std::chrono::seconds kKeepAliveInterval{10};
inline constexpr int kKeepAliveProbes = 6;
// Qt's own read buffer is unbounded by default: a peer sending faster than frames are decoded
// would grow it. Bounded, the kernel's window holds the peer back instead.
inline constexpr qint64 kSocketReadBufferBytes = 1 << 20;
// Bytes handed on per call: one chunk in flight, whatever the buffer holds.
inline constexpr qint64 kReadChunkBytes = 64 << 10;

// Turns on keepalive with the timing above on a connected TCP socket; false when the system
// refused one of the options.
bool EnableTcpKeepAlive(std::intptr_t descriptor);

// The addresses of a host name, or none with `error` saying why. Runs on a thread of its own.
using HostLookup =
    std::function<std::vector<std::string>(const std::string& host, std::string& error)>;

// getaddrinfo: the addresses a TCP connection to `host` may use.
std::vector<std::string> LookUpHost(const std::string& host, std::string& error);

class KissConnection : public QObject {
  public:
    struct Callbacks {
        std::function<void(std::span<const std::uint8_t>)> bytes;
        std::function<void()> stream_ended;  // a connection that was up is gone
        std::function<void()> state_changed;
    };

    // `clock` tells the seconds left until a retry; empty: std::chrono::steady_clock.
    // `lookup` finds a host name's addresses; empty: LookUpHost.
    KissConnection(LiveSource source, Callbacks callbacks, SteadyClock clock = {},
                   HostLookup lookup = {}, QObject* parent = nullptr);
    ~KissConnection() override;

    void Start();
    // Closes the connection and stops retrying, at once: nothing of it is left pending.
    void Stop();

    const LiveSource& Source() const { return source_; }
    LinkState State() const { return state_; }
    // Why the last attempt failed or the connection was lost.
    const std::string& Reason() const { return reason_; }
    // Seconds until the next attempt while retrying, rounded up.
    int RetryInSeconds() const;
    LinkStatus Status() const;

    // The TCP socket's descriptor while connected, else -1 (to check its options).
    std::intptr_t SocketDescriptor() const;
    // Something of this connection is still to happen: a retry, a host lookup or a connection
    // attempt.
    bool Pending() const;

  private:
    struct Lookup;
    void Attempt();
    void StartLookup();
    void ConnectTo(std::vector<std::string> addresses);
    void ConnectToNextAddress();
    void CancelLookup();
    void OnConnected();
    void OnReadable();
    void OnLost(const QString& reason);
    // Hands on what already arrived, closes the device and ends the stream if it was up.
    void CloseDevice();
    void SetState(LinkState state);
    std::chrono::steady_clock::time_point Now() const;

    LiveSource source_;
    Callbacks callbacks_;
    SteadyClock clock_;
    LinkState state_ = LinkState::Off;
    std::string reason_;
    HostLookup lookup_;
    // The lookup under way; it runs on a detached thread, which a stop or quit never waits for.
    std::shared_ptr<Lookup> pending_lookup_;
    std::unique_ptr<QIODevice> device_;
    // The host's addresses, tried in turn; the one being tried.
    std::vector<std::string> addresses_;
    std::size_t next_address_ = 0;
    QTimer retry_timer_;
    std::chrono::steady_clock::time_point retry_at_{};
    int failures_ = 0;  // attempts failed since the last connection came up
    bool stream_open_ = false;
    bool stopped_ = true;
};

}  // namespace okris
