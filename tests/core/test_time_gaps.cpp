// Gaps on the time axis: series with known pauses and the indices the pen must lift after.
#include <gtest/gtest.h>

#include <cstddef>
#include <random>
#include <string>
#include <vector>

#include "trend/time_gaps.h"

namespace okris {
namespace {

// Passes of beacons `interval` seconds apart, each pass `pause` seconds after the previous one's
// last beacon.
struct Pass {
    std::size_t beacons;
    double pause_before;
};

std::vector<double> Passes(double interval, const std::vector<Pass>& passes) {
    std::vector<double> times;
    double t = 1.5e9;
    for (const Pass& pass : passes) {
        if (!times.empty()) t += pass.pause_before;
        for (std::size_t k = 0; k < pass.beacons; ++k) {
            if (k > 0) t += interval;
            times.push_back(t);
        }
    }
    return times;
}

struct GapCase {
    const char* name;
    std::vector<double> times;
    std::vector<std::size_t> gaps_after;
};

class TimeGapsTest : public testing::TestWithParam<GapCase> {};

TEST_P(TimeGapsTest, FindsThePauses) {
    EXPECT_EQ(GapsAfter(GetParam().times), GetParam().gaps_after);
}

INSTANTIATE_TEST_SUITE_P(
    Series, TimeGapsTest,
    testing::Values(
        GapCase{"OnePass", Passes(10, {{50, 0}}), {}},
        GapCase{"TwoPassesHoursApart", Passes(10, {{40, 0}, {30, 5400}}), {39}},
        GapCase{"ThreePassesOfDifferentLengths",
                Passes(8, {{12, 0}, {30, 6000}, {7, 90000}}),
                {11, 41}},
        GapCase{"PassOfOneBeacon", Passes(10, {{20, 0}, {1, 3600}, {20, 3600}}), {19, 20}},
        // Median pause 10 s: 100 s is not more than ten times it, 101 s is.
        GapCase{"TenTimesTheMedianIsNoGap", {0, 10, 20, 30, 130, 140, 150}, {}},
        GapCase{"JustOverTenTimesIsAGap", {0, 10, 20, 30, 131, 141, 151}, {3}},
        // Jittered pauses around 10 s.
        GapCase{"Jitter", {0, 9, 20, 31, 40, 49, 60, 700, 711, 720}, {6}},
        // Six pauses 2, 2, 2, 10, 10 and the last: median 6, so 61 s is a gap and 60 s is not.
        GapCase{"EvenCountTakesTheMeanOfTheMiddleTwo", {0, 2, 4, 6, 16, 26, 87}, {5}},
        GapCase{"EvenCountSixtyIsNoGap", {0, 2, 4, 6, 16, 26, 86}, {}},
        // Several beacons in one second: the median pause is 0, read as 1 s.
        GapCase{"SameSecondBeacons", {0, 0, 0, 1, 1, 2, 2, 12, 12, 23, 23}, {8}},
        GapCase{"NoPoints", {}, {}}, GapCase{"OnePoint", {5}, {}},
        GapCase{"TwoPointsHaveNoMedianToCompare", {0, 100000}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Beyond a few thousand pauses the median comes from a sample: with beacons 8 to 12 s apart, odd
// pauses of 30 to 90 s and passes 200 s to a day apart, it must still put a gap after every pass
// and nowhere else.
struct ManyCase {
    const char* name;
    unsigned seed;
    int passes;
    int beacons_per_pass;
};

class ManyPauses : public testing::TestWithParam<ManyCase> {};

TEST_P(ManyPauses, GapsAfterEveryPassOnly) {
    const ManyCase c = GetParam();
    std::mt19937 random(c.seed);
    std::uniform_int_distribution<int> interval(8, 12), hiccup(30, 90), pause(200, 86400);
    std::bernoulli_distribution hiccups(0.02);
    std::vector<double> times;
    std::vector<std::size_t> expected;
    double t = 1.5e9;
    for (int pass = 0; pass < c.passes; ++pass) {
        if (pass > 0) {
            expected.push_back(times.size() - 1);
            t += pause(random);
        }
        for (int k = 0; k < c.beacons_per_pass; ++k) {
            if (k > 0) t += hiccups(random) ? hiccup(random) : interval(random);
            times.push_back(t);
        }
    }
    EXPECT_EQ(GapsAfter(times), expected);
}

INSTANTIATE_TEST_SUITE_P(Sampled, ManyPauses,
                         testing::Values(ManyCase{"JustOverTheSample", 1, 3, 1400},
                                         ManyCase{"LongPasses", 2, 5, 20000},
                                         ManyCase{"ManyShortPasses", 3, 20000, 30},
                                         ManyCase{"MillionPoints", 4, 25000, 40}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace okris
