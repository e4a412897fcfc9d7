/*
 * Keeps one KISS source connected and hands its bytes on as they arrive. Attempt opens a serial
 * port at once, or for TCP either connects to a literal address or starts a host lookup on a
 * detached thread whose answer is posted back to this thread. ConnectToNextAddress then tries each
 * address in turn. A failure that leaves nothing more to try goes to OnLost, which closes the
 * device, keeps the reason and arms retry_timer_ with the backoff for the failures so far; the
 * timer calls Attempt again. Stop cancels the timer and the lookup and closes the device, and
 * stopped_ makes late timer wakes and signals do nothing.
 */
#include "transport/kiss_connection.h"

#include <QHostAddress>
#include <QTcpSocket>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <algorithm>
#include <mutex>
#include <thread>

#ifdef OKRIS_HAVE_SERIALPORT
#include <QSerialPort>
#endif

namespace okris {

bool EnableTcpKeepAlive(std::intptr_t descriptor) {
    const int fd = static_cast<int>(descriptor);
    const auto set = [fd](int level, int option, int value) {
        return ::setsockopt(fd, level, option, &value, sizeof value) == 0;
    };
    // Stops at the first option the system refuses, so false can mean keepalive is only partly
    // set; OnConnected treats that as a lost connection.
    return set(SOL_SOCKET, SO_KEEPALIVE, 1) &&
           set(IPPROTO_TCP, TCP_KEEPIDLE, static_cast<int>(kKeepAliveIdle.count())) &&
           set(IPPROTO_TCP, TCP_KEEPINTVL, static_cast<int>(kKeepAliveInterval.count())) &&
           set(IPPROTO_TCP, TCP_KEEPCNT, kKeepAliveProbes);
}

std::vector<std::string> LookUpHost(const std::string& host, std::string& error) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // Only address families the machine has configured come back, so an IPv6 answer on a host with
    // only IPv4 is not tried.
    hints.ai_flags = AI_ADDRCONFIG;
    addrinfo* found = nullptr;
    const int status = ::getaddrinfo(host.c_str(), nullptr, &hints, &found);
    if (status != 0) {
        // A missing name gets a plain message; any other failure takes the resolver's own text.
        error = status == EAI_NONAME ? std::string("Host not found") : ::gai_strerror(status);
        return {};
    }
    std::vector<std::string> addresses;
    for (const addrinfo* a = found; a; a = a->ai_next) {
        char text[INET6_ADDRSTRLEN] = {};
        const void* raw =
            a->ai_family == AF_INET6
                ? static_cast<const void*>(&reinterpret_cast<sockaddr_in6*>(a->ai_addr)->sin6_addr)
                : static_cast<const void*>(&reinterpret_cast<sockaddr_in*>(a->ai_addr)->sin_addr);
        if (!::inet_ntop(a->ai_family, raw, text, sizeof text)) continue;
        // The resolver's order is kept as the order of tries, and an address it lists twice is
        // tried once.
        if (std::find(addresses.begin(), addresses.end(), text) == addresses.end())
            addresses.emplace_back(text);
    }
    ::freeaddrinfo(found);
    // Entries that inet_ntop cannot format are skipped, so a host whose results are all skipped
    // still reports an error next to the empty list.
    if (addresses.empty()) error = "Host not found";
    return addresses;
}

// A lookup's owner is cleared under the mutex when the lookup is given up, so its thread never
// posts to a connection that is gone.
struct KissConnection::Lookup {
    std::mutex mutex;
    KissConnection* owner = nullptr;
};

KissConnection::KissConnection(LiveSource source, Callbacks callbacks, SteadyClock clock,
                               HostLookup lookup, QObject* parent)
    : QObject(parent),
      source_(std::move(source)),
      callbacks_(std::move(callbacks)),
      clock_(std::move(clock)),
      lookup_(lookup ? std::move(lookup) : HostLookup(LookUpHost)) {
    retry_timer_.setSingleShot(true);
    // Precise, so the timer fires close to retry_at_ and the countdown from RetryInSeconds matches
    // the real retry.
    retry_timer_.setTimerType(Qt::PreciseTimer);
    connect(&retry_timer_, &QTimer::timeout, this, &KissConnection::Attempt);
}

KissConnection::~KissConnection() {
    // Cleared before Stop, so the owner hears neither stream_ended nor state_changed while this is
    // being destroyed.
    callbacks_ = {};
    Stop();
}

std::chrono::steady_clock::time_point KissConnection::Now() const {
    return clock_ ? clock_() : std::chrono::steady_clock::now();
}

