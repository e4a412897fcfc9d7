// SIGINT and SIGTERM as events of the Qt loop while an object of this lives: they are blocked
// meanwhile and read from a signalfd, so they arrive between two events rather than inside one.
// Outside such a stretch Ctrl-C stops okris-cli as it stops any program.
#pragma once

#include <QSocketNotifier>

#include <csignal>
#include <functional>
#include <memory>

namespace okris {

// SIGINT and SIGTERM held back while an object of this lives: one that comes meanwhile is kept
// for the next StopSignals instead of ending the program.
class HeldStopSignals {
  public:
    HeldStopSignals();
    ~HeldStopSignals();
    HeldStopSignals(const HeldStopSignals&) = delete;
    HeldStopSignals& operator=(const HeldStopSignals&) = delete;

    // Takes the signals held back and not read by a StopSignals: the number of the last, or 0.
    int TakePending();

  private:
    sigset_t mask_before_;
};

class StopSignals {
  public:
    // `stop` hears of each signal (its number) on the loop's thread.
    explicit StopSignals(std::function<void(int signal_number)> stop);
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

  private:
    HeldStopSignals held_;
    int fd_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace okris
