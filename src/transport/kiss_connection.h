// One live KISS source kept connected: a TCP client or a serial port. Whatever arrives goes to
// the callback as it is read; a refused or lost connection is retried after a delay that starts
// at one second and doubles up to thirty.
#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "live/live_source.h"

class QIODevice;

namespace okris {

inline constexpr std::chrono::milliseconds kFirstRetryDelay{1000};
inline constexpr std::chrono::milliseconds kLongestRetryDelay{30000};

class KissConnection : public QObject {
  public:
    enum class State { Connecting, Connected, Retrying, Disconnected };

    struct Callbacks {
        std::function<void(std::span<const std::uint8_t>)> bytes;
        std::function<void()> stream_ended;  // a connection that was up is gone
        std::function<void()> state_changed;
    };

    KissConnection(LiveSource source, Callbacks callbacks, QObject* parent = nullptr);
    ~KissConnection() override;

    void Start();
    // Closes the connection and stops retrying.
    void Stop();

    const LiveSource& Source() const { return source_; }
    State CurrentState() const { return state_; }
    // Why the last attempt failed or the connection was lost.
    const std::string& Reason() const { return reason_; }
    // Seconds until the next attempt while retrying.
    int RetryInSeconds() const;

  private:
    void Attempt();
    void OnConnected();
    void OnReadable();
    void OnLost(const QString& reason);
    // Hands on what already arrived, closes the device and ends the stream if it was up; the
    // device is given back for the caller to free.
    std::unique_ptr<QIODevice> CloseDevice();
    void SetState(State state);

    LiveSource source_;
    Callbacks callbacks_;
    State state_ = State::Disconnected;
    std::string reason_;
    std::unique_ptr<QIODevice> device_;
    QTimer retry_timer_;
    std::chrono::milliseconds next_delay_ = kFirstRetryDelay;
    bool stopped_ = true;
};

}  // namespace okris
