/*
 * Keeps the time of the latest audio, whether the device is lost and when to look for it again;
 * At() turns these into a ListenView for a given moment, and ListenStateText words it. A lost
 * device is reported ahead of any quiet time.
 */
#include "live/listen_watch.h"

namespace okris {

void ListenWatch::AudioArrived(TimePoint now) {
    // An earlier time is ignored, so a late report never moves the last audio back.
    if (now > last_audio_) last_audio_ = now;
}

void ListenWatch::DeviceLost(TimePoint now, std::string reason) {
    lost_ = true;
    reason_ = std::move(reason);
    next_try_ = now + kDeviceRetryInterval;
}

void ListenWatch::DeviceOpened(TimePoint now) {
    lost_ = false;
    reason_.clear();
    last_audio_ = now;
}

ListenView ListenWatch::At(TimePoint now) const {
    ListenView view;
    if (lost_) {
        view.state = ListenState::DeviceLost;
        view.reason = reason_;
        // Clamped at zero once the retry is overdue; rounded up, so 1.2 s left shows as 2.
        const auto left = next_try_ > now ? next_try_ - now : TimePoint::duration::zero();
        view.retry_in_seconds =
            static_cast<int>(std::chrono::ceil<std::chrono::seconds>(left).count());
        return view;
    }
    const auto silent = now > last_audio_ ? now - last_audio_ : TimePoint::duration::zero();
    // Rounded down: 3.9 s of silence reads "no audio for 3 s", and exactly 3 s already counts as
    // quiet.
    if (silent >= kListenQuietAfter) {
        view.state = ListenState::Quiet;
        view.quiet_seconds =
            static_cast<int>(std::chrono::floor<std::chrono::seconds>(silent).count());
    }
    return view;
}

std::string ListenStateText(const ListenView& view) {
    switch (view.state) {
        case ListenState::Listening:
            return "listening";
        case ListenState::Quiet:
            return "no audio for " + std::to_string(view.quiet_seconds) + " s";
        case ListenState::DeviceLost:
            return "device lost";
    }
    return "listening";
}

}  // namespace okris
