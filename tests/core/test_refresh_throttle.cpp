// The one refresh throttle of the window's views, on a clock the test moves: a lone change shows
// at once, a burst at most once per interval.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "window_state/refresh_throttle.h"

namespace okris {
namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;

struct DelayCase {
    const char* name;
    microseconds since_shown;  // from the last refresh to the change
    milliseconds delay;
};

class RefreshThrottleTest : public testing::TestWithParam<DelayCase> {
  protected:
    std::chrono::steady_clock::time_point now =
        std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
    RefreshThrottle throttle{milliseconds(250), [this] { return now; }};
};

TEST_P(RefreshThrottleTest, WaitsOutTheIntervalSinceTheLastRefresh) {
    const DelayCase& c = GetParam();
    throttle.Shown();
    now += c.since_shown;
    EXPECT_EQ(throttle.ChangeDelay(), c.delay);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, RefreshThrottleTest,
    testing::Values(DelayCase{"RightAfter", microseconds(0), milliseconds(250)},
                    DelayCase{"Midway", milliseconds(100), milliseconds(150)},
                    DelayCase{"PartMillisecondRoundsUp", microseconds(249'500), milliseconds(1)},
                    DelayCase{"JustDue", milliseconds(250), milliseconds(0)},
                    DelayCase{"LongAfter", std::chrono::seconds(30), milliseconds(0)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RefreshThrottleTest, ShowsTheFirstChangeAtOnce) {
    EXPECT_EQ(throttle.ChangeDelay(), milliseconds(0));
}

TEST_F(RefreshThrottleTest, ABurstRefreshesOncePerInterval) {
    // Changes every 10 ms over a second, each refresh made when it falls due.
    std::chrono::steady_clock::time_point due = now;
    int refreshes = 0;
    for (int change = 0; change < 100; ++change, now += milliseconds(10)) {
        if (now >= due) {
            throttle.Shown();
            ++refreshes;
        }
        due = now + throttle.ChangeDelay();
        EXPECT_LE(throttle.ChangeDelay(), throttle.Interval());
    }
    EXPECT_EQ(refreshes, 4);  // at 0, 250, 500 and 750 ms
}

TEST(RefreshThrottleClockTest, WithoutAClockReadsTheSteadyClock) {
    RefreshThrottle throttle(std::chrono::hours(1));
    EXPECT_EQ(throttle.ChangeDelay(), milliseconds(0));
    throttle.Shown();
    EXPECT_GT(throttle.ChangeDelay(), std::chrono::minutes(59));
}

}  // namespace
}  // namespace okris
