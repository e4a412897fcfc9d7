// The record store keeps beacon bytes and decodes values on request: counting, growth, clearing,
// and values that match an independent decode of the same bytes, bit for bit.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "capture_test_support.h"
#include "model/beacon_decoder.h"
#include "model/record_store.h"
#include "readers/kiss_reader.h"
#include "readers/satnogs_csv.h"

namespace okris {
namespace {

using namespace test_support;

TEST(RecordStore, HasNoCountUntilTheFirstRecord) {
    RecordStore store;
    EXPECT_FALSE(store.HasRecordCount());
    EXPECT_EQ(store.RecordCount(), 0);
    EXPECT_EQ(store.RecordCountText(), "");
    EXPECT_FALSE(store.Find(1).has_value());
    AppendRecord(store, "");
    EXPECT_EQ(store.RecordCountText(), "1");
}

TEST(RecordStore, GrowsPastAThousandRecordsKeepingEveryOne) {
    RecordStore store;
    for (int n = 1; n <= 40000; ++n)
        AppendRecord(store, std::to_string(n), WithRaw({{9, n % 30000}}));
    EXPECT_EQ(store.RecordCount(), 40000);
    for (int n : {1, 999, 1000, 1001, 1024, 1025, 2048, 16384, 16385, 29999, 40000}) {
        EXPECT_EQ(store.Value(n, 9), n % 30000) << n;
        EXPECT_EQ(store[n].Values[9], n % 30000) << n;
        EXPECT_EQ(store.CaptureTime(n), std::to_string(n));
    }
    EXPECT_FALSE(store.Find(0).has_value());
    EXPECT_FALSE(store.Find(40001).has_value());
}

TEST(RecordStore, ClearStartsOverWithFreshRecords) {
    RecordStore store;
    AppendRecord(store, "2018-09-26 20:22:48", WithRaw({{7, 3}}));
    store.Clear();
    EXPECT_TRUE(store.HasRecordCount());
    EXPECT_EQ(store.RecordCountText(), "0");
    AppendRecord(store, "");
    const TelemetryRecord fresh = store[1];
    EXPECT_EQ(fresh.Values[7], 0);
    EXPECT_TRUE(fresh.CaptureTime.view().empty());
}

// An older capture after live records: the extent follows the times, not the record order, skips
// records without a full time, keeps the first of equal times and starts over with Clear.
TEST(RecordStore, ReceptionTimeExtentFollowsTheTimesAndStartsOverWithClear) {
    RecordStore store;
    EXPECT_EQ(store.ReceptionTimeExtent().earliest, 0);
    AppendRecord(store, "2019-06-02 05:29:26");
    AppendRecord(store, "no time");
    AppendRecord(store, "2019-06-01 05:25:57");
    AppendRecord(store, "2019-06-01 05:25:57");
    AppendRecord(store, "2019-06-02 05:29:27");
    EXPECT_EQ(store.ReceptionTimeExtent().earliest, 3);
    EXPECT_EQ(store.ReceptionTimeExtent().latest, 5);
    store.Clear();
    AppendRecord(store, "no time");
    EXPECT_EQ(store.ReceptionTimeExtent().earliest, 0);
    EXPECT_EQ(store.ReceptionTimeExtent().latest, 0);
    AppendRecord(store, "2020-01-01 00:00:00");
    EXPECT_EQ(store.ReceptionTimeExtent().earliest, 2);
    EXPECT_EQ(store.ReceptionTimeExtent().latest, 2);
}

TEST(CaptureStamp, KeepsAtMostNineteenCharacters) {
    EXPECT_EQ(CaptureStamp("2018-09-26 20:22:48.123").view(), "2018-09-26 20:22:48");
    EXPECT_EQ(CaptureStamp("12:00").view(), "12:00");
}

// ---- values on demand against an independent decode --------------------------------------------

// A channel's field read from the frame as the channel table describes it, written apart from
// the decoder: big-endian bytes, the top bit of a 16-bit field as sign, then the table's scaling.
// `frame` starts at cell 0.
double IndependentValue(const std::vector<std::uint8_t>& frame, ChannelIndex channel) {
    const FrameField& f = ChannelAt(channel).field;
    const std::uint8_t* p = frame.data() + f.first_cell;
    double raw = 0;
    switch (f.width) {
        case FieldWidth::UInt8:
            raw = p[0];
            break;
        case FieldWidth::Int16:
            raw = p[0] * 256 + p[1] - (p[0] >= 128 ? 65536 : 0);
            break;
        case FieldWidth::UInt32:
            raw = ((p[0] * 256.0 + p[1]) * 256.0 + p[2]) * 256.0 + p[3];
            break;
    }
    switch (f.scaling) {
        case Scaling::Multiply:
            return raw * f.factor;
        case Scaling::Divide:
            return raw / f.factor;
        case Scaling::None:
            break;
    }
    return raw;
}

std::vector<std::vector<std::uint8_t>> RandomBeacons(std::size_t count, std::uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<std::vector<std::uint8_t>> frames;
    for (std::size_t n = 0; n < count; ++n) {
        BeaconContent content;
        content.frame_length = 270 + random() % 40;
        const auto pick = [&](unsigned n) { return static_cast<int>(random() % n); };
        content.pwr_time1 = ToBcd(18, 1 + pick(12), 1 + pick(28), pick(24), pick(60), pick(60));
        content.acb_time2 = ToBcd(19, 2, 30, 0, 0, 0);  // no such day: an empty time
        auto frame = BuildBeaconFrame(content);
        // Every other byte of the payload random, FEND and FESC included.
        for (std::size_t k = 17; k < frame.size(); ++k)
            if ((k < 22 || k > 27) && (k < 172 || k > 177))
                frame[k] = static_cast<std::uint8_t>(random());
        frames.push_back(std::move(frame));
    }
    return frames;
}

TEST(RecordStoreValues, EveryChannelOfEveryKissRecordMatchesAnIndependentDecode) {
    const auto frames = RandomBeacons(3000, 17);
    std::vector<std::uint8_t> capture;
    for (std::size_t n = 0; n < frames.size(); ++n) {
        AppendKissFrame(capture, TimeFrame("2018-09-26 20:" + std::to_string(10 + n % 50)));
        AppendKissFrame(capture, frames[n]);
    }
    Session session;
    ReadSummary summary;
    ReadKissBytes(session, capture, summary);
    ASSERT_EQ(session.store.RecordCount(), static_cast<std::int64_t>(frames.size()));
    std::array<double, kChannelCount> all{};
    for (std::int64_t n = 1; n <= session.store.RecordCount(); ++n) {
        const auto& frame = frames[static_cast<std::size_t>(n - 1)];
        session.store.Values(n, all);
        for (ChannelIndex c = 0; c < kChannelCount; ++c) {
            const double expected = IndependentValue(frame, c);
            // Bit for bit: the same double, not merely a close one.
            ASSERT_EQ(std::memcmp(&expected, &all[static_cast<std::size_t>(c)], sizeof expected), 0)
                << "record " << n << " channel " << c;
            ASSERT_EQ(session.store.Value(n, c), expected) << "record " << n << " channel " << c;
        }
        ASSERT_EQ(session.store.CaptureTime(n),
                  "2018-09-26 20:" + std::to_string(10 + (n - 1) % 50));
        const TelemetryRecord record = session.store[n];
        ASSERT_EQ(record.PwrTime1, *OnboardTime::FromBcd(std::span<const std::uint8_t, 6>(
                                       frame.data() + kPwrTime1Cell, 6)));
        ASSERT_TRUE(record.AcbTime2.empty());
    }
}

TEST(RecordStoreValues, SatnogsRecordsDecodeFromTheirOwnBytes) {
    // SatNOGS frames have no type byte, so their bytes sit one cell further on.
    const auto frames = RandomBeacons(200, 23);
    Session session;
    ReadSummary summary;
    for (const auto& frame : frames)
        HandleSatnogsLine(session, SatnogsExportLine("2018-09-26 20:22:48", frame), summary);
    ASSERT_EQ(session.store.RecordCount(), 200);
    for (std::int64_t n = 1; n <= 200; ++n)
        for (ChannelIndex c = 0; c < kChannelCount; ++c)
            ASSERT_EQ(session.store.Value(n, c),
                      IndependentValue(frames[static_cast<std::size_t>(n - 1)], c))
                << n << " " << c;
}

TEST(RecordStoreValues, RecordKeepsItsCellsWhenLaterFramesOverwriteThem) {
    Session session;
    session.workspace.LoadKissFrame(Beacon(7));
    DecodeBeacon(session);
    // A short frame: the decoder reads cells left by the first frame and the new bytes alike.
    session.workspace.LoadKissFrame(std::vector<std::uint8_t>(210, 0x55));
    DecodeBeacon(session);
    session.workspace.LoadKissFrame(Beacon(9));
    DecodeBeacon(session);
    EXPECT_EQ(session.store.Value(1, 40), 7);
    EXPECT_EQ(session.store.Value(2, 40), 0x55);  // cell 202, from the short frame
    EXPECT_EQ(session.store.Value(2, 60), 0);     // cell 228, left by the first beacon
    EXPECT_EQ(session.store.Value(3, 40), 9);
    EXPECT_EQ(session.display.log.HexLine(1).substr(0, 9), "210 | 55 ");
}

}  // namespace
}  // namespace okris
