#include <gtest/gtest.h>

#include "model/record_store.h"

namespace okris {
namespace {

TEST(RecordStore, HasNoCountUntilTheFirstRecord) {
    RecordStore store;
    EXPECT_FALSE(store.HasRecordCount());
    EXPECT_EQ(store.RecordCount(), 0);
    EXPECT_EQ(store.RecordCountText(), "");
    EXPECT_EQ(store.Find(1), nullptr);
    store.Append();
    EXPECT_EQ(store.RecordCountText(), "1");
}

TEST(RecordStore, GrowsPastAThousandRecordsKeepingEveryOne) {
    RecordStore store;
    for (int n = 1; n <= 2500; ++n) store.Append().Values[0] = n;
    EXPECT_EQ(store.RecordCount(), 2500);
    for (int n : {1, 999, 1000, 1001, 1024, 1025, 2048, 2500})
        EXPECT_EQ(store[n].Values[0], n) << n;
    EXPECT_EQ(store.Find(0), nullptr);
    EXPECT_EQ(store.Find(2501), nullptr);
}

TEST(RecordStore, ClearStartsOverWithFreshRecords) {
    RecordStore store;
    TelemetryRecord& old = store.Append();
    old.Values[7] = 3;
    old.CaptureTime.Assign("2018-09-26 20:22:48");
    store.Clear();
    EXPECT_TRUE(store.HasRecordCount());
    EXPECT_EQ(store.RecordCountText(), "0");
    const TelemetryRecord& fresh = store.Append();
    EXPECT_EQ(fresh.Values[7], 0);
    EXPECT_TRUE(fresh.CaptureTime.view().empty());
}

TEST(CaptureStamp, KeepsAtMostNineteenCharacters) {
    EXPECT_EQ(CaptureStamp("2018-09-26 20:22:48.123").view(), "2018-09-26 20:22:48");
    EXPECT_EQ(CaptureStamp("12:00").view(), "12:00");
}

}  // namespace
}  // namespace okris
