// The capture a recording's frames go to: its name, its exclusive claim, and that reading it gives
// each frame after its reception time; and the repair check's beacons.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/recording_beacon_check.h"
#include "audio/recording_capture.h"
#include "core/capture_test_support.h"
#include "model/beacon_builder.h"
#include "model/session.h"
#include "model/utc_time_argument.h"
#include "readers/kiss_reader.h"

namespace okris::audio {
namespace {

using test_support::FilesIn;
using test_support::ReadFile;
using test_support::TempFolder;
using test_support::WriteFile;
using Bytes = std::vector<std::uint8_t>;

// Copies the characters of `text` as bytes, so a literal that starts with the 0x09 type byte can
// stand for an expected timestamp frame.
Bytes Bytes0f(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

// One case of the capture name: the recording's path, the number of the try, and the name
// expected.
struct NameCase {
    const char* recording;
    int number;
    const char* capture;
};

class CaptureNameTest : public testing::TestWithParam<NameCase> {};

TEST_P(CaptureNameTest, RecordingNameWithoutExtension) {
    EXPECT_EQ(RecordingCaptureName(GetParam().recording, GetParam().number), GetParam().capture);
}

// The cases show that any folder is dropped, only the last extension is replaced, number 1 adds
// nothing while 2 and 3 add "-2" and "-3" before ".kss", and a recording that already ends in
// ".kss" keeps its name.
INSTANTIATE_TEST_SUITE_P(Names, CaptureNameTest,
                         testing::Values(NameCase{"pass.wav", 1, "pass.kss"},
                                         NameCase{"pass.wav", 2, "pass-2.kss"},
                                         NameCase{"/a/b/satnogs_1_2019-06-01T12-34-56.ogg", 1,
                                                  "satnogs_1_2019-06-01T12-34-56.kss"},
                                         NameCase{"two.dots.flac", 3, "two.dots-3.kss"},
                                         NameCase{"no_extension", 1, "no_extension.kss"},
                                         NameCase{"pass 1.kss", 1, "pass 1.kss"}));

// The capture is named after the recording's file name alone, so "/elsewhere/pass.wav" lands as
// pass.kss in the folder given to Create.
TEST(RecordingCaptureTest, FramesFollowTheirReceptionTimesAndReadBack) {
    TempFolder folder;
    RecordingCapture capture;
    ASSERT_TRUE(capture.Create(folder.path().string(), "/elsewhere/pass.wav")) << capture.Error();
    EXPECT_EQ(capture.Path(), folder / "pass.kss");
    const Milliseconds start{*ParseUtcTimeArgument("2021-03-04T10:00:00")};
    // Bytes that need stuffing, and a beacon.
    const Bytes first = {0x82, 0xC0, 0xDB, 0x03, 0xF0};
    BeaconContent content;
    content.source_callsign = "QT7KVB";
    const Bytes beacon_kiss = BuildBeaconFrame(content);
    // BuildBeaconFrame puts a type byte first, while Append takes the frame as it came off the
    // air, so that byte is cut here.
    const Bytes beacon(beacon_kiss.begin() + 1, beacon_kiss.end());
    capture.Append(first, start + std::chrono::milliseconds(999));
    capture.Append(beacon, start + std::chrono::milliseconds(61000));
    ASSERT_TRUE(capture.Finish()) << capture.Error();
    // Only the two appended frames count, not the timestamp frames the capture writes before them.
    EXPECT_EQ(capture.FramesAppended(), 2);

    const std::string bytes = ReadFile(capture.Path());
    const auto frames = SplitKissFrames(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    // The capture puts a 0x00 type byte in front of each frame, which is why the read-back beacon
    // equals beacon_kiss with its type byte.
    Bytes first_data = {0x00};
    first_data.insert(first_data.end(), first.begin(), first.end());
    // Each frame is preceded by a type-9 frame holding its reception time to the second: start
    // plus 999 ms gives 10:00:00 (the milliseconds are dropped), and start plus 61000 ms gives
    // 10:01:01.
    const std::vector<Bytes> expected = {Bytes0f("\x09"
                                                 "2021-03-04 10:00:00"),
                                         first_data,
                                         Bytes0f("\x09"
                                                 "2021-03-04 10:01:01"),
                                         beacon_kiss};
    EXPECT_EQ(frames, expected);

    Session session;
    const ReadSummary read = ReadKissFile(session, capture.Path());
    EXPECT_TRUE(read.readable);
    // Four frames are read, two of them timestamps; only the beacon becomes a record, and it takes
    // the time of the timestamp frame just before it.
    EXPECT_EQ(read.frames, 4);
    EXPECT_EQ(read.timestamp_frames, 2);
    EXPECT_EQ(read.beacons, 1);
    ASSERT_EQ(session.store.RecordCount(), 1);
    EXPECT_EQ(std::string(session.store.CaptureTime(1)), "2021-03-04 10:01:01");
}

// A file already named pass.kss is never overwritten, and a capture that is still open holds its
// name against the next one: the third capture gets "-3" even though its recording has a different
// extension.
TEST(RecordingCaptureTest, NeverTakesAnExistingFile) {
    TempFolder folder;
    WriteFile(folder / "pass.kss", "someone else's");
    RecordingCapture second;
    ASSERT_TRUE(second.Create(folder.path().string(), "pass.flac"));
    RecordingCapture third;
    ASSERT_TRUE(third.Create(folder.path().string(), "pass.wav"));
    EXPECT_EQ(second.Path(), folder / "pass-2.kss");
    EXPECT_EQ(third.Path(), folder / "pass-3.kss");
    EXPECT_TRUE(second.Finish());
    EXPECT_TRUE(third.Finish());
    EXPECT_EQ(ReadFile(folder / "pass.kss"), "someone else's");
    // The three files are the original and the two new captures, so nothing else was left behind.
    EXPECT_EQ(FilesIn(folder.path()).size(), 3u);
}

// Create does not make a missing folder; its Error names the full path the capture would have had.
TEST(RecordingCaptureTest, AFolderThatIsNotThereIsAnError) {
    TempFolder folder;
    RecordingCapture capture;
    EXPECT_FALSE(capture.Create(folder / "missing", "pass.wav"));
    EXPECT_NE(capture.Error().find("cannot create the capture " + (folder / "missing/pass.kss")),
              std::string::npos)
        << capture.Error();
}

struct BeaconCase {
    const char* name;
    const char* callsign;
    std::size_t kiss_length;  // type byte included, as BeaconContent counts it
    bool known;
};

class KnownBeaconTest : public testing::TestWithParam<BeaconCase> {};

// The beacon is built at the given length and callsign, its type byte is cut, and IsKnownBeacon is
// asked about the AX.25 bytes that remain.
TEST_P(KnownBeaconTest, BeaconLengthAndOkrisCallsign) {
    BeaconContent content;
    content.source_callsign = GetParam().callsign;
    content.frame_length = GetParam().kiss_length;
    const Bytes kiss = BuildBeaconFrame(content);
    ASSERT_EQ(kiss.size(), GetParam().kiss_length);
    const Bytes ax25(kiss.begin() + 1, kiss.end());
    EXPECT_EQ(IsKnownBeacon(ax25), GetParam().known);
}

// Of the cases tried, 270 bytes with the type byte is the shortest length accepted (269 is refused
// and 300 passes), and only QT7KVA and QT7KVB are accepted as callsigns. The name field becomes
// the test's name.
INSTANTIATE_TEST_SUITE_P(Frames, KnownBeaconTest,
                         testing::Values(BeaconCase{"OkrisA", "QT7KVA", 270, true},
                                         BeaconCase{"OkrisB", "QT7KVB", 270, true},
                                         BeaconCase{"Longer", "QT7KVA", 300, true},
                                         BeaconCase{"OneShort", "QT7KVA", 269, false},
                                         BeaconCase{"OtherStation", "DL1ABC", 270, false},
                                         BeaconCase{"OneLetterOff", "QT7KVC", 270, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace okris::audio