void KissConnection::Start() {
    stopped_ = false;
    // The backoff count starts again from one after each Start.
    failures_ = 0;
    Attempt();
}

void KissConnection::Stop() {
    stopped_ = true;
    retry_timer_.stop();
    CancelLookup();
    CloseDevice();
    // A Stop on a connection that is already off raises no state_changed.
    if (state_ != LinkState::Off) SetState(LinkState::Off);
}

void KissConnection::CloseDevice() {
    if (!device_) return;
    OnReadable();  // what already arrived is not thrown away
    // Cut before the socket is aborted, so the abort's own error or disconnected signal cannot
    // reach OnLost again.
    device_->disconnect(this);
    if (auto* socket = qobject_cast<QTcpSocket*>(device_.get()))
        socket->abort();  // no waiting for unsent bytes: nothing is ever sent
    else
        device_->close();
    // Freed later: this may run inside one of the device's own signals.
    device_.release()->deleteLater();
    // Only a connection that came up ends a stream; a failed attempt never opened one.
    if (stream_open_) {
        stream_open_ = false;
        if (callbacks_.stream_ended) callbacks_.stream_ended();
    }
}

int KissConnection::RetryInSeconds() const {
    if (state_ != LinkState::Retrying) return 0;
    // Rounded up and never negative: a retry 2.3 s away shows 3, one already overdue shows 0.
    const auto left = std::chrono::ceil<std::chrono::seconds>(retry_at_ - Now());
    return static_cast<int>(std::max<std::int64_t>(0, left.count()));
}

LinkStatus KissConnection::Status() const {
    LinkStatus status;
    status.source = source_.Text();
    status.state = state_;
    status.retry_in_seconds = RetryInSeconds();
    status.reason = reason_;
    return status;
}

std::intptr_t KissConnection::SocketDescriptor() const {
    const auto* socket = qobject_cast<const QTcpSocket*>(device_.get());
    // Still -1 while connecting, before OnConnected has set the keepalive options.
    if (!socket || state_ != LinkState::Connected) return -1;
    return static_cast<std::intptr_t>(socket->socketDescriptor());
}

bool KissConnection::Pending() const {
    // A device counts whether connecting or connected, so this is also true while the link is up.
    return device_ != nullptr || pending_lookup_ != nullptr || retry_timer_.isActive();
}

void KissConnection::CancelLookup() {
    if (!pending_lookup_) return;
    // Held until the lock is released: the mutex must outlive it.
    const std::shared_ptr<Lookup> lookup = std::move(pending_lookup_);
    // Under the lock the lookup thread either sees the owner cleared or has already queued its
    // post; a post already queued is then dropped by the check against pending_lookup_.
    const std::lock_guard lock(lookup->mutex);
    lookup->owner = nullptr;
}

// Qt's own lookups run in a pool that the application waits for when it quits, and a resolver
// that does not answer holds getaddrinfo for seconds: quitting during a retry would wait for it.
// A detached thread is never waited for; its late answer is dropped.
void KissConnection::StartLookup() {
    auto lookup = std::make_shared<Lookup>();
    lookup->owner = this;
    pending_lookup_ = lookup;
    // The host and the lookup function are copied into the thread, so it reads nothing of the
    // connection while it runs.
    std::thread([lookup, find = lookup_, host = source_.host] {
        std::string error;
        std::vector<std::string> addresses = find(host, error);
        // The lock is held across the post, so CancelLookup cannot clear the owner between the
        // check and the post.
        const std::lock_guard lock(lookup->mutex);
        KissConnection* owner = lookup->owner;
        if (!owner) return;
        // Queued to the connection's thread; dropped by Qt if the connection goes first.
        QMetaObject::invokeMethod(
            owner,
            [owner, lookup, addresses = std::move(addresses), error = std::move(error)]() mutable {
                // An answer from a lookup that was cancelled, or replaced by a later Start, is
                // ignored.
                if (owner->pending_lookup_ != lookup) return;
                owner->pending_lookup_.reset();
                // No address found counts as a failed attempt: the error becomes the reason and a
                // retry follows.
                if (addresses.empty())
                    owner->OnLost(QString::fromStdString(error));
                else
                    owner->ConnectTo(std::move(addresses));
            },
            Qt::QueuedConnection);
    }).detach();
}

void KissConnection::ConnectTo(std::vector<std::string> addresses) {
    addresses_ = std::move(addresses);
    next_address_ = 0;
    ConnectToNextAddress();
}

