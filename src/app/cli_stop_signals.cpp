/*
 * HeldStopSignals blocks SIGINT and SIGTERM on the calling thread and restores the earlier mask
 * when destroyed. StopSignals holds one as its first member. The signals are therefore blocked
 * before the signalfd is created and stay blocked until after it is closed, because members are
 * destroyed after the destructor body. A signal that arrives while blocked stays pending until a
 * signalfd reads it or TakePending drains it.
 */
#include "app/cli_stop_signals.h"

#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace okris {
namespace {

sigset_t TheStopSignals() {
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGINT);
    sigaddset(&stop_signals, SIGTERM);
    return stop_signals;
}

}  // namespace

HeldStopSignals::HeldStopSignals() {
    const sigset_t stop_signals = TheStopSignals();
    // The earlier mask is saved so that the destructor restores it exactly, including signals that
    // were already blocked before.
    pthread_sigmask(SIG_BLOCK, &stop_signals, &mask_before_);
}

int HeldStopSignals::TakePending() {
    const sigset_t stop_signals = TheStopSignals();
    const timespec no_wait{};
    int taken = 0;
    // A zero timeout makes sigtimedwait return -1 at once when nothing is pending, which ends the
    // loop. Each call removes one pending signal: with both SIGINT and SIGTERM pending, both are
    // taken and the number of the second is returned.
    for (int signal_number; (signal_number = sigtimedwait(&stop_signals, nullptr, &no_wait)) > 0;)
        taken = signal_number;
    return taken;
}

HeldStopSignals::~HeldStopSignals() {
    pthread_sigmask(SIG_SETMASK, &mask_before_, nullptr);
}

StopSignals::StopSignals(std::function<void(int signal_number)> stop) {
    const sigset_t stop_signals = TheStopSignals();
    fd_ = signalfd(-1, &stop_signals, SFD_CLOEXEC);
    notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(),
                     [this, stop = std::move(stop)] {
                         signalfd_siginfo info;
                         // Each activation reads one signalfd_siginfo and passes on its signal
                         // number. A failed read reports nothing.
                         if (read(fd_, &info, sizeof info) > 0)
                             stop(static_cast<int>(info.ssi_signo));
                     });
}

StopSignals::~StopSignals() {
    // The notifier is destroyed before the descriptor is closed, so it never watches a closed
    // descriptor.
    notifier_.reset();
    close(fd_);
}

}  // namespace okris
