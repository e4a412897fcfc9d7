// The connection indicator's word, light, line and tooltip, from plain status data.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "live/live_status.h"

namespace okris {
namespace {

LinkStatus Link(std::string source, LinkState state, int retry_in = 0, std::string reason = "") {
    return {std::move(source), state, retry_in, std::move(reason)};
}

struct TextCase {
    const char* name;
    std::vector<LinkStatus> links;
    std::string expected;
};

class LiveIndicatorTextTest : public testing::TestWithParam<TextCase> {};

TEST_P(LiveIndicatorTextTest, TheBestStateOfTheLinksWins) {
    LiveStatus status;
    status.links = GetParam().links;
    EXPECT_EQ(LiveIndicatorText(status), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LiveIndicatorTextTest,
    testing::Values(
        TextCase{"NoLink", {}, "off"}, TextCase{"Off", {Link("a:1", LinkState::Off)}, "off"},
        TextCase{"Connecting", {Link("a:1", LinkState::Connecting)}, "connecting"},
        TextCase{"Connected", {Link("a:1", LinkState::Connected)}, "connected"},
        TextCase{"Retrying", {Link("a:1", LinkState::Retrying, 5, "refused")}, "retrying in 5 s"},
        TextCase{"ConnectedBeatsRetrying",
                 {Link("a:1", LinkState::Retrying, 5), Link("b:2", LinkState::Connected)},
                 "connected"},
        TextCase{"ConnectedBeatsConnecting",
                 {Link("a:1", LinkState::Connected), Link("b:2", LinkState::Connecting)},
                 "connected"},
        TextCase{"ConnectingBeatsRetrying",
                 {Link("a:1", LinkState::Retrying, 2), Link("b:2", LinkState::Connecting)},
                 "connecting"},
        TextCase{"RetryingBeatsOff",
                 {Link("a:1", LinkState::Off), Link("b:2", LinkState::Retrying, 8)},
                 "retrying in 8 s"},
        TextCase{"SoonestRetryShown",
                 {Link("a:1", LinkState::Retrying, 7), Link("b:2", LinkState::Retrying, 3),
                  Link("c:3", LinkState::Retrying, 9)},
                 "retrying in 3 s"}),
    [](const auto& info) { return std::string(info.param.name); });

struct TooltipCase {
    const char* name;
    LiveStatus status;
    std::string expected;
};

LiveStatus Busy() {
    LiveStatus s;
    s.links = {Link("127.0.0.1:8001", LinkState::Connected),
               Link("/dev/ttyUSB0@9600", LinkState::Retrying, 4, "No such file or directory")};
    s.capture_path = "/home/u/Documents/OKRIS/okris-live-20240501-123456.kss";
    s.counts.received.frames = 241;
    s.counts.received.beacons = 120;
    s.counts.oversize_dropped = 2;
    s.counts.partial_dropped = 1;
    s.counts.leading_bytes_discarded = 57;
    s.frames_written = 200;
    s.unwritten_frames = 41;
    s.unwritten_dropped = 3;
    s.capture_error = "No space left on device";
    return s;
}

LiveStatus Quiet() {
    LiveStatus s;
    s.links = {Link("127.0.0.1:8001", LinkState::Connected)};
    s.capture_path = "okris-live-20240501-123456.kss";
    s.counts.received.frames = 1;
    s.counts.received.beacons = 1;
    s.frames_written = 2;
    return s;
}

class LiveIndicatorTooltipTest : public testing::TestWithParam<TooltipCase> {};

TEST_P(LiveIndicatorTooltipTest, SaysEverySourceTheCaptureAndTheCounts) {
    EXPECT_EQ(LiveIndicatorTooltip(GetParam().status), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LiveIndicatorTooltipTest,
    testing::Values(
        TooltipCase{"Busy", Busy(),
                    "127.0.0.1:8001: connected\n"
                    "/dev/ttyUSB0@9600: retrying in 4 s (No such file or directory)\n"
                    "capture: /home/u/Documents/OKRIS/okris-live-20240501-123456.kss\n"
                    "241 frames, 120 beacons received\n"
                    "200 frames written, 41 frames not written yet (kept in memory)\n"
                    "the capture is not being written: No space left on device\n"
                    "dropped: 2 frames too long, 1 frame cut off by a disconnect, 57 bytes before "
                    "the first frame of a connection, 3 frames lost: too many to keep unwritten"},
        TooltipCase{"Quiet", Quiet(),
                    "127.0.0.1:8001: connected\n"
                    "capture: okris-live-20240501-123456.kss\n"
                    "1 frame, 1 beacon received\n"
                    "2 frames written"},
        TooltipCase{"NothingYet", LiveStatus{},
                    "no source\ncapture: none\n0 frames, 0 beacons received\n0 frames written"}),
    [](const auto& info) { return std::string(info.param.name); });

struct LineCase {
    const char* name;
    LinkState state;
    std::int64_t beacons;
    std::int64_t oversize_dropped;
    std::int64_t oversize_since_beacon;
    std::int64_t unwritten;
    std::string capture_error;
    StatusLight light;
    std::string expected;
};

class LiveIndicatorLineTest : public testing::TestWithParam<LineCase> {};

// The light says whether beacons are being received and recorded; the line says in one unit per
// count what the light is about.
TEST_P(LiveIndicatorLineTest, TheLightAndTheLineTellWhatIsWrong) {
    const LineCase& c = GetParam();
    LiveStatus status;
    status.links = {Link("127.0.0.1:8001", c.state, c.state == LinkState::Retrying ? 5 : 0)};
    status.counts.received.beacons = c.beacons;
    status.counts.oversize_dropped = c.oversize_dropped;
    status.counts.oversize_since_beacon = c.oversize_since_beacon;
    status.unwritten_frames = c.unwritten;
    status.capture_error = c.capture_error;
    EXPECT_EQ(LiveIndicatorLight(status), c.light);
    EXPECT_EQ(LiveIndicatorLine(status), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LiveIndicatorLineTest,
    testing::Values(
        LineCase{"NothingYet", LinkState::Connected, 0, 0, 0, 0, "", StatusLight::Ok,
                 "connected, 0 beacons"},
        LineCase{"Receiving", LinkState::Connected, 12, 0, 0, 0, "", StatusLight::Ok,
                 "connected, 12 beacons"},
        LineCase{"Connecting", LinkState::Connecting, 0, 0, 0, 0, "", StatusLight::Waiting,
                 "connecting, 0 beacons"},
        LineCase{"Retrying", LinkState::Retrying, 4, 0, 0, 0, "", StatusLight::Waiting,
                 "retrying in 5 s, 4 beacons"},
        LineCase{"Off", LinkState::Off, 7, 0, 0, 0, "", StatusLight::Off, "off, 7 beacons"},
        LineCase{"JunkOnly", LinkState::Connected, 0, 31, 31, 0, "", StatusLight::Waiting,
                 "connected, 31 frames dropped"},
        LineCase{"OneJunkFrame", LinkState::Connected, 0, 1, 1, 0, "", StatusLight::Waiting,
                 "connected, 1 frame dropped"},
        LineCase{"JunkSinceTheLastBeacon", LinkState::Connected, 3, 5, 2, 0, "",
                 StatusLight::Waiting, "connected, 3 beacons, 5 frames dropped"},
        LineCase{"BeaconsSinceTheLastJunk", LinkState::Connected, 3, 5, 0, 0, "", StatusLight::Ok,
                 "connected, 3 beacons, 5 frames dropped"},
        LineCase{"Unwritten", LinkState::Connected, 28, 0, 0, 29, "No space left on device",
                 StatusLight::Trouble, "connected, 28 beacons, 29 frames unwritten"},
        LineCase{"OneUnwritten", LinkState::Connected, 1, 0, 0, 1, "File too large",
                 StatusLight::Trouble, "connected, 1 beacon, 1 frame unwritten"},
        LineCase{"UnwrittenBeatsJunk", LinkState::Connected, 0, 4, 4, 2, "File too large",
                 StatusLight::Trouble, "connected, 4 frames dropped, 2 frames unwritten"},
        LineCase{"SyncFailing", LinkState::Connected, 9, 0, 0, 0, "cannot sync: Input/output error",
                 StatusLight::Trouble, "connected, 9 beacons"}),
    [](const auto& info) { return std::string(info.param.name); });

AudioInputStatus Audio(std::string source, ListenState state, int quiet = 0, int retry_in = 0) {
    AudioInputStatus a;
    a.source = std::move(source);
    a.view.state = state;
    a.view.quiet_seconds = quiet;
    a.view.retry_in_seconds = retry_in;
    if (state == ListenState::DeviceLost) a.view.reason = "the device was removed";
    return a;
}

struct AudioLineCase {
    const char* name;
    std::vector<AudioInputStatus> inputs;
    std::int64_t frames;
    std::int64_t beacons;
    std::int64_t unwritten;
    StatusLight light;
    std::string expected;
};

class ListenIndicatorLineTest : public testing::TestWithParam<AudioLineCase> {};

// Listening tells its state, the frames decoded (of any station: decoding works) and the beacons.
TEST_P(ListenIndicatorLineTest, TheLightAndTheLineOfListening) {
    const AudioLineCase& c = GetParam();
    LiveStatus status;
    status.audio_inputs = c.inputs;
    status.counts.received.frames = c.frames;
    status.counts.received.beacons = c.beacons;
    status.unwritten_frames = c.unwritten;
    EXPECT_EQ(LiveIndicatorLight(status), c.light);
    EXPECT_EQ(LiveIndicatorLine(status), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ListenIndicatorLineTest,
    testing::Values(AudioLineCase{"Listening",
                                  {Audio("udp:127.0.0.1:7355", ListenState::Listening)},
                                  0,
                                  0,
                                  0,
                                  StatusLight::Ok,
                                  "listening, 0 frames, 0 beacons"},
                    AudioLineCase{"Decoding",
                                  {Audio("Monitor", ListenState::Listening)},
                                  5,
                                  3,
                                  0,
                                  StatusLight::Ok,
                                  "listening, 5 frames, 3 beacons"},
                    AudioLineCase{"OneEach",
                                  {Audio("Monitor", ListenState::Listening)},
                                  1,
                                  1,
                                  0,
                                  StatusLight::Ok,
                                  "listening, 1 frame, 1 beacon"},
                    AudioLineCase{"Quiet",
                                  {Audio("udp:127.0.0.1:7355", ListenState::Quiet, 12)},
                                  2,
                                  2,
                                  0,
                                  StatusLight::Waiting,
                                  "no audio for 12 s, 2 frames, 2 beacons"},
                    AudioLineCase{"DeviceLost",
                                  {Audio("USB Audio", ListenState::DeviceLost, 0, 2)},
                                  0,
                                  0,
                                  0,
                                  StatusLight::Waiting,
                                  "device lost, 0 frames, 0 beacons"},
                    AudioLineCase{"UnwrittenWhileListening",
                                  {Audio("Monitor", ListenState::Listening)},
                                  4,
                                  4,
                                  4,
                                  StatusLight::Trouble,
                                  "listening, 4 frames, 4 beacons, 4 frames unwritten"},
                    AudioLineCase{"ListeningBeatsLost",
                                  {Audio("a", ListenState::DeviceLost, 0, 1),
                                   Audio("b", ListenState::Listening)},
                                  0,
                                  0,
                                  0,
                                  StatusLight::Ok,
                                  "listening, 0 frames, 0 beacons"},
                    AudioLineCase{
                        "ShortestQuietShown",
                        {Audio("a", ListenState::Quiet, 9), Audio("b", ListenState::Quiet, 4),
                         Audio("c", ListenState::DeviceLost, 0, 1)},
                        0,
                        0,
                        0,
                        StatusLight::Waiting,
                        "no audio for 4 s, 0 frames, 0 beacons"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ListenIndicatorTooltipTest, SaysTheSourceRateLevelAudioAndTheCounts) {
    LiveStatus status;
    AudioInputStatus card = Audio("Monitor of Null Output", ListenState::Listening);
    card.sample_rate = 48000;
    card.samples = 48000 * 65 + 100;
    card.level = "-23 dBFS (good)";
    card.recording_path = "/caps/okris-live-20240501-123456.flac";
    status.audio_inputs = {card};
    status.capture_path = "/caps/okris-live-20240501-123456.kss";
    status.counts.received.frames = 7;
    status.counts.received.beacons = 6;
    status.frames_written = 7;
    EXPECT_EQ(LiveIndicatorTooltip(status),
              "Monitor of Null Output: listening, 48000 Hz, level -23 dBFS (good), 65 s of audio\n"
              "audio kept in /caps/okris-live-20240501-123456.flac\n"
              "capture: /caps/okris-live-20240501-123456.kss\n"
              "7 frames, 6 beacons received\n"
              "7 frames written");
}

TEST(ListenIndicatorTooltipTest, ALostDeviceSaysWhyAndWhenItIsLookedForAgain) {
    LiveStatus status;
    AudioInputStatus card = Audio("USB Audio", ListenState::DeviceLost, 0, 2);
    card.recording_path = "/caps/x.flac";
    card.recording_error = "cannot create /caps/x.flac: File exists";
    status.audio_inputs = {card};
    EXPECT_EQ(LiveIndicatorTooltip(status),
              "USB Audio: device lost (the device was removed), looked for again in 2 s\n"
              "the audio is not kept in full: cannot create /caps/x.flac: File exists\n"
              "capture: none\n"
              "0 frames, 0 beacons received\n"
              "0 frames written");
}

}  // namespace
}  // namespace okris
