#include "transport/kiss_connection.h"

#include <QTcpSocket>

#include <algorithm>

#ifdef OKRIS_HAVE_SERIALPORT
#include <QSerialPort>
#endif

namespace okris {

KissConnection::KissConnection(LiveSource source, Callbacks callbacks, QObject* parent)
    : QObject(parent), source_(std::move(source)), callbacks_(std::move(callbacks)) {
    retry_timer_.setSingleShot(true);
    retry_timer_.setTimerType(Qt::PreciseTimer);
    connect(&retry_timer_, &QTimer::timeout, this, &KissConnection::Attempt);
}

KissConnection::~KissConnection() {
    if (device_) device_->disconnect(this);
}

void KissConnection::Start() {
    stopped_ = false;
    next_delay_ = kFirstRetryDelay;
    Attempt();
}

void KissConnection::Stop() {
    stopped_ = true;
    retry_timer_.stop();
    if (device_) CloseDevice();  // freed here: Stop is not called from the device's signals
    SetState(State::Disconnected);
}

std::unique_ptr<QIODevice> KissConnection::CloseDevice() {
    OnReadable();  // what already arrived is not thrown away
    device_->disconnect(this);
    device_->close();
    std::unique_ptr<QIODevice> device = std::move(device_);
    if (state_ == State::Connected && callbacks_.stream_ended) callbacks_.stream_ended();
    return device;
}

int KissConnection::RetryInSeconds() const {
    if (!retry_timer_.isActive()) return 0;
    const std::int64_t left_ms = retry_timer_.remainingTimeAsDuration().count();
    return static_cast<int>(std::max<std::int64_t>(0, (left_ms + 999) / 1000));
}

void KissConnection::SetState(State state) {
    state_ = state;
    if (callbacks_.state_changed) callbacks_.state_changed();
}

void KissConnection::Attempt() {
    if (stopped_) return;
    SetState(State::Connecting);
    if (source_.kind == LiveSource::Kind::Tcp) {
        auto socket = std::make_unique<QTcpSocket>();
        QTcpSocket* s = socket.get();
        device_ = std::move(socket);
        connect(s, &QTcpSocket::connected, this, &KissConnection::OnConnected);
        connect(s, &QIODevice::readyRead, this, &KissConnection::OnReadable);
        connect(s, &QTcpSocket::errorOccurred, this, [this, s] { OnLost(s->errorString()); });
        connect(s, &QTcpSocket::disconnected, this,
                [this] { OnLost(QStringLiteral("the server closed the connection")); });
        s->connectToHost(QString::fromStdString(source_.host), source_.port);
        return;
    }
#ifdef OKRIS_HAVE_SERIALPORT
    auto port = std::make_unique<QSerialPort>();
    QSerialPort* p = port.get();
    device_ = std::move(port);
    p->setPortName(QString::fromStdString(source_.device));
    p->setBaudRate(source_.baud);
    if (!p->open(QIODevice::ReadOnly)) {
        OnLost(p->errorString());
        return;
    }
    connect(p, &QIODevice::readyRead, this, &KissConnection::OnReadable);
    connect(p, &QSerialPort::errorOccurred, this, [this, p](QSerialPort::SerialPortError e) {
        if (e != QSerialPort::NoError) OnLost(p->errorString());
    });
    OnConnected();
#else
    OnLost(QStringLiteral("this build has no serial port support"));
#endif
}

void KissConnection::OnConnected() {
    next_delay_ = kFirstRetryDelay;
    reason_.clear();
    SetState(State::Connected);
}

void KissConnection::OnReadable() {
    if (!device_ || !callbacks_.bytes) return;
    while (device_->bytesAvailable() > 0) {
        const QByteArray bytes = device_->read(1 << 20);
        if (bytes.isEmpty()) break;
        callbacks_.bytes(std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                   static_cast<std::size_t>(bytes.size())));
    }
}

void KissConnection::OnLost(const QString& reason) {
    if (!device_ || stopped_) return;
    // Deleted later: this may run inside one of the device's own signals.
    CloseDevice().release()->deleteLater();
    reason_ = reason.toStdString();
    retry_timer_.start(next_delay_);
    next_delay_ = std::min(next_delay_ * 2, kLongestRetryDelay);
    SetState(State::Retrying);
}

}  // namespace okris
