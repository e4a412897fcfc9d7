/*
 * Feeds live audio to the decoder that AudioFeed sets up, from standard input or a bound UDP
 * socket. Start picks the descriptor and watches it with a QSocketNotifier; each wake reads what
 * waits and hands it on as a stream chunk from stdin or as single datagrams from UDP. End of stdin
 * disables the notifier and marks the feed ended. Stop drops the notifier and closes only a socket
 * this object opened.
 */
#include "transport/live_audio_input.h"

#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace okris {

LiveAudioInput::LiveAudioInput(audio::LiveAudioSource source, audio::Modem modem, int sample_rate,
                               Callbacks callbacks, SteadyClock clock, QObject* parent)
    : AudioFeed(modem, std::move(callbacks), std::move(clock), parent),
      source_(std::move(source)),
      buffer_(kLiveAudioReadBytes) {
    BeginDecoding(sample_rate);  // no recording asked for yet: nothing to fail
}

LiveAudioInput::~LiveAudioInput() {
    Stop();
}

std::string LiveAudioInput::Where() const {
    if (source_.kind == audio::LiveAudioSource::Kind::kStdin) return "from standard input";
    return "on " + source_.Text();
}

std::string LiveAudioInput::Start() {
    if (source_.kind == audio::LiveAudioSource::Kind::kStdin) {
        // Standard input is not owned: own_fd_ stays false, so Stop never closes it.
        fd_ = STDIN_FILENO;
    } else {
        const std::string error = BindUdp();
        if (!error.empty()) return "cannot receive on " + source_.Text() + ": " + error;
    }
    notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, [this] {
        if (source_.kind == audio::LiveAudioSource::Kind::kStdin)
            ReadStdin();
        else
            ReadDatagrams();
    });
    return {};
}

std::string LiveAudioInput::BindUdp() {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    // Numeric only: no name lookup happens, and an address that is not numeric fails here with the
    // resolver's message.
    hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV | AI_PASSIVE;
    addrinfo* found = nullptr;
    const std::string port = std::to_string(source_.port);
    if (const int failed = ::getaddrinfo(source_.address.c_str(), port.c_str(), &hints, &found))
        return ::gai_strerror(failed);
    // Frees the result list on every return below.
    const std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> owned(found, ::freeaddrinfo);
    // Only the first result is bound; non-blocking, so a read finds nothing rather than waiting.
    fd_ = ::socket(found->ai_family, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd_ < 0) return std::strerror(errno);
    own_fd_ = true;
    // Bursts (a sender's buffer flushed at once) wait in the kernel rather than being dropped.
    const int buffer = kLiveAudioSocketBufferBytes;
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
    // On failure the socket is closed and fd_ reset, so a later Stop has nothing left to close.
    if (::bind(fd_, found->ai_addr, found->ai_addrlen) != 0) {
        const std::string error = std::strerror(errno);
        ::close(fd_);
        fd_ = -1;
        own_fd_ = false;
        return error;
    }
    return {};
}

void LiveAudioInput::Stop() {
    // The notifier goes first, so it never watches a closed descriptor.
    notifier_.reset();
    if (own_fd_) ::close(fd_);
    own_fd_ = false;
    fd_ = -1;
}

void LiveAudioInput::ReadStdin() {
    const ssize_t n = ::read(STDIN_FILENO, buffer_.data(), buffer_.size());
    if (n > 0) {
        PushStream(std::span(buffer_).first(static_cast<std::size_t>(n)));
        return;
    }
    // An interrupted or empty read waits for the next notification; zero (end of file) or any
    // other error ends the feed.
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
    End();
}

void LiveAudioInput::ReadDatagrams() {
    // A bounded number per wake, so a flood of datagrams cannot hold the event loop; the rest are
    // read on later wakes.
    for (int k = 0; k < kLiveAudioDatagramsPerTurn; ++k) {
        // A datagram larger than the buffer is cut to it; none is, UDP carries at most 65,507.
        const ssize_t n = ::recv(fd_, buffer_.data(), buffer_.size(), MSG_DONTWAIT);
        if (n < 0) return;  // nothing more waits (or an ICMP error): the notifier tells again
        // An empty datagram is passed on as an empty span.
        PushDatagram(std::span(buffer_).first(static_cast<std::size_t>(n)));
    }
}

void LiveAudioInput::End() {
    // Not deleted here: this runs in the notifier's own signal.
    if (notifier_) notifier_->setEnabled(false);
    MarkEnded();
}

}  // namespace okris
