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
    carrier_.AbortAll();
    pump_.Abandon();
}

bool HttpForwarder::Pump() {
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
