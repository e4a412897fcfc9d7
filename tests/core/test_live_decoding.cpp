// Live frames decoded at once or, while a file merge holds the decoding, after it: in arrival
// order, each source's reception time set again before its next data frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "live/capture_writer.h"
#include "live/live_decoding.h"
#include "live/live_reception.h"
#include "live_test_support.h"
#include "model/file_bytes.h"
#include "readers/kiss_framing.h"
#include "readers/kiss_reader.h"

namespace okris {
namespace {

using namespace test_support;
using Bytes = std::vector<std::uint8_t>;

// A capture at `path` in a folder of its own, and the session live frames are decoded into.
class LiveDecodingTest : public testing::Test {
  protected:
    // Splits the capture file as it lies on disk into its KISS frames, so a test sees what was
    // recorded whether or not it was decoded.
    std::vector<Bytes> CapturedFrames() const { return SplitKissFrames(ReadWholeFile(path).bytes); }

    TempFolder folder;
    // Built from folder, as decoding below is built from session, so these members must keep their
    // declared order: each is constructed after the member it uses.
    const std::string path = folder / "t.kss";
    Session session;
    // Handed to each LiveReception below, so that while it is held, data frames wait in it instead
    // of becoming records.
    LiveDecoding decoding{session};
};

// A file read into the session while decoding is held: its records carry its own times, the live
// records the live stream's, as if the two had never met.
class HeldDecodingTest : public LiveDecodingTest, public testing::WithParamInterface<bool> {};

// Traced for both parameters: the live time frame of 2021 arrives before the hold, and Beacon(1)
// either queues during the hold or arrives after the release. Either way the file's two records
// are stored first, Beacon(1) carries 2021 and not the file's 2019, and Beacon(2) gets a time from
// the clock.
TEST_P(HeldDecodingTest, AFileReadMeanwhileDoesNotChangeTheLiveReceptionTime) {
    const bool beacon_while_held = GetParam();
    const std::string file_path = folder / "file.kss";
    // The file's own time frame carries another date, so any leak of the file's time into a live
    // record would show in the expected times.
    WriteFile(file_path, Kiss({TimeFrame("2019-03-03 03:03:03"), Beacon(100), Beacon(101)}));
    {
        LiveCaptureWriter capture;
        ASSERT_TRUE(capture.Create(path)) << capture.Error();
        LiveReception live(session, &capture, SteppingLiveClock(), &decoding);
        const int source = live.AddSource();
        // The source's own time frame, pushed before the hold; Beacon(1) must carry this time in
        // both cases.
        live.Push(source, Kiss({TimeFrame("2021-06-06 06:06:06")}));
        decoding.Hold();
        if (beacon_while_held) {
            live.Push(source, Kiss({Beacon(1)}));
            // The two frames are the source's time frame and Beacon(1): capturing does not wait
            // for the release, only decoding does.
            EXPECT_EQ(CapturedFrames().size(), 2u);  // recorded at once
            EXPECT_EQ(session.store.RecordCount(), 0);
            EXPECT_EQ(decoding.QueuedFrames(), 1);
        }
        // Reading the file while decoding is held stands for the merge; its records take numbers 1
        // and 2, ahead of any queued live frame.
        ReadKissFile(session, file_path);
        // What the file read left in the workspace, compared after a release that has nothing to
        // decode.
        const auto file_frame = session.workspace.FrameHexBytes;
        // Hands any queued frame to its decoder, in arrival order, and empties the queue.
        decoding.Release();
        EXPECT_EQ(decoding.QueuedFrames(), 0);
        // Nothing to decode: the session still shows the file's last frame.
        if (!beacon_while_held) {
            EXPECT_EQ(session.workspace.FrameHexBytes, file_frame);
        }
        // Without a beacon during the hold, Beacon(1) arrives only now, after the file, and still
        // takes the 2021 time.
        if (!beacon_while_held) live.Push(source, Kiss({Beacon(1)}));
        // Beacon(1) used up the source's time frame, so the reception adds one from the stepping
        // clock, whose first reading is 12:34:56.
        live.Push(source, Kiss({Beacon(2)}));
    }
    struct Expected {
        double marker;
        std::string time;
    };
    // These are in store order, not arrival order: the file's records come first in both cases
    // because Beacon(1) cannot become a record before the release.
    const std::vector<Expected> expected{{100, "2019-03-03 03:03:03"},
                                         {101, "2019-03-03 03:03:03"},
                                         {1, "2021-06-06 06:06:06"},
                                         {2, "2024-05-01 12:34:56"}};
    ASSERT_EQ(session.store.RecordCount(), 4);
    for (std::size_t k = 0; k < expected.size(); ++k) {
        SCOPED_TRACE("record " + std::to_string(k + 1));
        // Records are numbered from 1, so vector index k maps to record k + 1.
        const TelemetryRecord& r = session.store[static_cast<std::int64_t>(k + 1)];
        EXPECT_EQ(MarkerOf(r), expected[k].marker);
        EXPECT_EQ(r.CaptureTime.view(), expected[k].time);
    }
    // Only live frames are captured, never the file's. The clock time frame sits before Beacon(2)
    // because Beacon(1) used the source's own time frame.
    EXPECT_EQ(CapturedFrames(), (std::vector<Bytes>{TimeFrame("2021-06-06 06:06:06"), Beacon(1),
                                                    TimeFrame("2024-05-01 12:34:56"), Beacon(2)}));
}

// testing::Bool runs the test once with false and once with true.
INSTANTIATE_TEST_SUITE_P(BeaconWhileHeld, HeldDecodingTest, testing::Bool());

// The limit is applied on arrival, not on decoding: with decoding held, the third beacon is
// refused at once. Only two are queued, decoded on release and counted as received.
TEST_F(LiveDecodingTest, BeaconLimitCountsBeaconsRecordedWhileDecodingIsHeld) {
    {
        LiveCaptureWriter capture;
        ASSERT_TRUE(capture.Create(path)) << capture.Error();
        LiveReception live(session, &capture, SteppingLiveClock(), &decoding);
        live.SetBeaconLimit(2);
        decoding.Hold();
        live.Push(live.AddSource(), Kiss({Beacon(1), Beacon(2), Beacon(3)}));
        EXPECT_EQ(live.BeaconsTaken(), 2);
        decoding.Release();
        EXPECT_EQ(live.Counts().received.beacons, 2);
    }
    EXPECT_EQ(session.store.RecordCount(), 2);
    // A clock time frame and a beacon for each of the two taken beacons; Beacon(3) is not captured
    // either.
    EXPECT_EQ(CapturedFrames().size(), 4u);
}

// What two sources' decoders were handed, in order: "<source>:<first byte>" ("+" for a time frame
// the reception added).
struct Handed {
    // One entry per decoder call across both sources, so the vector's order is the order in which
    // frames were handed.
    std::vector<std::string> calls;
    // The returned decoder captures this, so the Handed object must outlive every Take and Release
    // that can call it.
    LiveDecoding::Decoder For(int source) {
        return [this, source](std::span<const std::uint8_t> frame, bool added) {
            // Reads frame[0], so every frame passed in these tests must have at least one byte.
            calls.push_back(std::to_string(source) + ":" + std::to_string(frame[0]) +
                            (added ? "+" : ""));
        };
    }
};

// One step: a frame taken from a source (0 or 1) with its first byte, or a hold, a release, or
// source 1 removed.
struct Step {
    // Hold, Release and RemoveSecond ignore source and first, which keep their defaults.
    enum Kind { Take, TakeAdded, Hold, Release, RemoveSecond } kind;
    int source = 0;
    std::uint8_t first = 0;
};

struct OrderCase {
    const char* name;
    std::vector<Step> steps;
    // The expected calls are in Handed's "<source>:<first byte>" form. queued_at_end is the
    // QueuedFrames count once all steps have run.
    std::vector<std::string> handed;
    std::int64_t queued_at_end;
};

class DecodingOrderTest : public testing::TestWithParam<OrderCase> {};

TEST_P(DecodingOrderTest, FramesReachTheirDecodersInArrivalOrder) {
    Session session;
    LiveDecoding decoding(session);
    Handed handed;
    // Receiver ids are kept by position 0 or 1, so the steps name sources by index and not by
    // whatever id AddReceiver returns.
    const std::vector<int> ids = {decoding.AddReceiver(handed.For(0)),
                                  decoding.AddReceiver(handed.For(1))};
    for (const Step& s : GetParam().steps) {
        // The first byte marks the frame in Handed's calls; the second byte is filler.
        const Bytes frame{s.first, 0x01};
        switch (s.kind) {
            case Step::Take:
            case Step::TakeAdded:
                decoding.Take(ids[static_cast<std::size_t>(s.source)], frame,
                              s.kind == Step::TakeAdded);
                break;
            case Step::Hold:
                decoding.Hold();
                break;
            case Step::Release:
                decoding.Release();
                break;
            case Step::RemoveSecond:
                decoding.RemoveReceiver(ids[1]);
                break;
        }
    }
    EXPECT_EQ(handed.calls, GetParam().handed);
    EXPECT_EQ(decoding.QueuedFrames(), GetParam().queued_at_end);
    // In these cases frames stay queued only when a hold was never released, so Held must be true
    // exactly then.
    EXPECT_EQ(decoding.Held(), GetParam().queued_at_end > 0);
}

// In the release case the queue holds 0:9+, 0:5, 1:6 and 0:7 and hands them out in that
// interleaved order; 1:8 then goes straight through. In the removal case 1:6 is discarded with its
// receiver, so only 0:5 is handed and nothing stays queued. The last lambda names each instance
// after its case.
INSTANTIATE_TEST_SUITE_P(
    Cases, DecodingOrderTest,
    testing::Values(OrderCase{"NotHeldDecodesAtOnce",
                              {{Step::Take, 0, 5}, {Step::TakeAdded, 1, 9}, {Step::Take, 1, 6}},
                              {"0:5", "1:9+", "1:6"},
                              0},
                    OrderCase{
                        "HeldFramesWaitForTheRelease",
                        {{Step::Take, 0, 5}, {Step::Hold}, {Step::Take, 1, 6}, {Step::Take, 0, 7}},
                        {"0:5"},
                        2},
                    OrderCase{"ReleaseDecodesInArrivalOrderAcrossSources",
                              {{Step::Hold},
                               {Step::TakeAdded, 0, 9},
                               {Step::Take, 0, 5},
                               {Step::Take, 1, 6},
                               {Step::Take, 0, 7},
                               {Step::Release},
                               {Step::Take, 1, 8}},
                              {"0:9+", "0:5", "1:6", "0:7", "1:8"},
                              0},
                    OrderCase{"ARemovedSourceLeavesItsQueuedFramesUndecoded",
                              {{Step::Hold},
                               {Step::Take, 1, 6},
                               {Step::Take, 0, 5},
                               {Step::RemoveSecond},
                               {Step::Release}},
                              {"0:5"},
                              0}),
    [](const testing::TestParamInfo<OrderCase>& info) { return info.param.name; });

// A decoder that starts another hold (a handler that starts a load) leaves the rest queued.
TEST(LiveDecodingHoldAgain, ADecoderHoldingAgainLeavesTheRestForTheNextRelease) {
    Session session;
    LiveDecoding decoding(session);
    std::vector<std::uint8_t> handed;
    // The decoder captures decoding by reference and calls Hold on it from inside Release.
    const int id = decoding.AddReceiver([&](std::span<const std::uint8_t> frame, bool) {
        handed.push_back(frame[0]);
        if (frame[0] == 2) decoding.Hold();
    });
    decoding.Hold();
    // Four one-byte frames, all queued because decoding is held.
    for (std::uint8_t first : {1, 2, 3, 4}) decoding.Take(id, Bytes{first}, false);
    // Frame 2's decoder holds again, so the release stops after it and frames 3 and 4 stay queued.
    decoding.Release();
    EXPECT_EQ(handed, (std::vector<std::uint8_t>{1, 2}));
    EXPECT_EQ(decoding.QueuedFrames(), 2);
    // With no hold inside this second release, it drains the rest in order and empties the queue.
    decoding.Release();
    EXPECT_EQ(handed, (std::vector<std::uint8_t>{1, 2, 3, 4}));
    EXPECT_EQ(decoding.QueuedFrames(), 0);
}

}  // namespace
}  // namespace okris
