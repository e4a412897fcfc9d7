// The listening state, from events at times on a clock moved by hand: samples keep it listening,
// a pause of kListenQuietAfter says for how long, a lost device counts down to the next look and
// is listening again once open.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "live/listen_watch.h"

namespace okris {
namespace {

using std::chrono::milliseconds;
using TimePoint = ListenWatch::TimePoint;

enum class Event { Audio, Lost, Opened };

struct Step {
    int at_ms;
    Event event;
};

struct WatchCase {
    const char* name;
    std::vector<Step> steps;  // from the start, at 0 ms
    int look_at_ms;
    std::string text;
    int quiet_seconds;
    int retry_in_seconds;
    bool retry_due;
};

class ListenWatchTest : public testing::TestWithParam<WatchCase> {};

TEST_P(ListenWatchTest, StateAtTheTimeLookedAt) {
    const WatchCase& c = GetParam();
    const TimePoint start{std::chrono::hours(1)};
    ListenWatch watch(start);
    for (const Step& step : c.steps) {
        const TimePoint at = start + milliseconds(step.at_ms);
        switch (step.event) {
            case Event::Audio:
                watch.AudioArrived(at);
                break;
            case Event::Lost:
                watch.DeviceLost(at, "gone");
                break;
            case Event::Opened:
                watch.DeviceOpened(at);
                break;
        }
    }
    const TimePoint now = start + milliseconds(c.look_at_ms);
    const ListenView view = watch.At(now);
    EXPECT_EQ(ListenStateText(view), c.text);
    EXPECT_EQ(view.quiet_seconds, c.quiet_seconds);
    EXPECT_EQ(view.retry_in_seconds, c.retry_in_seconds);
    EXPECT_EQ(watch.RetryDue(now), c.retry_due);
    EXPECT_EQ(view.reason, view.state == ListenState::DeviceLost ? "gone" : "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ListenWatchTest,
    testing::Values(
        WatchCase{"JustStarted", {}, 0, "listening", 0, 0, false},
        WatchCase{"NothingYetButNotLong", {}, 2999, "listening", 0, 0, false},
        WatchCase{"NothingSinceTheStart", {}, 3000, "no audio for 3 s", 3, 0, false},
        WatchCase{"AudioComing",
                  {{1000, Event::Audio}, {3900, Event::Audio}},
                  5000,
                  "listening",
                  0,
                  0,
                  false},
        WatchCase{"QuietSinceTheLastSamples",
                  {{1000, Event::Audio}},
                  13500,
                  "no audio for 12 s",
                  12,
                  0,
                  false},
        // A late report of older samples does not move the last audio back.
        WatchCase{"OlderSamplesLate",
                  {{8000, Event::Audio}, {2000, Event::Audio}},
                  10000,
                  "listening",
                  0,
                  0,
                  false},
        WatchCase{"LostCountsDown", {{1000, Event::Lost}}, 1500, "device lost", 0, 3, false},
        WatchCase{"LostRoundsUp", {{1000, Event::Lost}}, 3999, "device lost", 0, 1, false},
        WatchCase{"LostRetryDue", {{1000, Event::Lost}}, 4000, "device lost", 0, 0, true},
        WatchCase{"LostLongAgoStillLost", {{1000, Event::Lost}}, 60000, "device lost", 0, 0, true},
        WatchCase{"LostAgainAfterAFailedLook",
                  {{1000, Event::Lost}, {4000, Event::Lost}},
                  5000,
                  "device lost",
                  0,
                  2,
                  false},
        WatchCase{"OpenAgain",
                  {{1000, Event::Lost}, {4000, Event::Opened}},
                  6000,
                  "listening",
                  0,
                  0,
                  false},
        // Quiet is counted from the reopening, not from the samples before the loss.
        WatchCase{"QuietAfterReopening",
                  {{500, Event::Audio}, {1000, Event::Lost}, {4000, Event::Opened}},
                  9200,
                  "no audio for 5 s",
                  5,
                  0,
                  false},
        // Samples still queued when the device went do not bring it back.
        WatchCase{"AudioWhileLost",
                  {{1000, Event::Lost}, {1500, Event::Audio}},
                  2000,
                  "device lost",
                  0,
                  2,
                  false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace okris
