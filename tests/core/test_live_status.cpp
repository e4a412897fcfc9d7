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

}  // namespace
}  // namespace okris