void KissConnection::ConnectToNextAddress() {
    auto socket = std::make_unique<QTcpSocket>();
    QTcpSocket* s = socket.get();
    device_ = std::move(socket);
    // Bounded, so the kernel's window slows a fast peer instead of Qt's buffer growing.
    s->setReadBufferSize(kSocketReadBufferBytes);
    connect(s, &QTcpSocket::connected, this, &KissConnection::OnConnected);
    connect(s, &QIODevice::readyRead, this, &KissConnection::OnReadable);
    connect(s, &QTcpSocket::errorOccurred, this, [this, s] {
        // With addresses A and B, A failing while connecting leaves next_address_ at 1, so B is
        // tried; B failing leaves 2, and OnLost follows. An error after the link is up goes
        // straight to OnLost.
        if (state_ == LinkState::Connecting && next_address_ < addresses_.size()) {
            CloseDevice();  // the next address of the host
            ConnectToNextAddress();
            return;
        }
        OnLost(s->errorString());
    });
    connect(s, &QTcpSocket::disconnected, this,
            [this] { OnLost(QStringLiteral("the server closed the connection")); });
    // The index moves past this address before the attempt, so the error handler sees how many
    // remain.
    s->connectToHost(QHostAddress(QString::fromStdString(addresses_[next_address_++])),
                     source_.port);
}

void KissConnection::SetState(LinkState state) {
    state_ = state;
    if (callbacks_.state_changed) callbacks_.state_changed();
}

void KissConnection::Attempt() {
    // A retry timer that fires after Stop starts nothing.
    if (stopped_) return;
    SetState(LinkState::Connecting);
    if (source_.kind == LiveSource::Kind::Tcp) {
        // A literal address skips the lookup thread.
        if (QHostAddress address; address.setAddress(QString::fromStdString(source_.host)))
            ConnectTo({source_.host});
        else
            StartLookup();
        return;
    }
#ifdef OKRIS_HAVE_SERIALPORT
    auto port = std::make_unique<QSerialPort>();
    QSerialPort* p = port.get();
    device_ = std::move(port);
    p->setPortName(QString::fromStdString(source_.device));
    p->setBaudRate(source_.baud);
    // device_ already holds the port, so OnLost closes it and a retry follows.
    if (!p->open(QIODevice::ReadOnly)) {
        OnLost(p->errorString());
        return;
    }
    connect(p, &QIODevice::readyRead, this, &KissConnection::OnReadable);
    // NoError is reported through the same signal and ignored.
    connect(p, &QSerialPort::errorOccurred, this, [this, p](QSerialPort::SerialPortError e) {
        if (e != QSerialPort::NoError) OnLost(p->errorString());
    });
    // An open port counts as connected at once; the keepalive step only applies to a TCP socket.
    OnConnected();
#else
    // Without serial support every attempt fails the same way and is retried after the backoff.
    OnLost(QStringLiteral("this build has no serial port support"));
#endif
}

void KissConnection::OnConnected() {
    if (auto* socket = qobject_cast<QTcpSocket*>(device_.get());
        socket && !EnableTcpKeepAlive(static_cast<std::intptr_t>(socket->socketDescriptor()))) {
        // Without probes a dead peer would go unnoticed for hours: try again instead.
        OnLost(QStringLiteral("TCP keepalive could not be turned on"));
        return;
    }
    // Reset only here, so the backoff keeps growing across attempts that never came up.
    failures_ = 0;
    reason_.clear();
    stream_open_ = true;
    SetState(LinkState::Connected);
}

void KissConnection::OnReadable() {
    if (!device_ || !callbacks_.bytes) return;
    // Example: 150 KiB waiting goes out as 64, 64 and 22 KiB in three calls.
    while (device_->bytesAvailable() > 0) {
        const QByteArray bytes = device_->read(kReadChunkBytes);
        // An empty read ends the loop even if bytesAvailable still reports bytes, so it cannot
        // spin.
        if (bytes.isEmpty()) break;
        callbacks_.bytes(std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                   static_cast<std::size_t>(bytes.size())));
    }
}

void KissConnection::OnLost(const QString& reason) {
    // A socket reports one loss with two signals (error, then disconnected): one retry.
    if (stopped_ || state_ == LinkState::Retrying || state_ == LinkState::Off) return;
    CloseDevice();
    reason_ = reason.toStdString();
    // Counted before the delay is taken, so the first loss uses Full(1), the second Full(2).
    const std::chrono::milliseconds delay = kReconnectBackoff.Full(++failures_);
    retry_at_ = Now() + delay;
    retry_timer_.start(delay);
    // Set after CloseDevice, so stream_ended is heard before the change to Retrying.
    SetState(LinkState::Retrying);
}

}  // namespace okris
