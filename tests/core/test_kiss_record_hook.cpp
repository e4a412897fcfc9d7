// Session::kiss_record_added: okris-cli forwards what this station received through it, so it must
// hear of every record a KISS data frame makes (capture or live), with the frame still in the
// workspace, and of nothing a SatNOGS import makes (other stations' receptions).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "live/live_reception.h"
#include "live_test_support.h"
#include "readers/kiss_reader.h"
#include "readers/satnogs_csv.h"

namespace okris {
namespace {

using namespace test_support;
using Bytes = std::vector<std::uint8_t>;

// A data frame as the hook saw it: the record it made and the workspace's frame.
struct Heard {
    std::int64_t record_number = 0;
    Bytes frame;

    bool operator==(const Heard&) const = default;
};

// `times` gets the workspace's reception time at each call.
void Listen(Session& session, std::vector<Heard>& heard, std::vector<std::string>& times) {
    session.kiss_record_added = [&session, &heard, &times](std::int64_t n) {
        const FrameWorkspace& ws = session.workspace;
        const auto length = static_cast<std::size_t>(ws.FrameLength);
        heard.push_back({n, Bytes(ws.FrameBuffer.begin(),
                                  ws.FrameBuffer.begin() + static_cast<std::ptrdiff_t>(length))});
        times.push_back(ws.CaptureTimeText);
    };
}

const Bytes kShortFrame = {0x00, 0x11, 0x22, 0x33};

// Beacons of both satellites and a foreign one between time frames, with a short frame that is no
// beacon; the first beacon comes before any time frame.
std::vector<Bytes> Frames() {
    return {Beacon(1, 270, "QT7KVA"),         TimeFrame("2024-05-01 10:00:00"),
            Beacon(2, 270, "QT7KVB"),         kShortFrame,
            Beacon(3, 280, "DL0XYZ"),         Beacon(4, 270, "QT7KVA"),
            TimeFrame("2024-05-01 10:01:07"), Beacon(5, 270, "QT7KVB")};
}

struct HookCase {
    const char* name;
    bool okris_only;
    std::vector<int> heard_frames;           // indices into Frames() that make a record
    std::vector<std::string> capture_times;  // read from a capture file
};

class KissRecordHookTest : public testing::TestWithParam<HookCase> {
  protected:
    std::vector<Heard> Expected() const {
        const std::vector<Bytes> frames = Frames();
        std::vector<Heard> expected;
        for (std::size_t k = 0; k < GetParam().heard_frames.size(); ++k)
            expected.push_back({static_cast<std::int64_t>(k + 1),
                                frames[static_cast<std::size_t>(GetParam().heard_frames[k])]});
        return expected;
    }
};

TEST_P(KissRecordHookTest, CaptureFileAnnouncesEachRecordOnceWithItsFrame) {
    Session session;
    session.okris_only = GetParam().okris_only;
    std::vector<Heard> heard;
    std::vector<std::string> times;
    Listen(session, heard, times);
    ReadSummary summary;
    ReadKissBytes(session, Kiss(Frames()), summary);
    EXPECT_EQ(heard, Expected());
    EXPECT_EQ(times, GetParam().capture_times);
    EXPECT_EQ(session.store.RecordCount(), static_cast<std::int64_t>(heard.size()));
}

TEST_P(KissRecordHookTest, LiveSourceAnnouncesEachRecordOnceWithItsFrame) {
    Session session;
    session.okris_only = GetParam().okris_only;
    std::vector<Heard> heard;
    std::vector<std::string> times;  // the reception's own: not what this suite is about
    Listen(session, heard, times);
    LiveReception live(session, nullptr, {});
    const int source = live.AddSource();
    const Bytes stream = Kiss(Frames());
    live.Push(source, Bytes{0xC0});  // a new connection starts mid-stream until its first FEND
    ForEachRandomPiece(stream, 7, 50,
                       [&](std::span<const std::uint8_t> piece) { live.Push(source, piece); });
    EXPECT_EQ(heard, Expected());
}

INSTANTIATE_TEST_SUITE_P(Records, KissRecordHookTest,
                         testing::Values(HookCase{"EveryCallsign",
                                                  false,
                                                  {0, 2, 4, 5, 7},
                                                  {"", "2024-05-01 10:00:00", "2024-05-01 10:00:00",
                                                   "2024-05-01 10:00:00", "2024-05-01 10:01:07"}},
                                         HookCase{"OkrisOnly",
                                                  true,
                                                  {0, 2, 5, 7},
                                                  {"", "2024-05-01 10:00:00", "2024-05-01 10:00:00",
                                                   "2024-05-01 10:01:07"}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(KissRecordHook, SatnogsImportNeverCallsIt) {
    std::string text;
    for (const Bytes& frame : Frames())
        if (frame[0] != kTimestampFrameType)
            text += SatnogsExportLine("2024-05-01 10:00:00", frame) + "\r\n";
    Session session;
    int calls = 0;
    session.kiss_record_added = [&calls](std::int64_t) { ++calls; };
    ReadSummary summary;
    ReadSatnogsText(session, text, summary);
    ASSERT_EQ(session.store.RecordCount(), 5);  // the import did make records
    EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace okris
