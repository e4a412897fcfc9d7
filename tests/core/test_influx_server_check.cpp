// What InfluxDB's /ping says about the server, which INFLUX_URL forms each version keeps the
// station's history with, and the pump asking before its first write.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "core/capture_test_support.h"
#include "core/forward_test_support.h"
#include "forward/forward_pump.h"
#include "forward/influx_server_check.h"

namespace okris {
namespace {

using namespace std::chrono_literals;
using test_support::Received;
using test_support::TempFolder;
using TimePoint = std::chrono::system_clock::time_point;
using Outcome = InfluxPingVerdict::Outcome;

std::string_view Name(Outcome outcome) {
    switch (outcome) {
        case Outcome::Writable:
            return "Writable";
        case Outcome::SettingsError:
            return "SettingsError";
        case Outcome::AskAgain:
            return "AskAgain";
    }
    return "?";
}

HttpReply Pinged(int status, std::string version = {}) {
    HttpReply reply;
    reply.status = status;
    if (!version.empty()) reply.headers = {{"X-Influxdb-Version", std::move(version)}};
    return reply;
}

StationSettings InfluxAt(std::string url, std::string token = {}) {
    StationSettings station;
    station.callsign = "DL1ABC";
    station.influx_url = std::move(url);
    station.influx_token = std::move(token);
    return station;
}

struct GenerationCase {
    const char* version;
    InfluxGeneration generation;
};

class InfluxGenerationTest : public testing::TestWithParam<GenerationCase> {};

TEST_P(InfluxGenerationTest, ReadsTheMajorVersion) {
    EXPECT_EQ(InfluxGenerationOf(GetParam().version), GetParam().generation) << GetParam().version;
}

INSTANTIATE_TEST_SUITE_P(Versions, InfluxGenerationTest,
                         testing::Values(GenerationCase{"1.6.7~rc0", InfluxGeneration::V1},
                                         GenerationCase{"1.8.10", InfluxGeneration::V1},
                                         GenerationCase{"v2.7.4", InfluxGeneration::V2},
                                         GenerationCase{"2.0.0-beta.16", InfluxGeneration::V2},
                                         GenerationCase{"3.0.1", InfluxGeneration::V3},
                                         GenerationCase{"v3.2.0-nightly", InfluxGeneration::V3},
                                         GenerationCase{"12.0", InfluxGeneration::Unknown},
                                         GenerationCase{"OSS", InfluxGeneration::Unknown},
                                         GenerationCase{"", InfluxGeneration::Unknown}));

struct PingUrlCase {
    const char* name;
    std::string influx_url;
    std::string ping_url;
};

class InfluxPingRequestTest : public testing::TestWithParam<PingUrlCase> {};

TEST_P(InfluxPingRequestTest, AsksTheServerThatIsWrittenTo) {
    const HttpRequest request = InfluxPingRequest(InfluxAt(GetParam().influx_url, "t0ken"));
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.url, GetParam().ping_url);
    EXPECT_EQ(request.body, "");
    ASSERT_EQ(request.headers.size(), 1u);
    EXPECT_EQ(request.headers[0].first, "Authorization");
    EXPECT_EQ(request.headers[0].second, "Token t0ken");
}

INSTANTIATE_TEST_SUITE_P(
    Urls, InfluxPingRequestTest,
    testing::Values(
        PingUrlCase{"V1Write", "http://127.0.0.1:8086/write?db=okris&u=a&p=b",
                    "http://127.0.0.1:8086/ping"},
        PingUrlCase{"V2Write", "https://influx.example.org/api/v2/write?org=o&bucket=b",
                    "https://influx.example.org/ping"},
        PingUrlCase{"V3Write", "http://h:8181/api/v3/write_lp?db=okris", "http://h:8181/ping"},
        PingUrlCase{"BehindAProxyPrefix", "https://example.org/influx/write?db=okris#x",
                    "https://example.org/influx/ping"},
        PingUrlCase{"NoPath", "http://h:8086?db=okris", "http://h:8086/ping"},
        PingUrlCase{"UnknownPath", "http://h:8086/other/thing?db=okris", "http://h:8086/ping"}),
    [](const auto& info) { return std::string(info.param.name); });

struct PingCase {
    const char* name;
    HttpReply reply;
    std::string influx_url;
    std::string token;
    Outcome outcome;
    std::vector<std::string> reason_holds = {};
};

class JudgeInfluxPingTest : public testing::TestWithParam<PingCase> {};

TEST_P(JudgeInfluxPingTest, Judged) {
    const PingCase& c = GetParam();
    const InfluxPingVerdict verdict = JudgeInfluxPing(c.reply, InfluxAt(c.influx_url, c.token));
    EXPECT_EQ(Name(verdict.outcome), Name(c.outcome)) << verdict.reason;
    for (const std::string& piece : c.reason_holds)
        EXPECT_NE(verdict.reason.find(piece), std::string::npos)
            << "\"" << piece << "\" not in: " << verdict.reason;
    EXPECT_EQ(verdict.reason.find("s3cret"), std::string::npos) << verdict.reason;
    EXPECT_EQ(verdict.outcome == Outcome::Writable, verdict.reason.empty()) << verdict.reason;
    // A settings error names the key to change in its reason.
    EXPECT_EQ(verdict.setting.has_value(), c.outcome == Outcome::SettingsError);
    if (verdict.setting) {
        EXPECT_NE(verdict.reason.find(SettingName(*verdict.setting)), std::string::npos)
            << verdict.reason;
    }
}

const std::string kV1Url = "http://127.0.0.1:8086/write?db=okris";
const std::string kV2Url = "http://127.0.0.1:8086/api/v2/write?org=station&bucket=okris";

INSTANTIATE_TEST_SUITE_P(
    Replies, JudgeInfluxPingTest,
    testing::Values(
        PingCase{"V1", Pinged(204, "1.6.7~rc0"), kV1Url, "", Outcome::Writable},
        PingCase{"V1WithTheV2Endpoint", Pinged(204, "1.8.10"), kV2Url, "t", Outcome::Writable},
        PingCase{"NoVersionSaid", Pinged(204), kV1Url, "", Outcome::Writable},
        PingCase{"NoPingThere", Pinged(404), kV1Url, "", Outcome::Writable},
        PingCase{"PingWantsALogin", Pinged(401), kV1Url, "", Outcome::Writable},
        // 2.x would create okris/autogen with three days' retention for /write?db=okris.
        PingCase{"V2WithV1Write",
                 Pinged(204, "v2.7.4"),
                 "http://okris:s3cret@127.0.0.1:8086/write?db=okris&p=s3cret",
                 "t",
                 Outcome::SettingsError,
                 {"InfluxDB v2.7.4", "okris/autogen", "3 days",
                  "INFLUX_URL = http://127.0.0.1:8086/api/v2/write?org=ORG&bucket=BUCKET",
                  "INFLUX_TOKEN"}},
        PingCase{
            "V2BehindAPrefix",
            Pinged(204, "2.7.1"),
            "https://example.org/influx/write?db=station",
            "t",
            Outcome::SettingsError,
            {"station/autogen", "https://example.org/influx/api/v2/write?org=ORG&bucket=BUCKET"}},
        PingCase{"V2WithV2Write", Pinged(204, "v2.7.4"), kV2Url, "t", Outcome::Writable},
        PingCase{"V2WithOrgId", Pinged(204, "v2.7.4"),
                 "http://h:8086/api/v2/write?orgID=0123456789abcdef&bucket=okris", "t",
                 Outcome::Writable},
        PingCase{"V2WithoutOrganization",
                 Pinged(204, "v2.7.4"),
                 "http://h:8086/api/v2/write?bucket=okris",
                 "t",
                 Outcome::SettingsError,
                 {"org=ORG", "INFLUX_URL"}},
        PingCase{"V2WithoutBucket",
                 Pinged(204, "v2.7.4"),
                 "http://h:8086/api/v2/write?org=station&bucket=",
                 "t",
                 Outcome::SettingsError,
                 {"bucket=BUCKET", "INFLUX_URL"}},
        PingCase{"V2WithoutToken",
                 Pinged(204, "v2.7.4"),
                 kV2Url,
                 "",
                 Outcome::SettingsError,
                 {"INFLUX_TOKEN"}},
        PingCase{"V3WithV1Write", Pinged(204, "3.0.1"), kV1Url, "t", Outcome::Writable},
        PingCase{"V3WithV2Write", Pinged(200, "3.0.1"), "http://h:8181/api/v2/write?bucket=okris",
                 "t", Outcome::Writable},
        PingCase{"V3WithoutDatabase",
                 Pinged(204, "3.0.1"),
                 "http://h:8181/write",
                 "t",
                 Outcome::SettingsError,
                 {"/write?db=DATABASE", "INFLUX_URL = http://h:8181/write?db=okris"}},
        PingCase{"V3WithItsOwnEndpoint",
                 Pinged(204, "3.0.1"),
                 "http://h:8181/api/v3/write_lp?db=okris",
                 "t",
                 Outcome::SettingsError,
                 {"/api/v2/write?bucket=DATABASE", "INFLUX_URL"}},
        PingCase{"NoAnswer", Pinged(0), kV1Url, "", Outcome::AskAgain, {"/ping", "no answer"}},
        PingCase{"ServerError", Pinged(503), kV1Url, "", Outcome::AskAgain, {"HTTP 503"}},
        PingCase{"Throttled", Pinged(429), kV1Url, "", Outcome::AskAgain, {"HTTP 429"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The pump with InfluxDB on: an outbox in a temporary folder, a clock the test moves.
class InfluxCheckPumpTest : public testing::Test {
  protected:
    void SetUp() override {
        std::string error;
        outbox = Outbox::Open(folder.path() / "outbox.sqlite", error, [this] { return now; });
        ASSERT_TRUE(outbox) << error;
        pump = std::make_unique<ForwardPump>(
            *outbox, InfluxAt(kV1Url), [this] { return now; }, 7);
        std::string queue_error;
        ASSERT_EQ(pump->Queue(Received(1), queue_error).size(), 1u) << queue_error;
    }

    std::vector<ForwardPump::Pending> Start() { return pump->Start(); }
    static bool IsPing(const ForwardPump::Pending& pending) {
        return pending.request.method == "GET" && pending.request.url.ends_with("/ping");
    }
    std::string SettingsError() { return pump->Status().destinations.at(0).settings_error; }

    TempFolder folder;
    TimePoint now = TimePoint(1'780'000'000s);
    std::unique_ptr<Outbox> outbox;
    std::unique_ptr<ForwardPump> pump;
};

TEST_F(InfluxCheckPumpTest, AsksOnceBeforeTheFirstWrite) {
    std::vector<ForwardPump::Pending> out = Start();
    ASSERT_EQ(out.size(), 1u);
    ASSERT_TRUE(IsPing(out[0])) << out[0].request.url;
    EXPECT_EQ(out[0].request.url, "http://127.0.0.1:8086/ping");
    EXPECT_TRUE(Start().empty()) << "a write went before the answer";
    EXPECT_EQ(pump->NextWake(), std::nullopt) << "the answer brings the next look";
    EXPECT_EQ(pump->InFlight(), 1) << "a program waiting for its requests would not wait for it";
    pump->Finish(out[0].token, Pinged(204, "1.8.10"));
    out = Start();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_FALSE(IsPing(out[0]));
    pump->Finish(out[0].token, Pinged(204));
    EXPECT_EQ(outbox->Counts(Destination::Influx).sent, 1);
    // Settings that leave the server and token as they were do not ask again.
    pump->SetStation(InfluxAt(kV1Url));
    std::string error;
    ASSERT_EQ(pump->Queue(Received(2), error).size(), 1u) << error;
    out = Start();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_FALSE(IsPing(out[0]));
}

TEST_F(InfluxCheckPumpTest, UnsuitedAddressPausesUntilNewSettings) {
    std::vector<ForwardPump::Pending> out = Start();
    ASSERT_EQ(out.size(), 1u);
    pump->Finish(out[0].token, Pinged(204, "v2.7.4"));
    EXPECT_NE(SettingsError().find("/api/v2/write?org=ORG&bucket=BUCKET"), std::string::npos)
        << SettingsError();
    EXPECT_TRUE(Start().empty());
    EXPECT_EQ(pump->NextWake(), std::nullopt);
    EXPECT_EQ(outbox->Counts(Destination::Influx).waiting, 1);

    pump->SetStation(InfluxAt(kV2Url, "t0ken"));
    EXPECT_EQ(SettingsError(), "");
    out = Start();
    ASSERT_EQ(out.size(), 1u);
    ASSERT_TRUE(IsPing(out[0])) << "new settings were not checked";
    pump->Finish(out[0].token, Pinged(204, "v2.7.4"));
    out = Start();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].request.url.rfind(kV2Url, 0), 0u) << out[0].request.url;
}

TEST_F(InfluxCheckPumpTest, NoAnswerAsksAgainAfterTheRetryDelay) {
    std::vector<ForwardPump::Pending> out = Start();
    ASSERT_EQ(out.size(), 1u);
    pump->Finish(out[0].token, Pinged(0));
    EXPECT_EQ(SettingsError(), "");
    EXPECT_NE(pump->Status().destinations.at(0).last_error.find("/ping"), std::string::npos);
    EXPECT_TRUE(Start().empty()) << "asked again, or written, at once";
    const std::optional<TimePoint> wake = pump->NextWake();
    ASSERT_TRUE(wake);
    EXPECT_GE(*wake, now + kFirstRetryDelay / 2);
    EXPECT_LE(*wake, now + kFirstRetryDelay);
    now = *wake;
    out = Start();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_TRUE(IsPing(out[0]));
    pump->Finish(out[0].token, Pinged(204, "1.8.10"));
    EXPECT_EQ(Start().size(), 1u);
}

TEST_F(InfluxCheckPumpTest, AnswerToReplacedSettingsIsIgnored) {
    const std::vector<ForwardPump::Pending> out = Start();
    ASSERT_EQ(out.size(), 1u);
    pump->SetStation(InfluxAt(kV2Url, "t0ken"));
    pump->Finish(out[0].token, Pinged(204, "v2.7.4"));
    EXPECT_EQ(SettingsError(), "");
    const std::vector<ForwardPump::Pending> again = Start();
    ASSERT_EQ(again.size(), 1u);
    EXPECT_TRUE(IsPing(again[0]));
}

TEST_F(InfluxCheckPumpTest, DroppedPingIsAskedAgain) {
    ASSERT_EQ(Start().size(), 1u);
    pump->Abandon();
    const std::vector<ForwardPump::Pending> again = Start();
    ASSERT_EQ(again.size(), 1u);
    EXPECT_TRUE(IsPing(again[0]));
}

}  // namespace
}  // namespace okris
