// The station dialog's InfluxDB test point: a series of its own, sent as beacons' points are.
#include <gtest/gtest.h>

#include <chrono>

#include "forward/influx_test_point.h"

namespace okris {
namespace {

using namespace std::chrono_literals;

const std::chrono::system_clock::time_point kNow{1615814044940ms};

struct LineCase {
    const char* name;
    std::string station;
    std::string line;
};
class InfluxTestLineTest : public testing::TestWithParam<LineCase> {};

TEST_P(InfluxTestLineTest, TaggedAsATestInMilliseconds) {
    EXPECT_EQ(InfluxTestLine(GetParam().station, kNow), GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, InfluxTestLineTest,
    testing::Values(LineCase{"Callsign", "DL1ABC",
                             "okris,station=DL1ABC,test=1 test=1 1615814044940"},
                    LineCase{"NoCallsign", "", "okris,test=1 test=1 1615814044940"},
                    LineCase{"Escaped", "DL1ABC =,x",
                             "okris,station=DL1ABC\\ \\=\\,x,test=1 test=1 1615814044940"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(InfluxTestRequest, GoesWhereBeaconsGoWithTheToken) {
    StationSettings station;
    station.callsign = "DL1ABC";
    station.influx_url = "http://127.0.0.1:8086/write?db=okris";
    station.influx_token = "s3cret";
    const HttpRequest request = InfluxTestRequest(station, kNow);
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.body, "okris,station=DL1ABC,test=1 test=1 1615814044940");
    EXPECT_NE(request.url.find("db=okris"), std::string::npos) << request.url;
    EXPECT_NE(request.url.find("precision=ms"), std::string::npos) << request.url;
    bool token = false;
    for (const auto& [name, value] : request.headers)
        token = token || (name == "Authorization" && value == "Token s3cret");
    EXPECT_TRUE(token);
}

}  // namespace
}  // namespace okris
