// Live reception without sockets: bytes pushed in random pieces are recorded and decoded, and the
// capture written on the way reads back into the very same records.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "live/capture_writer.h"
#include "live/live_reception.h"
#include "live_test_support.h"
#include "model/file_bytes.h"
#include "readers/kiss_framing.h"
#include "readers/kiss_reader.h"

namespace okris {
namespace {

using namespace test_support;
using Bytes = std::vector<std::uint8_t>;

// Each time frame the reception adds takes the next reading of this clock, one second apart from
// 2024-05-01 12:34:56, as the expected times below show.
LiveClock Clock() {
    return SteppingLiveClock();
}

// Compares the live store with a store read back from the capture, record by record. A count
// mismatch makes ASSERT_EQ leave this helper, and the failure still fails the test.
void ExpectSameRecords(const RecordStore& live, const RecordStore& file) {
    ASSERT_EQ(live.RecordCount(), file.RecordCount());
    // Record numbers run from 1 to RecordCount inclusive.
    for (std::int64_t n = 1; n <= live.RecordCount(); ++n) {
        SCOPED_TRACE("record " + std::to_string(n));
        const TelemetryRecord& a = live[n];
        const TelemetryRecord& b = file[n];
        EXPECT_EQ(a.PwrTime1, b.PwrTime1);
        EXPECT_EQ(a.PwrTime2, b.PwrTime2);
        EXPECT_EQ(a.AcbTime1, b.AcbTime1);
        EXPECT_EQ(a.AcbTime2, b.AcbTime2);
        EXPECT_EQ(a.CaptureTime.view(), b.CaptureTime.view());
        EXPECT_EQ(a.Values, b.Values);
    }
}

// A capture at `path` in a folder of its own, and the session live frames are decoded into.
class LiveReceptionTest : public testing::Test {
  protected:
    // The records of the capture read as a file.
    Session ReadBack() const {
        // A fresh Session, so the read-back records do not mix with the live ones in the fixture's
        // session.
        Session file;
        ReadKissFile(file, path);
        return file;
    }
    std::vector<Bytes> CapturedFrames() const { return SplitKissFrames(ReadWholeFile(path).bytes); }

