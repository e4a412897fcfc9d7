// How a live audio input is doing, for the indicator: samples arriving ("listening"), none for a
// while ("no audio for N s"), or its sound card gone and looked for again every few seconds
// ("device lost"). Plain data over a clock the caller reads, so the rules are tested with a
// clock moved by hand.
#pragma once

#include <chrono>
#include <string>

namespace okris {

enum class ListenState { Listening, Quiet, DeviceLost };

// Samples stop for a moment between a sound card's periods and a sender's datagrams; this long
// without any is worth telling.
inline constexpr std::chrono::seconds kListenQuietAfter{3};
// A lost sound card is looked for again this often: soon after it is plugged back in, without
// asking the sound system many times a second.
inline constexpr std::chrono::seconds kDeviceRetryInterval{3};

struct ListenView {
    ListenState state = ListenState::Listening;
    int quiet_seconds = 0;     // Quiet: whole seconds since the last samples (or the start)
    int retry_in_seconds = 0;  // DeviceLost: until the next look, rounded up
    std::string reason;        // DeviceLost: why it was lost, or why the last try failed
};

class ListenWatch {
  public:
    using TimePoint = std::chrono::steady_clock::time_point;

    explicit ListenWatch(TimePoint started) : last_audio_(started) {}

    void AudioArrived(TimePoint now);
    // The device went away or could not be opened: looked for again kDeviceRetryInterval later.
    void DeviceLost(TimePoint now, std::string reason);
    // Open again: listening, the quiet time counted from now.
    void DeviceOpened(TimePoint now);
    // While lost: whether it is time to look for the device again.
    bool RetryDue(TimePoint now) const { return lost_ && now >= next_try_; }
    bool Lost() const { return lost_; }

    ListenView At(TimePoint now) const;

  private:
    TimePoint last_audio_;
    TimePoint next_try_{};
    bool lost_ = false;
    std::string reason_;
};

// "listening", "no audio for N s" or "device lost".
std::string ListenStateText(const ListenView& view);

}  // namespace okris
