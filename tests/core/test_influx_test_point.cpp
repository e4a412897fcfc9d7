// The station dialog's InfluxDB test point: a series of its own, sent as beacons' points are.
#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>
#include <string_view>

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

// The keys of a line's tag set or field set ("k=v,k=v"), unescaped.
std::set<std::string> KeysOf(std::string_view pairs) {
    std::set<std::string> keys;
    std::string key;
    bool in_key = true;
    for (std::size_t k = 0; k < pairs.size(); ++k) {
        const char c = pairs[k];
        if (c == '\\' && k + 1 < pairs.size()) {
            if (in_key) key.push_back(pairs[k + 1]);
            ++k;
        } else if (c == '=') {
            in_key = false;
        } else if (c == ',') {
            keys.insert(key);
            key.clear();
            in_key = true;
        } else if (in_key) {
            key.push_back(c);
        }
    }
    if (!key.empty()) keys.insert(key);
    return keys;
}

// Where the tag set ends (the first blank no backslash escapes).
std::size_t TagSetEnd(std::string_view line) {
    for (std::size_t k = 0; k < line.size(); ++k) {
        if (line[k] == '\\')
            ++k;
        else if (line[k] == ' ')
            return k;
    }
    return line.size();
}

// InfluxDB 3 refuses a point whose tag and field share a name, and a field named as a tag the
// beacons' points carry.
TEST_P(InfluxTestLineTest, TagsAndFieldsHaveDistinctNames) {
    const std::string line = InfluxTestLine(GetParam().station, kNow);
    const std::size_t tags_end = TagSetEnd(line);
    const std::size_t fields_end = line.find(' ', tags_end + 1);
    // "okris,station=...,test=1": the tags follow the measurement's name, which has no comma.
    const std::string_view head = std::string_view(line).substr(0, tags_end);
    const std::size_t comma = head.find(',');
    std::set<std::string> tags =
        comma == std::string_view::npos ? std::set<std::string>() : KeysOf(head.substr(comma + 1));
    tags.insert({"satellite", "station"});
    for (const std::string& field : KeysOf(line.substr(tags_end + 1, fields_end - tags_end - 1)))
        EXPECT_FALSE(tags.contains(field)) << field << " is a tag too: " << line;
}

INSTANTIATE_TEST_SUITE_P(
    Lines, InfluxTestLineTest,
    testing::Values(LineCase{"Callsign", "DL1ABC",
                             "okris,station=DL1ABC,test=1 value=1 1615814044940"},
                    LineCase{"NoCallsign", "", "okris,test=1 value=1 1615814044940"},
                    LineCase{"Escaped", "DL1ABC =,x",
                             "okris,station=DL1ABC\\ \\=\\,x,test=1 value=1 1615814044940"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(InfluxTestRequest, GoesWhereBeaconsGoWithTheToken) {
    StationSettings station;
    station.callsign = "DL1ABC";
    station.influx_url = "http://127.0.0.1:8086/write?db=okris";
    station.influx_token = "s3cret";
    const HttpRequest request = InfluxTestRequest(station, kNow);
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.body, "okris,station=DL1ABC,test=1 value=1 1615814044940");
    EXPECT_NE(request.url.find("db=okris"), std::string::npos) << request.url;
    EXPECT_NE(request.url.find("precision=ms"), std::string::npos) << request.url;
    bool token = false;
    for (const auto& [name, value] : request.headers)
        token = token || (name == "Authorization" && value == "Token s3cret");
    EXPECT_TRUE(token);
}

}  // namespace
}  // namespace okris