    TempFolder folder;
    const std::string path = folder / "t.kss";
    Session session;
};

// A pass as a software modem hands it out: beacons of both satellites, short frames, junk
// between frames, a frame with every byte that needs escaping, time frames of the source's own.
Bytes MixedStream(unsigned seed) {
    // Seeded, so each seed gives the same stream on every run. Of the sixty draws of random() % 6,
    // 0 adds a time frame, 1 junk, 2 a short frame and 3 to 5 a beacon, so about half are beacons.
    std::mt19937 random(seed);
    Bytes stream;
    for (int k = 0; k < 60; ++k) {
        switch (random() % 6) {
            case 0:
                // The seconds digit follows k % 10, so successive time frames differ.
                AppendKissFrame(stream, TimeFrame("2023-01-02 03:04:0" + std::to_string(k % 10)));
                break;
            case 1:
                // Four bytes appended with no framing, one of them 0xDB, the KISS escape byte.
                stream.insert(stream.end(), {0x11, 0xDB, 0x42, 0x13});
                break;  // junk
            case 2:
                // Holds both KISS special bytes, 0xC0 and 0xDB, so writing must escape them and
                // reading must restore them.
                AppendKissFrame(stream, Bytes{0x00, 0xC0, 0xDB, 0x01});
                break;
            default: {
                // Marker k, a length of 270 to 309, one of two callsigns by the parity of k, and
                // 0, 16 or 32 as the last argument.
                Bytes beacon = Beacon(k, 270 + random() % 40, k % 2 ? "QT7KVA" : "QT7KVB",
                                      static_cast<std::uint8_t>(random() % 3 * 16));
                // Indices 100 and 101 exist because every drawn length is at least 270.
                beacon[100] = 0xC0;  // stuffed on the wire
                beacon[101] = 0xDB;
                AppendKissFrame(stream, beacon);
            }
        }
    }
    return stream;
}

class LivePassTest : public LiveReceptionTest, public testing::WithParamInterface<unsigned> {};

TEST_P(LivePassTest, RecordsEqualThoseOfItsCaptureReadAfterwards) {
    {
        LiveCaptureWriter capture;
        ASSERT_TRUE(capture.Create(path)) << capture.Error();
        LiveReception live(session, &capture, Clock());
        const int source = live.AddSource();
        // Pieces of random size up to 700 bytes, seeded from the stream's seed, so a frame or an
        // escape pair can be split across Push calls.
        ForEachRandomPiece(MixedStream(GetParam()), GetParam() * 7 + 1, 700,
                           [&](std::span<const std::uint8_t> piece) { live.Push(source, piece); });
        EXPECT_TRUE(capture.Error().empty()) << capture.Error();
        // About half of the sixty draws are beacons, so this threshold shows that the splitting
        // lost no frames.
        EXPECT_GT(live.Counts().received.beacons, 20);
        // Every received beacon became a record.
        EXPECT_EQ(live.Counts().received.beacons, session.store.RecordCount());
    }
    // The writer is destroyed at the end of the block above; the capture, read as a file, must
    // then give the same records as live decoding did.
    ExpectSameRecords(session.store, ReadBack().store);
}

INSTANTIATE_TEST_SUITE_P(Seeds, LivePassTest, testing::Values(1u, 2u, 3u, 4u, 5u));

TEST_F(LiveReceptionTest, TwoSourcesInterleavedGiveOneCaptureWithTheSameRecords) {
    {
        LiveCaptureWriter capture;
        ASSERT_TRUE(capture.Create(path)) << capture.Error();
        LiveReception live(session, &capture, Clock());
        const int a = live.AddSource(), b = live.AddSource();
        const Bytes sa = MixedStream(11), sb = MixedStream(12);
        // These spans point into sa and sb, which stay alive for the whole block.
        std::vector<std::span<const std::uint8_t>> pa, pb;
        ForEachRandomPiece(sa, 5, 300, [&](std::span<const std::uint8_t> p) { pa.push_back(p); });
        ForEachRandomPiece(sb, 6, 300, [&](std::span<const std::uint8_t> p) { pb.push_back(p); });
        // Each source's pieces in order, the two sources' taken in random turns.
        std::mt19937 random(5);
        std::size_t ia = 0, ib = 0;
        while (ia < pa.size() || ib < pb.size()) {
            // Takes from a when b is exhausted, or when a has pieces left and the coin says so;
            // otherwise from b. Neither source's own order changes.
            const bool take_a = ib == pb.size() || (ia < pa.size() && random() % 2);
            if (take_a)
                live.Push(a, pa[ia++]);
            else
                live.Push(b, pb[ib++]);
        }
    }
    // Two interleaved sources still yield one capture whose records match the live ones, times
    // included.
    ExpectSameRecords(session.store, ReadBack().store);
}

TEST_F(LiveReceptionTest, DataFramePrecededByTheArrivalTimeInUtc) {
    {
        LiveCaptureWriter capture;
        ASSERT_TRUE(capture.Create(path)) << capture.Error();
        LiveReception live(session, &capture, Clock());
        // The two-byte frame is a data frame too: it gets its own time frame, 12:34:57, but makes
        // no record. Beacon(2) is therefore record 2, with 12:34:58.
        live.Push(live.AddSource(), Kiss({Beacon(1), Bytes{0x00, 0x01}, Beacon(2)}));
    }
    ASSERT_EQ(session.store.RecordCount(), 2);
    EXPECT_EQ(session.store[1].CaptureTime.view(), "2024-05-01 12:34:56");
    EXPECT_EQ(session.store[2].CaptureTime.view(), "2024-05-01 12:34:58");
    EXPECT_EQ(CapturedFrames(),
              (std::vector<Bytes>{TimeFrame("2024-05-01 12:34:56"), Beacon(1),
                                  TimeFrame("2024-05-01 12:34:57"), Bytes{0x00, 0x01},
                                  TimeFrame("2024-05-01 12:34:58"), Beacon(2)}));
}

TEST_F(LiveReceptionTest, BeaconLeftOutByTheOkrisFilterIsCountedButNotAnnounced) {
    // With okris_only set, beacons with other callsigns are counted but kept out of the store.
    session.okris_only = true;
    std::vector<std::int64_t> announced;
    // No capture writer: this test looks only at the store, the counters and the handler.
    LiveReception live(session, nullptr, Clock());
    // The handler receives the record number of each stored beacon.
    live.SetBeaconHandler([&](std::int64_t n) { announced.push_back(n); });
    live.Push(live.AddSource(),
              Kiss({Beacon(1, 270, "DL0XYZ"), Beacon(2), Beacon(3, 270, "DL0XYZ")}));
    EXPECT_EQ(session.store.RecordCount(), 1);
    // Only Beacon(2), with the default callsign, was stored (as record 1) and announced.
    EXPECT_EQ(announced, (std::vector<std::int64_t>{1}));
    EXPECT_EQ(live.Counts().received.beacons, 3);
    // foreign_left_out counts the two the filter dropped; foreign_records stays 0 because none of
    // them was stored.
    EXPECT_EQ(live.Counts().received.foreign_left_out, 2);
    EXPECT_EQ(live.Counts().received.foreign_records, 0);
}

TEST_F(LiveReceptionTest, TimeFrameOfTheSourceIsRecordedAsItCameAndNoOtherIsAdded) {
    // The binary form as well: it is recorded untouched and read as the file reader reads it.
    const Bytes binary_time{9, 0x00, 0x00, 0x01, 0x8F, 0x33, 0x0E, 0x3C, 0x00};
    // Beacon(1) takes only the time part of the text frame, not the trailing text, as the first
    // record shows. Beacon(2) follows the binary time frame, and Beacon(3) has no time frame
    // before it.
    const std::vector<Bytes> frames{TimeFrame("2022-02-02 22:22:22 extra"), Beacon(1), binary_time,
                                    Beacon(2), Beacon(3)};
    {
        LiveCaptureWriter capture;
        ASSERT_TRUE(capture.Create(path)) << capture.Error();
        LiveReception live(session, &capture, Clock());
        live.Push(live.AddSource(), Kiss(frames));
    }
    ASSERT_EQ(session.store.RecordCount(), 3);
    EXPECT_EQ(session.store[1].CaptureTime.view(), "2022-02-02 22:22:22");
    const std::vector<Bytes> written = CapturedFrames();
    // The five frames as they came, plus one time frame added for Beacon(3).
    ASSERT_EQ(written.size(), 6u);
    // The first four frames, both time frames included, are written byte for byte as received.
    EXPECT_EQ(std::vector<Bytes>(written.begin(), written.begin() + 4),
              std::vector<Bytes>(frames.begin(), frames.begin() + 4));
    EXPECT_EQ(written[4], TimeFrame("2024-05-01 12:34:56"));  // Beacon(3) had no time frame
    // The read-back must match as well, so the file reader must give Beacon(2) the same time from
    // the binary frame as live decoding did.
    ExpectSameRecords(session.store, ReadBack().store);
}

TEST_F(LiveReceptionTest, StreamWithoutFendStaysBoundedAndIsCountedAsOneDroppedFrame) {
    LiveCaptureWriter capture;
    ASSERT_TRUE(capture.Create(path)) << capture.Error();
    LiveReception live(session, &capture, Clock());
    const int source = live.AddSource();
    const Bytes junk(64 * 1024, 0x41);
    // A lone FEND opens a frame, so all the junk after it is one frame's content.
    live.Push(source, Bytes{kFend});
    for (int k = 0; k < 80; ++k) live.Push(source, junk);  // 5 MiB without a FEND
    // The drop is counted once the frame passes the cap, before any closing FEND, and only once
    // however long it grows.
    EXPECT_EQ(live.Counts().oversize_dropped, 1);
    EXPECT_EQ(live.Counts().received.frames, 0);
    // Resynchronised at the next FEND: the frame after it is decoded.
    live.Push(source, Kiss({Beacon(9)}));
    // The FEND that ends the oversize frame does not count it a second time.
    EXPECT_EQ(live.Counts().oversize_dropped, 1);
    ASSERT_EQ(session.store.RecordCount(), 1);
    EXPECT_EQ(MarkerOf(session.store[1]), 9);
    // None of the junk is captured.
    EXPECT_EQ(CapturedFrames().size(), 2u);  // time frame and beacon
}

TEST_F(LiveReceptionTest, FrameCutOffByADisconnectIsDroppedAndCounted) {
    LiveCaptureWriter capture;
    ASSERT_TRUE(capture.Create(path)) << capture.Error();
    LiveReception live(session, &capture, Clock());
    const int source = live.AddSource();
    const Bytes whole = Kiss({Beacon(1)});
    // Only the first 200 bytes of the encoded beacon are pushed, so the frame is still open at
    // EndOfStream.
    live.Push(source, std::span(whole).first(200));
    live.EndOfStream(source);
    // The reconnected stream starts with a fresh frame.
    live.Push(source, Kiss({Beacon(2)}));
    EXPECT_EQ(live.Counts().partial_dropped, 1);
    ASSERT_EQ(session.store.RecordCount(), 1);
    EXPECT_EQ(MarkerOf(session.store[1]), 2);
    // The cut-off bytes are not in the capture either: the read-back has the same single record.
    ExpectSameRecords(session.store, ReadBack().store);
}

TEST_F(LiveReceptionTest, OversizeFrameCutOffByADisconnectIsCountedOnceAsOversize) {
    LiveReception live(session, nullptr, Clock());
    const int source = live.AddSource();
    live.Push(source, Bytes{kFend});
    // Ten bytes past the cap with no closing FEND; the next line expects it counted as oversize at
    // once.
    live.Push(source, Bytes(kLiveMaxFrameLength + 10, 0x41));
    EXPECT_EQ(live.Counts().oversize_dropped, 1);
    live.EndOfStream(source);
    live.Push(source, Kiss({Beacon(2)}));
    EXPECT_EQ(live.Counts().oversize_dropped, 1);
    // A frame already counted as oversize is not counted again as partial when the stream ends.
    EXPECT_EQ(live.Counts().partial_dropped, 0);
    EXPECT_EQ(session.store.RecordCount(), 1);
}

// A peer that sends only frames too long looks connected: the indicator needs to know that no
// beacon came since the drops, whichever source sent them.
TEST_F(LiveReceptionTest, FramesTooLongAreCountedSinceTheLastBeacon) {
    // Each step lists the running totals expected after its Push.
    struct Step {
        int source;
        Bytes bytes;
        std::int64_t dropped, since_beacon;
    };
    const Bytes junk = Kiss({Bytes(kLiveMaxFrameLength + 1, 0x41)});
    // Two drops on source 0 give 1 then 2, and a beacon resets the since-beacon count. A drop on
    // source 1 raises both, a short frame leaves them, and a beacon from source 1 resets again. In
    // the last step, Beacon(4) resets the count after the drop within the same Push.
    const Step steps[] = {
        {0, junk, 1, 1},
        {0, junk, 2, 2},
        {0, Kiss({Beacon(1)}), 2, 0},
        {1, junk, 3, 1},
        {0, Kiss({Bytes(20, 0x42)}), 3, 1},  // a short frame is no beacon
        {1, Kiss({Beacon(2)}), 3, 0},
        {0, Kiss({Beacon(3), Bytes(kLiveMaxFrameLength + 1, 0x41), Beacon(4)}), 4, 0},
    };
    LiveReception live(session, nullptr, Clock());
    // The steps push to 0 and 1, taken as the ids of these two sources.
    live.AddSource();
    live.AddSource();
    int k = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE("step " + std::to_string(k++));
        live.Push(step.source, step.bytes);
        EXPECT_EQ(live.Counts().oversize_dropped, step.dropped);
        EXPECT_EQ(live.Counts().oversize_since_beacon, step.since_beacon);
    }
}

TEST_F(LiveReceptionTest, FramesAreDecodedWhileTheFolderIsGoneAndAllAreWrittenWhenItIsBack) {
    // A subfolder the test can remove and recreate while the writer keeps its path.
    const std::filesystem::path sub = folder.path() / "gone";
    std::filesystem::create_directories(sub);
    const std::string sub_path = (sub / "t.kss").string();
    LiveCaptureWriter capture;
    ASSERT_TRUE(capture.Create(sub_path)) << capture.Error();
    LiveReception live(session, &capture, Clock());
    const int source = live.AddSource();
    live.Push(source, Kiss({Beacon(1)}));
    // Removes the file Beacon(1) was written to, so the next write fails.
    std::filesystem::remove_all(sub);
    live.Push(source, Kiss({Beacon(2)}));
    // Decoding goes on regardless: Beacon(2) becomes a record though it could not be written.
    EXPECT_EQ(session.store.RecordCount(), 2);
    EXPECT_FALSE(capture.Error().empty());
    EXPECT_TRUE(capture.EverFailed());
    // The frames that failed are kept for a later write, not discarded.
    EXPECT_EQ(capture.UnwrittenFrames(), 2);  // time frame and beacon
    std::filesystem::create_directories(sub);
    // With the folder back, this Push writes the two kept frames and then Beacon(3)'s two, and the
    // error clears.
    live.Push(source, Kiss({Beacon(3)}));
    EXPECT_TRUE(capture.Error().empty()) << capture.Error();
    EXPECT_EQ(capture.UnwrittenFrames(), 0);
    EXPECT_EQ(session.store.RecordCount(), 3);
    // What was in the removed file went with it; everything after is there, in order.
    Session file;
    ReadKissFile(file, sub_path);
    ASSERT_EQ(file.store.RecordCount(), 2);
    // Beacon(2) comes before Beacon(3), so the kept frames were written first.
    EXPECT_EQ(MarkerOf(file.store[1]), 2);
    EXPECT_EQ(MarkerOf(file.store[2]), 3);
}

TEST_F(LiveReceptionTest, ReconnectContinuesTheCaptureFile) {
    {
        LiveCaptureWriter capture;
        ASSERT_TRUE(capture.Create(path)) << capture.Error();
        LiveReception live(session, &capture, Clock());
        const int source = live.AddSource();
        // Each run pushes one beacon and then ends the stream; the second run writes to the same
        // capture after the first disconnect.
        for (int run = 1; run <= 2; ++run) {
            live.Push(source, Kiss({Beacon(run)}));
            live.EndOfStream(source);
        }
    }
    ExpectSameRecords(session.store, ReadBack().store);
    EXPECT_EQ(session.store.RecordCount(), 2);
}

TEST_F(LiveReceptionTest, FramesAfterTheLastWantedBeaconOfTheSameReadAreIgnored) {
    {
        LiveCaptureWriter capture;
        ASSERT_TRUE(capture.Create(path)) << capture.Error();
        // {} passes a default LiveClock; this test checks counts only, not times.
        LiveReception live(session, &capture, {});
        live.SetBeaconLimit(2);
        // All three beacons arrive in one Push, and the limit still stops at the second.
        live.Push(live.AddSource(), Kiss({Beacon(1), Beacon(2), Beacon(3)}));
        EXPECT_EQ(live.Counts().received.beacons, 2);
    }
    EXPECT_EQ(session.store.RecordCount(), 2);
    // Two time frames and two beacons; Beacon(3) is neither captured nor stored.
    EXPECT_EQ(CapturedFrames().size(), 4u);
}

// Bytes before a connection's first FEND: the tail of a frame the connection joined mid-way.
struct LeadingCase {
    const char* name;
    bool reconnect;  // the tail comes after a reconnect rather than at the first connection
    // The largest piece ForEachRandomPiece may hand to Push.
    std::size_t max_piece;
};

class LeadingBytesTest : public LiveReceptionTest,
                         public testing::WithParamInterface<LeadingCase> {};

TEST_P(LeadingBytesTest, AreDiscardedAndCountedNotRecordedNorDecoded) {
    const LeadingCase& c = GetParam();
    const Bytes whole = Kiss({Beacon(7, 300)});
    // Dropping the first 20 encoded bytes of Beacon(7) leaves the tail a connection would see if
    // it joined mid-frame.
    const Bytes tail(whole.begin() + 20, whole.end());  // ends with the beacon's closing FEND
    Bytes stream = tail;
    const Bytes next = Kiss({Beacon(2)});
    stream.insert(stream.end(), next.begin(), next.end());
    {
        LiveCaptureWriter capture;
        ASSERT_TRUE(capture.Create(path)) << capture.Error();
        LiveReception live(session, &capture, Clock());
        const int source = live.AddSource();
        // In the reconnect cases Beacon(1) is taken whole and the stream then ends, so the tail
        // arrives at the start of the second connection.
        if (c.reconnect) {
            live.Push(source, Kiss({Beacon(1)}));
            live.EndOfStream(source);
        }
        ForEachRandomPiece(stream, 3, c.max_piece,
                           [&](std::span<const std::uint8_t> piece) { live.Push(source, piece); });
        // Every tail byte but the last is discarded, because its closing FEND serves as the
        // connection's first FEND. The count is the same whether the tail comes in one read or in
        // pieces of at most 7 bytes.
        EXPECT_EQ(live.Counts().leading_bytes_discarded,
                  static_cast<std::int64_t>(tail.size() - 1));
        // Beacon(7) is never received: only Beacon(2), plus Beacon(1) after a reconnect.
        EXPECT_EQ(live.Counts().received.frames, c.reconnect ? 2 : 1);
    }
    std::vector<double> markers;
    for (std::int64_t n = 1; n <= session.store.RecordCount(); ++n)
        markers.push_back(MarkerOf(session.store[n]));
    EXPECT_EQ(markers, (c.reconnect ? std::vector<double>{1, 2} : std::vector<double>{2}));
    // The capture holds none of the tail either.
    ExpectSameRecords(session.store, ReadBack().store);
}

INSTANTIATE_TEST_SUITE_P(Cases, LeadingBytesTest,
                         testing::Values(LeadingCase{"FirstConnectionOneRead", false, 100000},
                                         LeadingCase{"FirstConnectionSmallPieces", false, 7},
                                         LeadingCase{"ReconnectOneRead", true, 100000},
                                         LeadingCase{"ReconnectSmallPieces", true, 7}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LiveReceptionTest, TheSourcesTimeFrameDoesNotCarryOverAReconnect) {
    {
        LiveCaptureWriter capture;
        ASSERT_TRUE(capture.Create(path)) << capture.Error();
        LiveReception live(session, &capture, Clock());
        const int source = live.AddSource();
        // A time frame alone, with the disconnect coming before any data frame.
        live.Push(source, Kiss({TimeFrame("2021-06-06 06:06:06")}));
        live.EndOfStream(source);
        live.Push(source, Kiss({Beacon(1)}));
    }
    ASSERT_EQ(session.store.RecordCount(), 1);
    // After the reconnect, Beacon(1) gets the clock's first reading, not the 2021 time from the
    // earlier connection.
    EXPECT_EQ(session.store[1].CaptureTime.view(), "2024-05-01 12:34:56");
    ExpectSameRecords(session.store, ReadBack().store);
}

struct CapCase {
    std::size_t length;
    // Whether a Beacon(1) of this length is expected to be recorded and decoded.
    bool taken;
};

class LiveFrameCapTest : public LiveReceptionTest, public testing::WithParamInterface<CapCase> {};

TEST_P(LiveFrameCapTest, LongerFramesAreNeitherRecordedNorDecodedOnlyCounted) {
    const CapCase& c = GetParam();
    {
        LiveCaptureWriter capture;
        ASSERT_TRUE(capture.Create(path)) << capture.Error();
        LiveReception live(session, &capture, Clock());
        // Beacon(2) follows, so dropping Beacon(1) must leave the next frame intact.
        live.Push(live.AddSource(), Kiss({Beacon(1, c.length), Beacon(2)}));
        EXPECT_EQ(live.Counts().oversize_dropped, c.taken ? 0 : 1);
    }
    EXPECT_EQ(session.store.RecordCount(), c.taken ? 2 : 1);
    // A time frame and a beacon for each taken frame: four when both are taken, two when Beacon(1)
    // is dropped, since it gets no time frame either.
    EXPECT_EQ(CapturedFrames().size(), c.taken ? 4u : 2u);
}

// The cap itself and 4096 are expected to be taken, 4097 and a million dropped, so the cases pin
// the boundary between 4096 and 4097 bytes.
INSTANTIATE_TEST_SUITE_P(Lengths, LiveFrameCapTest,
                         testing::Values(CapCase{kLiveMaxFrameLength, true}, CapCase{4096, true},
                                         CapCase{4097, false}, CapCase{1'000'000, false}));

}  // namespace
}  // namespace okris
