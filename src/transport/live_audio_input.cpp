#include "transport/live_audio_input.h"

#include <unistd.h>

#include <QHostAddress>
#include <QTimer>

#include <cerrno>

namespace okris {

LiveAudioInput::LiveAudioInput(audio::LiveAudioSource source, audio::Modem modem, int sample_rate,
                               Callbacks callbacks, QObject* parent)
    : QObject(parent),
      source_(std::move(source)),
      callbacks_(std::move(callbacks)),
      decoder_(modem, sample_rate,
               [this](std::span<const std::uint8_t> kiss) {
                   if (callbacks_.kiss) callbacks_.kiss(kiss);
               }),
      buffer_(kLiveAudioReadBytes) {
    decoder_.SetSampleTap(
        [this](std::span<const std::int16_t> samples) { recorder_.Write(samples); });
}

LiveAudioInput::~LiveAudioInput() {
    callbacks_ = {};
    Stop();
}

std::string LiveAudioInput::Start() {
    if (source_.kind == audio::LiveAudioSource::Kind::kStdin) {
        stdin_notifier_ = std::make_unique<QSocketNotifier>(STDIN_FILENO, QSocketNotifier::Read);
        connect(stdin_notifier_.get(), &QSocketNotifier::activated, this, [this] { ReadStdin(); });
        return {};
    }
    socket_ = std::make_unique<QUdpSocket>();
    const QHostAddress address(QString::fromStdString(source_.address));
    if (!socket_->bind(address, source_.port)) {
        const std::string reason =
            "cannot receive on " + source_.Text() + ": " + socket_->errorString().toStdString();
        socket_.reset();
        return reason;
    }
    connect(socket_.get(), &QUdpSocket::readyRead, this, [this] { ReadDatagrams(); });
    return {};
}

void LiveAudioInput::Stop() {
    stdin_notifier_.reset();
    if (socket_) socket_->close();
    socket_.reset();
}

std::string LiveAudioInput::RecordTo(const std::string& path) {
    if (recorder_.Create(path, decoder_.SampleRate())) return {};
    return recorder_.Error();
}

void LiveAudioInput::ReadStdin() {
    const ssize_t n = ::read(STDIN_FILENO, buffer_.data(), buffer_.size());
    if (n > 0) {
        decoder_.PushStream(std::span(buffer_).first(static_cast<std::size_t>(n)));
        return;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
    End();
}

void LiveAudioInput::ReadDatagrams() {
    if (!socket_) return;
    for (int k = 0; k < kLiveAudioDatagramsPerTurn && socket_->hasPendingDatagrams(); ++k) {
        // A datagram larger than the buffer is cut to it (the rest is discarded by the socket).
        const qint64 n = socket_->readDatagram(reinterpret_cast<char*>(buffer_.data()),
                                               static_cast<qint64>(buffer_.size()));
        if (n < 0) break;
        decoder_.PushDatagram(std::span(buffer_).first(static_cast<std::size_t>(n)));
    }
    // Whatever waits still is read after the loop had its turn (signals, timers).
    if (socket_ && socket_->hasPendingDatagrams())
        QTimer::singleShot(0, this, [this] { ReadDatagrams(); });
}

void LiveAudioInput::End() {
    // Not deleted here: this runs in the notifier's own signal.
    if (stdin_notifier_) stdin_notifier_->setEnabled(false);
    decoder_.EndOfStream();
    ended_ = true;
    if (callbacks_.ended) callbacks_.ended();
}

}  // namespace okris
