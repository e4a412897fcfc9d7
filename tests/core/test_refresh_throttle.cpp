// The redraw pace of views that follow a stream of news.
#include <gtest/gtest.h>

#include "window_state/refresh_throttle.h"

namespace okris {
namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;

struct ThrottleCase {
    const char* name;
    RefreshThrottle::TimePoint::duration since_refresh;  // news this long after the last refresh
    milliseconds delay;
};

class RefreshThrottleTest : public testing::TestWithParam<ThrottleCase> {};

TEST_P(RefreshThrottleTest, WaitsOutTheRestOfTheInterval) {
    RefreshThrottle throttle(milliseconds(250));
    const RefreshThrottle::TimePoint refreshed{std::chrono::seconds(100)};
    throttle.Refreshed(refreshed);
    EXPECT_EQ(throttle.DelayAt(refreshed + GetParam().since_refresh), GetParam().delay);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefreshThrottleTest,
    testing::Values(ThrottleCase{"RightAfter", milliseconds(0), milliseconds(250)},
                    ThrottleCase{"Midway", milliseconds(100), milliseconds(150)},
                    // A part of a millisecond left still waits a whole one, never none.
                    ThrottleCase{"PartOfAMillisecondLeft", microseconds(249'500), milliseconds(1)},
                    ThrottleCase{"JustDue", milliseconds(250), milliseconds(0)},
                    ThrottleCase{"LongAfter", std::chrono::seconds(5), milliseconds(0)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RefreshThrottle, FirstNewsShowsAtOnce) {
    const RefreshThrottle throttle(milliseconds(250));
    EXPECT_EQ(throttle.DelayAt(RefreshThrottle::TimePoint{std::chrono::seconds(1)}),
              milliseconds(0));
}

TEST(RefreshThrottle, ABurstRefreshesOncePerInterval) {
    // News every 10 ms for a second, each refresh made when it falls due.
    RefreshThrottle throttle(milliseconds(250));
    RefreshThrottle::TimePoint now{std::chrono::seconds(100)};
    RefreshThrottle::TimePoint due = now;
    int refreshes = 0;
    for (int news = 0; news < 100; ++news, now += milliseconds(10)) {
        if (now >= due) {
            throttle.Refreshed(now);
            ++refreshes;
        }
        due = now + throttle.DelayAt(now);
    }
    EXPECT_EQ(refreshes, 4);  // at 0, 250, 500 and 750 ms
}

}  // namespace
}  // namespace okris
