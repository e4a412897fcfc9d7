// Source strings of live reception: what starts a connection and what is refused with a reason.
#include <gtest/gtest.h>

#include "live/live_source.h"

namespace okris {
namespace {

struct GoodSourceCase {
    const char* text;
    LiveSource::Kind kind;
    const char* host_or_device;
    int port_or_baud;
    const char* shown;
};

class LiveSourceAcceptedTest : public testing::TestWithParam<GoodSourceCase> {};

TEST_P(LiveSourceAcceptedTest, GivesTheSource) {
    const GoodSourceCase& c = GetParam();
    const ParsedLiveSource parsed = ParseLiveSource(c.text);
    ASSERT_TRUE(parsed.source) << parsed.error;
    EXPECT_TRUE(parsed.error.empty());
    EXPECT_EQ(parsed.source->kind, c.kind);
    if (c.kind == LiveSource::Kind::Tcp) {
        EXPECT_EQ(parsed.source->host, c.host_or_device);
        EXPECT_EQ(parsed.source->port, c.port_or_baud);
    } else {
        EXPECT_EQ(parsed.source->device, c.host_or_device);
        EXPECT_EQ(parsed.source->baud, c.port_or_baud);
    }
    EXPECT_EQ(parsed.source->Text(), c.shown);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, LiveSourceAcceptedTest,
    testing::Values(GoodSourceCase{"127.0.0.1:8001", LiveSource::Kind::Tcp, "127.0.0.1", 8001,
                                   "127.0.0.1:8001"},
                    GoodSourceCase{"localhost:8100", LiveSource::Kind::Tcp, "localhost", 8100,
                                   "localhost:8100"},
                    GoodSourceCase{"[::1]:8001", LiveSource::Kind::Tcp, "::1", 8001, "[::1]:8001"},
                    GoodSourceCase{"[fe80::1%eth0]:1", LiveSource::Kind::Tcp, "fe80::1%eth0", 1,
                                   "[fe80::1%eth0]:1"},
                    GoodSourceCase{"gs.example.org:65535", LiveSource::Kind::Tcp, "gs.example.org",
                                   65535, "gs.example.org:65535"},
                    GoodSourceCase{"/dev/ttyUSB0", LiveSource::Kind::Serial, "/dev/ttyUSB0", 9600,
                                   "/dev/ttyUSB0@9600"},
                    GoodSourceCase{"/dev/ttyS1@19200", LiveSource::Kind::Serial, "/dev/ttyS1",
                                   19200, "/dev/ttyS1@19200"},
                    GoodSourceCase{"/dev/serial/by-id/usb-TNC@1200", LiveSource::Kind::Serial,
                                   "/dev/serial/by-id/usb-TNC", 1200,
                                   "/dev/serial/by-id/usb-TNC@1200"}));

class LiveSourceRefusedTest : public testing::TestWithParam<const char*> {};

TEST_P(LiveSourceRefusedTest, SaysWhyAndNamesTheForms) {
    const ParsedLiveSource parsed = ParseLiveSource(GetParam());
    EXPECT_FALSE(parsed.source);
    EXPECT_NE(parsed.error.find("is not a KISS source"), std::string::npos) << parsed.error;
    EXPECT_NE(parsed.error.find("HOST:PORT"), std::string::npos) << parsed.error;
}

INSTANTIATE_TEST_SUITE_P(Texts, LiveSourceRefusedTest,
                         testing::Values("", "localhost", "127.0.0.1:", ":8001", "host:0",
                                         "host:65536", "host:80a", "host:-1", "::1:8001",
                                         "[::1]8001", "[::1]:", "[::1", "[]:8001",
                                         "[127.0.0.1]:8001", "host :8001", "/dev/ttyS0@",
                                         "/dev/ttyS0@0", "/dev/ttyS0@fast", "/", "/dev/", "COM3",
                                         "tcp://127.0.0.1:8001"));

}  // namespace
}  // namespace okris
