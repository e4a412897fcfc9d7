// SIGINT and SIGTERM as events of the Qt loop while an object of this lives: they are blocked
// meanwhile and read from a signalfd, so they arrive between two events rather than inside one.
// Outside such a stretch Ctrl-C stops okris-cli as it stops any program.
#pragma once

#include <QSocketNotifier>

#include <csignal>
#include <functional>
#include <memory>

namespace okris {

class StopSignals {
  public:
    // `stop` hears of each signal (its number) on the loop's thread.
    explicit StopSignals(std::function<void(int signal_number)> stop);
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

  private:
    sigset_t mask_before_;
    int fd_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace okris
