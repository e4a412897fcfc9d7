#include "transport/http_forwarder.h"

#include <algorithm>
#include <utility>

namespace okris {

namespace {

// The timer never sleeps longer than this, so a clock set forward (or a sender gone) is noticed.
constexpr std::chrono::milliseconds kLongestSleep{60000};
// Nor shorter: a wake that finds nothing to start must not spin.
constexpr std::chrono::milliseconds kShortestSleep{10};

}  // namespace

HttpForwarder::HttpForwarder(ForwardPump& pump, std::function<void()> changed,
                             std::chrono::milliseconds timeout, QObject* parent)
    : QObject(parent), pump_(pump), changed_(std::move(changed)), carrier_(timeout) {
    wake_.setSingleShot(true);
    connect(&wake_, &QTimer::timeout, this, [this] {
        if (Pump() && changed_) changed_();
    });
    settle_deadline_.setSingleShot(true);
    connect(&settle_deadline_, &QTimer::timeout, this, [this] {
        std::function<void()> settled = std::exchange(settled_, nullptr);
        Stop();
        // Queued, so `settled` may delete this.
        if (settled) QMetaObject::invokeMethod(this, std::move(settled), Qt::QueuedConnection);
    });
}

void HttpForwarder::Kick() {
    if (Pump() && changed_) changed_();
}

std::int64_t HttpForwarder::InFlight() const {
    return pump_.InFlight();
}

void HttpForwarder::Stop() {
    stopped_ = true;
    wake_.stop();
    settle_deadline_.stop();
    settled_ = nullptr;
    carrier_.AbortAll();
    pump_.Abandon();
}

void HttpForwarder::Settle(std::chrono::milliseconds wait, std::function<void()> settled) {
    settling_ = true;
    wake_.stop();
    settled_ = std::move(settled);
    settle_deadline_.start(wait);
    SettleWhenDone();
}

void HttpForwarder::SettleWhenDone() {
    if (pump_.InFlight() > 0) return;
    // From the event loop: the caller may be inside Settle or a reply's callback.
    settle_deadline_.start(0);
}

bool HttpForwarder::Pump() {
    if (settling_) {
        SettleWhenDone();
        return false;
    }
    if (stopped_) return false;
    const std::vector<ForwardPump::Pending> started = pump_.Start();
    for (const ForwardPump::Pending& pending : started)
        carrier_.Send(pending.request, [this, token = pending.token](const HttpReply& reply) {
            pump_.Finish(token, reply);
            Pump();
            if (changed_) changed_();
        });
    if (const auto next = pump_.NextWake()) {
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*next - pump_.Now());
        wake_.start(std::clamp(wait, kShortestSleep, kLongestSleep));
    } else {
        wake_.stop();
    }
    return !started.empty();
}

}  // namespace okris
