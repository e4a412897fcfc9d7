// Retry delays after failures in a row: each use's first delay, factor and cap, and the jitter
// only where it is asked for.
#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "forward/download_retry.h"
#include "forward/retry_delay.h"
#include "live/live_source.h"
#include "retry/backoff.h"

namespace okris {
namespace {

using namespace std::chrono_literals;
using std::chrono::milliseconds;

// One expectation: the delay Full gives after `failures` failures in a row.
struct Step {
    int failures;
    milliseconds delay;
};

struct BackoffCase {
    const char* name;
    Backoff backoff;
    std::vector<Step> steps;
};

class BackoffTest : public testing::TestWithParam<BackoffCase> {};

TEST_P(BackoffTest, GrowsByTheFactorUpToTheCap) {
    const BackoffCase& c = GetParam();
    // Only Full is checked here, the delay before any jitter is drawn.
    for (const Step& step : c.steps)
        EXPECT_EQ(c.backoff.Full(step.failures), step.delay) << "after " << step.failures;
}

// Per the rows, zero, one and two failures give the first delay, and each further failure
// multiplies it by the factor. With 1 s doubling, 5 failures give 1 s × 2^4 = 16 s, and 6 would
// give 32 s but are capped at 30 s. A count of 1000000 must stay at the cap. The download delays
// stop growing at 2^20 request intervals, so 21 and 22 failures give the same delay.
INSTANTIATE_TEST_SUITE_P(
    Uses, BackoffTest,
    testing::Values(
        // 1 s doubling up to 30 s: 1 s, then 2 s; 8 s, then 16 s; 16 s, then 30 s; 30 s stays.
        BackoffCase{"KissReconnect",
                    kReconnectBackoff,
                    {{0, 1s},
                     {1, 1s},
                     {2, 2s},
                     {3, 4s},
                     {4, 8s},
                     {5, 16s},
                     {6, 30s},
                     {7, 30s},
                     {1000000, 30s}}},
        // 1 s doubling up to 10 min, before the jitter.
        BackoffCase{"Forwarding",
                    kForwardBackoff,
                    {{1, 1s}, {2, 2s}, {4, 8s}, {10, 512s}, {11, 600s}, {64, 600s}}},
        // One, two, four... request intervals.
        BackoffCase{"SatnogsDownload",
                    SatnogsDownloadBackoff(10s),
                    {{1, 10s},
                     {2, 20s},
                     {3, 40s},
                     {5, 160s},
                     {21, 10s * (1 << 20)},
                     {22, 10s * (1 << 20)},
                     {1000000, 10s * (1 << 20)}}},
        BackoffCase{"SatnogsDownloadUnpaced", SatnogsDownloadBackoff(0ms), {{1, 0ms}, {9, 0ms}}},
        BackoffCase{
            "OtherFactor", Backoff{100ms, 3, 1s}, {{1, 100ms}, {2, 300ms}, {3, 900ms}, {4, 1s}}},
        BackoffCase{"CapBelowTheFirst", Backoff{5s, 2, 3s}, {{1, 3s}, {2, 3s}}}),
    [](const testing::TestParamInfo<BackoffCase>& info) { return std::string(info.param.name); });

// Of the three uses, only forwarding has jitter; the other two return whole delays.
TEST(BackoffJitterTest, OnlyTheForwardingDelaysAreDrawn) {
    EXPECT_EQ(kForwardBackoff.jitter, 0.5);
    EXPECT_EQ(kReconnectBackoff.jitter, 0);
    EXPECT_EQ(SatnogsDownloadBackoff(10s).jitter, 0);
}

TEST(BackoffJitterTest, WithoutJitterTheDelayIsWholeAndDrawsNothing) {
    // Two generators with the same seed: if Drawn took even one number from `random`, it would no
    // longer equal `untouched`.
    std::mt19937_64 random(5), untouched(5);
    for (int failures = 1; failures <= 8; ++failures)
        EXPECT_EQ(kReconnectBackoff.Drawn(failures, random), kReconnectBackoff.Full(failures));
    EXPECT_EQ(random, untouched);
}

TEST(BackoffJitterTest, DrawsWithinTheJitteredRange) {
    // With jitter 0.25 and 3 failures, Full is 1000 ms × 2^2 = 4000 ms, and every draw must fall
    // between 3000 ms and 4000 ms, from 75 % of the full delay up to all of it.
    const Backoff backoff{1000ms, 2, 8000ms, 0.25};
    std::mt19937_64 random(9);
    milliseconds lowest = milliseconds::max(), highest = milliseconds::min();
    for (int draw = 0; draw < 2000; ++draw) {
        const milliseconds d = backoff.Drawn(3, random);
        ASSERT_GE(d, 3000ms);
        ASSERT_LE(d, 4000ms);
        lowest = std::min(lowest, d);
        highest = std::max(highest, d);
    }
    // Across 2000 draws with a fixed seed, the lowest and highest must come within 250 ms of the
    // ends, which shows the draws spread over the range rather than sitting at one value.
    EXPECT_LE(lowest, 3250ms);
    EXPECT_GE(highest, 3750ms);
}

}  // namespace
}  // namespace okris
