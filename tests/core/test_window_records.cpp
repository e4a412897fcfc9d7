// Where the window's records came from, and the live view following the newest of them, counted
// as files are read and live records arrive.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "window_state/live_follow.h"
#include "window_state/record_counter.h"

namespace okris {
namespace {

TEST(RecordCounterTest, GivesEachFileAndCaptureTheRecordsAddedSinceLastCounted) {
    RecordCounter counter;
    counter.CountFile("a.kss", 10);
    counter.CountLive("live-1.kss", 13);
    counter.CountLive("live-1.kss", 15);  // the same capture grows
    counter.CountFile("b.csv", 15);       // read nothing new: no line
    counter.CountFile("a.kss", 20);       // read again: a line of its own
    const auto& all = counter.Origins().All();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].path, "a.kss");
    EXPECT_EQ(all[0].records, 10);
    EXPECT_FALSE(all[0].live);
    EXPECT_EQ(all[1].path, "live-1.kss");
    EXPECT_EQ(all[1].records, 5);
    EXPECT_TRUE(all[1].live);
    EXPECT_EQ(all[2].path, "a.kss");
    EXPECT_EQ(all[2].records, 5);
    EXPECT_EQ(counter.Counted(), 20);
    EXPECT_EQ(counter.Text(20), RecordOriginsText(20, all));
}

TEST(RecordCounterTest, RecordsWithoutALiveRunHaveNoOrigin) {
    RecordCounter counter;
    counter.CountFile("a.kss", 4);
    counter.CountWithoutOrigin(9);
    counter.CountLive("live-1.kss", 11);
    const auto& all = counter.Origins().All();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[1].records, 2);  // the five before were counted already
    EXPECT_EQ(counter.Counted(), 11);
}

TEST(RecordCounterTest, AnImportStartsTheOriginsOver) {
    RecordCounter counter;
    counter.CountFile("a.kss", 7);
    counter.CountLive("live-1.kss", 9);
    counter.StartOver();
    EXPECT_TRUE(counter.Origins().All().empty());
    EXPECT_EQ(counter.Counted(), 0);
    counter.CountFile("export.csv", 3);  // the cleared store refills from the first record
    ASSERT_EQ(counter.Origins().All().size(), 1u);
    EXPECT_EQ(counter.Origins().All()[0].records, 3);
}

TEST(RecordCounterTest, AStoreThatShrankAddsNothingAndCountsFromItsSize) {
    RecordCounter counter;
    counter.CountFile("a.kss", 7);
    counter.CountLive("live-1.kss", 5);
    EXPECT_EQ(counter.Counted(), 5);
    counter.CountLive("live-1.kss", 6);
    ASSERT_EQ(counter.Origins().All().size(), 2u);
    EXPECT_EQ(counter.Origins().All()[1].records, 1);
}

struct FollowCase {
    const char* name;
    std::int64_t shown, now;
    std::optional<std::int64_t> arrived;
};

class LiveFollowTest : public testing::TestWithParam<FollowCase> {};

TEST_P(LiveFollowTest, TellsWhereTheViewWasWhenRecordsChanged) {
    const FollowCase& c = GetParam();
    LiveFollow follow;
    follow.ShownUpTo(c.shown);
    EXPECT_EQ(follow.Arrived(c.now), c.arrived);
    EXPECT_EQ(follow.Shown(), c.now);
    EXPECT_EQ(follow.Arrived(c.now), std::nullopt);  // taken in: nothing new the next time
}

INSTANTIATE_TEST_SUITE_P(Counts, LiveFollowTest,
                         testing::Values(FollowCase{"NoneArrived", 12, 12, std::nullopt},
                                         FollowCase{"FirstRecords", 0, 3, 0},
                                         FollowCase{"MoreRecords", 12, 15, 12},
                                         FollowCase{"StartedOver", 12, 2, 12}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace okris
