// Retry delays: doubling from 1 s to the 10 min cap, drawn between half and all of it, and a
// server's Retry-After taken when it asks for longer.
#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <vector>

#include "forward/retry_delay.h"

namespace okris {
namespace {

using namespace std::chrono_literals;
using std::chrono::milliseconds;

struct DelayCase {
    int attempts;
    milliseconds low, high;  // the delay lies in [low, high]
};

class RetryDelayBoundsTest : public testing::TestWithParam<DelayCase> {};

TEST_P(RetryDelayBoundsTest, StaysWithinHalfToAllOfTheDoubledDelay) {
    const DelayCase& c = GetParam();
    RetryDelay delay(c.attempts);
    milliseconds lowest = milliseconds::max(), highest = milliseconds::min();
    for (int draw = 0; draw < 2000; ++draw) {
        const milliseconds d = delay.After(c.attempts);
        ASSERT_GE(d, c.low);
        ASSERT_LE(d, c.high);
        lowest = std::min(lowest, d);
        highest = std::max(highest, d);
    }
    // The draws spread over the range rather than sitting at one end.
    const milliseconds quarter = (c.high - c.low) / 4;
    EXPECT_LE(lowest, c.low + quarter);
    EXPECT_GE(highest, c.high - quarter);
}

INSTANTIATE_TEST_SUITE_P(Attempts, RetryDelayBoundsTest,
                         testing::Values(DelayCase{1, 500ms, 1s}, DelayCase{2, 1s, 2s},
                                         DelayCase{3, 2s, 4s}, DelayCase{4, 4s, 8s},
                                         DelayCase{8, 64s, 128s}, DelayCase{10, 256s, 512s},
                                         // 2^10 s would pass 10 min: capped from here on.
                                         DelayCase{11, 300s, 600s}, DelayCase{12, 300s, 600s},
                                         DelayCase{64, 300s, 600s}, DelayCase{1000000, 300s, 600s},
                                         // No failure counted yet is taken as the first.
                                         DelayCase{0, 500ms, 1s}),
                         [](const testing::TestParamInfo<DelayCase>& info) {
                             return "After" + std::to_string(info.param.attempts);
                         });

struct RetryAfterCase {
    const char* name;
    int attempts;
    std::chrono::seconds retry_after;
    bool wins;
};

class RetryDelayRetryAfterTest : public testing::TestWithParam<RetryAfterCase> {};

TEST_P(RetryDelayRetryAfterTest, TheServersDelayWinsWhenLonger) {
    const RetryAfterCase& c = GetParam();
    RetryDelay with(7), without(7);
    for (int draw = 0; draw < 50; ++draw) {
        const milliseconds own = without.After(c.attempts);
        const milliseconds d = with.After(c.attempts, c.retry_after);
        EXPECT_EQ(d, c.wins ? milliseconds(c.retry_after) : own);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, RetryDelayRetryAfterTest,
                         testing::Values(RetryAfterCase{"LongerThanTheFirstDelay", 1, 30s, true},
                                         RetryAfterCase{"LongerThanTheCap", 20, 3600s, true},
                                         RetryAfterCase{"ShorterThanHalfTheDelay", 5, 2s, false},
                                         RetryAfterCase{"Zero", 1, 0s, false}),
                         [](const testing::TestParamInfo<RetryAfterCase>& info) {
                             return info.param.name;
                         });

std::vector<milliseconds> Draws(RetryDelay delay) {
    std::vector<milliseconds> draws;
    for (int attempts = 1; attempts <= 40; ++attempts) draws.push_back(delay.After(attempts));
    return draws;
}

TEST(RetryDelayTest, TheSameSeedGivesTheSameDelaysAndAnotherSeedOthers) {
    EXPECT_EQ(Draws(RetryDelay(42)), Draws(RetryDelay(42)));
    EXPECT_NE(Draws(RetryDelay(42)), Draws(RetryDelay(43)));
}

TEST(RetryDelayTest, DelaysOfOneAttemptCountDiffer) {
    // Jitter: rows failing together do not all come back at one instant.
    RetryDelay delay(1);
    std::set<milliseconds> seen;
    for (int draw = 0; draw < 20; ++draw) seen.insert(delay.After(6));
    EXPECT_GT(seen.size(), 15u);
}

}  // namespace
}  // namespace okris
