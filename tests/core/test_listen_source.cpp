// AUDIO_SOURCE's forms: a sound card by its id or UDP on a numeric local address, written back
// as read; anything else refused with the reason.
#include <gtest/gtest.h>

#include <string>

#include "live/listen_source.h"
#include "settings/setting_table.h"

namespace okris {
namespace {

// One accepted AUDIO_SOURCE text and the fields parsing must give it; device_id is compared only
// for kDevice, and address and port only for kUdp, so each case leaves the fields of the other
// kind empty or zero.
struct GoodCase {
    const char* name;
    std::string text;
    ListenSource::Kind kind;
    std::string device_id;
    std::string address;
    int port;
};

class ListenSourceGoodTest : public testing::TestWithParam<GoodCase> {};

// The round trip: the text must parse with no error, give the expected fields, come back unchanged
// from Text(), and pass SettingProblem with an empty problem.
TEST_P(ListenSourceGoodTest, IsReadAndWrittenBackAsItWas) {
    const GoodCase& c = GetParam();
    const ParsedListenSource parsed = ParseListenSource(c.text);
    // ASSERT rather than EXPECT, so that nothing below dereferences an empty source; the refusal
    // text is printed to show why it was refused.
    ASSERT_TRUE(parsed.source) << parsed.error;
    EXPECT_EQ(parsed.error, "");
    EXPECT_EQ(parsed.source->kind, c.kind);
    if (c.kind == ListenSource::Kind::kDevice) {
        EXPECT_EQ(parsed.source->device_id, c.device_id);
    } else {
        EXPECT_EQ(parsed.source->address, c.address);
        EXPECT_EQ(parsed.source->port, c.port);
    }
    // Text() must rebuild the input exactly, so "udp:[::1]:65535" gets its brackets back even
    // though address holds only "::1".
    EXPECT_EQ(parsed.source->Text(), c.text);
    EXPECT_EQ(SettingProblem(SettingKey::AudioSource, c.text), "");
}

// In the device cases everything after "device:" is the id, with its inner colons, blanks, commas
// and non-ASCII letters. The UDP cases reach both ends of the port range, 1 and 65535, as well as
// a bracketed IPv6 address.
INSTANTIATE_TEST_SUITE_P(
    Cases, ListenSourceGoodTest,
    testing::Values(
        GoodCase{"PulseSource", "device:alsa_input.pci-0000_00_1f.3.analog-stereo",
                 ListenSource::Kind::kDevice, "alsa_input.pci-0000_00_1f.3.analog-stereo", "", 0},
        GoodCase{"MonitorSource", "device:null.monitor", ListenSource::Kind::kDevice,
                 "null.monitor", "", 0},
        GoodCase{"AlsaIdWithColonsAndBlanks", "device:hw:CARD=USB Audio,DEV=0",
                 ListenSource::Kind::kDevice, "hw:CARD=USB Audio,DEV=0", "", 0},
        GoodCase{"Utf8Id", "device:Mikrofon (Gerät)", ListenSource::Kind::kDevice,
                 "Mikrofon (Gerät)", "", 0},
        GoodCase{"Loopback", "udp:127.0.0.1:7355", ListenSource::Kind::kUdp, "", "127.0.0.1", 7355},
        GoodCase{"EveryInterface", "udp:0.0.0.0:1", ListenSource::Kind::kUdp, "", "0.0.0.0", 1},
        GoodCase{"Ipv6", "udp:[::1]:65535", ListenSource::Kind::kUdp, "", "::1", 65535}),
    [](const auto& info) { return std::string(info.param.name); });

// A refused text, with a fragment of the reason that must appear somewhere in the error.
struct BadCase {
    const char* name;
    std::string text;
    std::string why;  // part of the reason
};

class ListenSourceBadTest : public testing::TestWithParam<BadCase> {};

// Each refusal leaves source empty. Its error starts with the quoted input and "is not an audio
// source: ", contains the case's fragment and the list of accepted forms, and SettingProblem
// returns that very text.
TEST_P(ListenSourceBadTest, IsRefusedWithTheReason) {
    const BadCase& c = GetParam();
    const ParsedListenSource parsed = ParseListenSource(c.text);
    EXPECT_FALSE(parsed.source);
    EXPECT_TRUE(parsed.error.starts_with("\"" + c.text + "\" is not an audio source: "))
        << parsed.error;
    EXPECT_NE(parsed.error.find(c.why), std::string::npos) << parsed.error;
    EXPECT_NE(parsed.error.find("device:ID, udp:ADDRESS:PORT"), std::string::npos);
    EXPECT_EQ(SettingProblem(SettingKey::AudioSource, c.text), parsed.error);
}

// "UDP:" shows that the prefix is case-sensitive, and "-" shows that standard input is no source.
// "udp:::1:7355" shows that an IPv6 address is refused without brackets.
INSTANTIATE_TEST_SUITE_P(
    Cases, ListenSourceBadTest,
    testing::Values(BadCase{"NoPrefix", "127.0.0.1:7355", "neither device: nor udp:"},
                    BadCase{"UpperCasePrefix", "UDP:127.0.0.1:7355", "neither device: nor udp:"},
                    BadCase{"StandardInput", "-", "neither device: nor udp:"},
                    BadCase{"EmptyDevice", "device:", "no device id"},
                    BadCase{"ControlInId", "device:a\tb", "control characters"},
                    BadCase{"BlankAtIdEnd", "device:card ", "starts or ends with a blank"},
                    BadCase{"BlankAtIdStart", "device: card", "starts or ends with a blank"},
                    BadCase{"HostName", "udp:localhost:7355", "must be numeric"},
                    BadCase{"NoPort", "udp:127.0.0.1", "the port from 1 to 65535"},
                    BadCase{"PortZero", "udp:127.0.0.1:0", "the port from 1 to 65535"},
                    BadCase{"PortTooLarge", "udp:127.0.0.1:65536", "the port from 1 to 65535"},
                    BadCase{"Ipv6WithoutBrackets", "udp:::1:7355", "ADDRESS:PORT"},
                    BadCase{"SerialDevice", "udp:/dev/ttyUSB0", "ADDRESS:PORT"},
                    BadCase{"NothingAfterUdp", "udp:", "ADDRESS:PORT"}),
    [](const auto& info) { return std::string(info.param.name); });

// A default ListenSource writes the UDP loopback form, and an empty setting is accepted with no
// problem.
TEST(ListenSourceTest, TheDefaultIsGqrxsPortOnTheLoopback) {
    EXPECT_EQ(ListenSource{}.Text(), "udp:127.0.0.1:7355");
    EXPECT_EQ(SettingProblem(SettingKey::AudioSource, ""), "");
}

}  // namespace
}  // namespace okris
