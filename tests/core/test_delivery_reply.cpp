// What the SatNOGS DB's and InfluxDB's answers mean for the beacons they were about, the reasons
// the user is shown, and Retry-After.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "forward/delivery_reply.h"
#include "forward/http_exchange.h"

namespace okris {
namespace {

// Converts a Delivery to its name so that a failed EXPECT_EQ prints a readable word instead of a
// number. A value outside the four cases prints "?".
std::string_view Name(Delivery delivery) {
    switch (delivery) {
        case Delivery::Delivered:
            return "Delivered";
        case Delivery::Rejected:
            return "Rejected";
        case Delivery::Transient:
            return "Transient";
        case Delivery::SettingsError:
            return "SettingsError";
    }
    return "?";
}

// One row shared by the SatNOGS and InfluxDB tests. Short rows fill the first five fields by
// position and leave the rest at their defaults. Rows that need a Location header or another
// InfluxDB URL use designated initializers.
struct ReplyCase {
    const char* name;
    int status;
    std::string body;
    Delivery delivery;
    std::vector<std::string> reason_holds;       // pieces the reason must contain
    std::vector<std::string> reason_lacks = {};  // and must not
    std::string transport_error = {};
    std::string location = {};  // a Location header
    // Read only by the InfluxDB tests. The default URL names the database "okris" through its db=
    // query, which reasons about a missing database are expected to quote.
    std::string influx_url = "http://127.0.0.1:8086/write?db=okris";
};

// A Location header is added only when the row gives one, so every other reply has no headers at
// all.
HttpReply ReplyOf(const ReplyCase& c) {
    HttpReply reply;
    reply.status = c.status;
    reply.body = c.body;
    reply.transport_error = c.transport_error;
    if (!c.location.empty()) reply.headers = {{"Location", c.location}};
    return reply;
}

// Checks the rules that hold for every verdict, whatever the row expects: the outcome, which
// pieces the reason holds and lacks, the reason's length and single line, and whether a setting is
// named.
void ExpectVerdict(const DeliveryVerdict& verdict, const ReplyCase& c) {
    EXPECT_EQ(Name(verdict.delivery), Name(c.delivery)) << verdict.reason;
    for (const std::string& piece : c.reason_holds)
        EXPECT_NE(verdict.reason.find(piece), std::string::npos)
            << "\"" << piece << "\" not in: " << verdict.reason;
    for (const std::string& piece : c.reason_lacks)
        EXPECT_EQ(verdict.reason.find(piece), std::string::npos)
            << "\"" << piece << "\" in: " << verdict.reason;
    // A reason is capped at 300 characters and a single line, so long or multi-line bodies such as
    // HTML error pages must be cut and flattened. A 600-character body, for example, comes back
    // shortened and ending in "...".
    EXPECT_LE(verdict.reason.size(), 300u) << verdict.reason;
    EXPECT_EQ(verdict.reason.find('\n'), std::string::npos) << verdict.reason;
    // Only a delivered verdict may have an empty reason. Every failure has to tell the user
    // something.
    if (c.delivery != Delivery::Delivered) {
        EXPECT_FALSE(verdict.reason.empty());
    }
    // A pause names the setting to change; a key the reason names is that one.
    EXPECT_EQ(verdict.setting.has_value(), c.delivery == Delivery::SettingsError) << verdict.reason;
    if (!verdict.setting) return;
    // Fails when the reason mentions any setting from kSettingTable but not the verdict's own key.
    // A reason that names its own key may also mention other settings.
    for (const SettingRow& row : kSettingTable)
        if (verdict.reason.find(row.name) != std::string::npos &&
            verdict.reason.find(SettingName(*verdict.setting)) == std::string::npos)
            ADD_FAILURE() << row.name << " named, not the key of the verdict: " << verdict.reason;
}

class SatnogsReplyTest : public testing::TestWithParam<ReplyCase> {};

TEST_P(SatnogsReplyTest, Judged) {
    ExpectVerdict(JudgeSatnogsReply(ReplyOf(GetParam())), GetParam());
}

// Twice the 300-character cap, used by LongReasonCut.
const std::string kLongReason(600, 'x');

// Expected SatNOGS outcomes: 2xx means delivered. A 400 is rejected unless it concerns a station
// field (latitude, longitude, source or a locator); then it is a settings error, even alongside a
// frame error. 401, 403, 404 and redirects point to SATNOGS_URL. 413 is rejected. 408, 429, 5xx
// and status 0 are transient. With status 0 the reason is the transport error, or "no answer" when
// that text is blank. JSON field errors appear as "field: message", with escapes decoded into
// UTF-8.
INSTANTIATE_TEST_SUITE_P(
    Replies, SatnogsReplyTest,
    testing::Values(
        ReplyCase{"Created", 201, "", Delivery::Delivered, {}},
        ReplyCase{"OtherSuccess", 200, "{}", Delivery::Delivered, {}},
        ReplyCase{"BadFrame",
                  400,
                  R"({"frame": ["This field may not be blank."]})",
                  Delivery::Rejected,
                  {"400", "frame: This field may not be blank."}},
        ReplyCase{
            "BadTimestamp",
            400,
            R"({"timestamp":["Datetime has wrong format. Use one of these formats instead: YYYY-MM-DDThh:mm[:ss[.uuuuuu]][+HH:MM|-HH:MM|Z]."]})",
            Delivery::Rejected,
            {"timestamp: Datetime has wrong format."}},
        ReplyCase{"BadNoradId",
                  400,
                  R"({"noradID": ["A valid integer is required."]})",
                  Delivery::Rejected,
                  {"noradID: A valid integer is required."}},
        ReplyCase{"TextReason",
                  400,
                  "  frame is not hex\r\n",
                  Delivery::Rejected,
                  {"HTTP 400: frame is not hex"}},
        // The station's fields: every beacon would be refused alike.
        ReplyCase{"MissingLatitude",
                  400,
                  R"({"latitude": ["This field is required."]})",
                  Delivery::SettingsError,
                  {"latitude: This field is required."}},
        ReplyCase{"BadLongitude",
                  400,
                  R"({"longitude":["Invalid value"]})",
                  Delivery::SettingsError,
                  {"longitude"}},
        ReplyCase{"BadSource",
                  400,
                  R"({"source": ["Ensure this field has no more than 20 characters."]})",
                  Delivery::SettingsError,
                  {"source: Ensure"}},
        ReplyCase{"LocatorInText",
                  400,
                  "Locator must be longLat",
                  Delivery::SettingsError,
                  {"Locator must be longLat"}},
        ReplyCase{"StationAndFrameTogether",
                  400,
                  R"({"frame": ["x"], "latitude": ["This field is required."]})",
                  Delivery::SettingsError,
                  {"frame: x; latitude: This field is required."}},
        // "sources" or "resource" is not the field "source".
        ReplyCase{"WordInsideAnotherWord", 400, "Resource frame rejected", Delivery::Rejected, {}},
        // The telemetry endpoint takes anyone's beacons: a login wanted or no such page means
        // SATNOGS_URL names something else, for every beacon alike.
        ReplyCase{"DetailMember",
                  403,
                  R"({"detail": "Authentication credentials were not provided."})",
                  Delivery::SettingsError,
                  {"HTTP 403: Authentication credentials were not provided.", "SATNOGS_URL"}},
        ReplyCase{"Unauthorized",
                  401,
                  R"({"detail":"Invalid token."})",
                  Delivery::SettingsError,
                  {"HTTP 401: Invalid token.", "SATNOGS_URL"}},
        ReplyCase{"NotFound", 404, "", Delivery::SettingsError, {"HTTP 404", "SATNOGS_URL"}},
        ReplyCase{"PayloadTooLarge", 413, "", Delivery::Rejected, {"413"}},
        ReplyCase{"TooManyRequests",
                  429,
                  R"({"detail":"Request was throttled."})",
                  Delivery::Transient,
                  {"429", "throttled"}},
        ReplyCase{"RequestTimeout", 408, "", Delivery::Transient, {"408"}},
        ReplyCase{"ServerError", 500, "", Delivery::Transient, {"HTTP 500"}},
        ReplyCase{"BadGatewayPage",
                  502,
                  "<html>\r\n<head><title>502 Bad Gateway</title></head>\r\n<body>\r\n"
                  "<center><h1>502 Bad Gateway</h1></center>\r\n<hr><center>nginx</center>\r\n"
                  "</body>\r\n</html>\r\n",
                  Delivery::Transient,
                  {"HTTP 502: 502 Bad Gateway"},
                  {"<", "nginx"}},
        ReplyCase{"Unavailable",
                  503,
                  "Service Unavailable",
                  Delivery::Transient,
                  {"503: Service Unavailable"}},
        ReplyCase{"NoAnswer",
                  0,
                  "",
                  Delivery::Transient,
                  {"Connection refused"},
                  {},
                  "Connection refused"},
        ReplyCase{"NoAnswerNoWords", 0, "", Delivery::Transient, {"no answer"}},
        ReplyCase{"NoAnswerOnlyBlanks", 0, "", Delivery::Transient, {"no answer"}, {}, " \r\n\t"},
        ReplyCase{"Redirect", 301, "", Delivery::SettingsError, {"301", "SATNOGS_URL"}},
        // What the carrier did not follow: the user is told where the server points.
        ReplyCase{.name = "MovedPermanently",
                  .status = 301,
                  .body = "<html><title>301 Moved Permanently</title></html>",
                  .delivery = Delivery::SettingsError,
                  .reason_holds = {"301", "SATNOGS_URL", "https://db.satnogs.org/api/telemetry/"},
                  .location = "https://db.satnogs.org/api/telemetry/"},
        ReplyCase{.name = "Found",
                  .status = 302,
                  .body = "",
                  .delivery = Delivery::SettingsError,
                  .reason_holds = {"302", "SATNOGS_URL", "http://127.0.0.1:8000/api/telemetry/"},
                  .location = "http://127.0.0.1:8000/api/telemetry/"},
        ReplyCase{.name = "SeeOther",
                  .status = 303,
                  .body = "",
                  .delivery = Delivery::SettingsError,
                  .reason_holds = {"303", "SATNOGS_URL", "https://example.org/t/"},
                  .location = "https://example.org/t/"},
        ReplyCase{.name = "TemporaryRedirectElsewhere",
                  .status = 307,
                  .body = "",
                  .delivery = Delivery::SettingsError,
                  .reason_holds = {"307", "SATNOGS_URL", "https://mirror.example.org/api/"},
                  .location = "https://mirror.example.org/api/"},
        ReplyCase{.name = "PermanentRedirectElsewhere",
                  .status = 308,
                  .body = "",
                  .delivery = Delivery::SettingsError,
                  .reason_holds = {"308", "SATNOGS_URL", "https://mirror.example.org/api/"},
                  .location = "https://mirror.example.org/api/"},
        ReplyCase{"LongReasonCut", 400, kLongReason, Delivery::Rejected, {"xxx..."}},
        ReplyCase{"JsonEscapes",
                  400,
                  R"({"frame": ["bad \"hex\"\nline \u00c4 \ud83d\ude00"]})",
                  Delivery::Rejected,
                  {"bad \"hex\" line \xC3\x84 \xF0\x9F\x98\x80"}},
        ReplyCase{"BrokenJsonShownAsText",
                  400,
                  R"({"frame": ["unterminated)",
                  Delivery::Rejected,
                  {R"({"frame": ["unterminated)"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Gives the judge the row's InfluxDB URL, so the reason can quote the database, organization or
// bucket taken from it.
class InfluxReplyTest : public testing::TestWithParam<ReplyCase> {};

TEST_P(InfluxReplyTest, Judged) {
    ExpectVerdict(JudgeInfluxReply(ReplyOf(GetParam()), GetParam().influx_url), GetParam());
}

// Expected InfluxDB outcomes: 200 and 204 mean delivered. 401, 403 and unreadable credentials
// point to INFLUX_TOKEN. A 404, or a 400 about a missing database, organization or bucket, points
// to the URL, with a hint on how to create the missing item. Other 400s reject only that point,
// even when the point's text contains "bucket". 413 is rejected. 408, 429, 5xx and status 0 are
// transient.
INSTANTIATE_TEST_SUITE_P(
    Replies, InfluxReplyTest,
    testing::Values(
        ReplyCase{"NoContent", 204, "", Delivery::Delivered, {}},
        ReplyCase{"Ok", 200, "", Delivery::Delivered, {}},
        ReplyCase{"Unauthorized",
                  401,
                  R"({"error":"authorization failed"})",
                  Delivery::SettingsError,
                  {"INFLUX_TOKEN", "authorization failed"}},
        ReplyCase{"Forbidden",
                  403,
                  R"({"error":"user is not authorized to write to database"})",
                  Delivery::SettingsError,
                  {"INFLUX_TOKEN", "403"}},
        ReplyCase{"DatabaseNotFound",
                  404,
                  R"({"error":"database not found: \"okris\""})",
                  Delivery::SettingsError,
                  {R"(database "okris" not found: create it with CREATE DATABASE okris)",
                   "influxdb3 create database okris", "/api/v2/write?org=ORG&bucket=BUCKET"}},
        ReplyCase{"NotFoundFromElsewhere",
                  404,
                  "404 page not found\n",
                  Delivery::SettingsError,
                  {"CREATE DATABASE okris", "404 page not found"}},
        ReplyCase{
            "BadPoint",
            400,
            R"({"error":"partial write: field type conflict: input field \"RSSI\" on measurement \"okris\" is type integer, already exists as type float dropped=1"})",
            Delivery::Rejected,
            {"partial write: field type conflict"},
            {"{", "\"error\""}},
        ReplyCase{"UnableToParse",
                  400,
                  R"({"error":"unable to parse 'okris x': invalid field format"})",
                  Delivery::Rejected,
                  {"unable to parse 'okris x'"}},
        ReplyCase{"NoDatabaseGiven",
                  400,
                  R"({"error":"database is required"})",
                  Delivery::SettingsError,
                  {"database is required", "db="}},
        // A 400 about the settings refuses every point alike; one about a point, that point only.
        ReplyCase{.name = "NoOrganizationGiven",
                  .status = 400,
                  .body = R"({"code":"invalid","message":"Please provide either orgID or org"})",
                  .delivery = Delivery::SettingsError,
                  .reason_holds = {"orgID or org", "INFLUX_URL", "org="},
                  .influx_url = "http://127.0.0.1:8086/api/v2/write?bucket=okris"},
        ReplyCase{.name = "OrganizationNotFound400",
                  .status = 400,
                  .body = R"({"code":"invalid","message":"organization not found"})",
                  .delivery = Delivery::SettingsError,
                  .reason_holds = {"organization not found", "INFLUX_URL", "org="},
                  .influx_url = "http://127.0.0.1:8086/api/v2/write?org=st&bucket=okris"},
        ReplyCase{.name = "BucketNotFound400",
                  .status = 400,
                  .body = R"({"code":"invalid","message":"bucket not found"})",
                  .delivery = Delivery::SettingsError,
                  .reason_holds = {"bucket not found", "INFLUX_URL", "bucket="},
                  .influx_url = "http://127.0.0.1:8086/api/v2/write?org=st&bucket=okris"},
        ReplyCase{.name = "AuthorizationSchemeUnread",
                  .status = 400,
                  .body = R"({"error":"unable to parse authentication credentials"})",
                  .delivery = Delivery::SettingsError,
                  .reason_holds = {"authentication credentials", "INFLUX_TOKEN"}},
        ReplyCase{.name = "PointBeyondRetention",
                  .status = 400,
                  .body = R"({"error":"partial write: points beyond retention policy dropped=1"})",
                  .delivery = Delivery::Rejected,
                  .reason_holds = {"points beyond retention policy"}},
        ReplyCase{
            .name = "UnparsablePointNamingABucket",
            .status = 400,
            .body = R"({"error":"unable to parse 'okris,station=bucket x=': missing field value"})",
            .delivery = Delivery::Rejected,
            .reason_holds = {"unable to parse"}},
        // InfluxDB 2.x names what it cannot find of the URL's organization and bucket.
        ReplyCase{.name = "OrganizationNotFound",
                  .status = 404,
                  .body = R"({"code":"not found","message":"organization name \"st\" not found"})",
                  .delivery = Delivery::SettingsError,
                  .reason_holds = {R"(organization name "st" not found)", "org=", "INFLUX_URL"},
                  .reason_lacks = {"CREATE DATABASE"},
                  .influx_url = "http://127.0.0.1:8086/api/v2/write?org=st&bucket=okris"},
        ReplyCase{
            .name = "BucketNotFound",
            .status = 404,
            .body = R"({"code":"not found","message":"bucket \"okris\" not found"})",
            .delivery = Delivery::SettingsError,
            .reason_holds = {R"(bucket "okris" not found)", "influx bucket create", "INFLUX_URL"},
            .reason_lacks = {"CREATE DATABASE"},
            .influx_url = "http://127.0.0.1:8086/api/v2/write?org=st&bucket=okris"},
        ReplyCase{
            .name = "RedirectElsewhere",
            .status = 301,
            .body = "",
            .delivery = Delivery::SettingsError,
            .reason_holds = {"301", "INFLUX_URL", "https://influx.example.org/write?db=okris"},
            .location = "https://influx.example.org/write?db=okris"},
        ReplyCase{"TooLarge",
                  413,
                  R"({"error":"Request Entity Too Large"})",
                  Delivery::Rejected,
                  {"Request Entity Too Large"}},
        ReplyCase{"TooManyRequests", 429, "", Delivery::Transient, {"429"}},
        ReplyCase{"Timeout", 408, "", Delivery::Transient, {"408"}},
        ReplyCase{
            "ServerError", 500, R"({"error":"timeout"})", Delivery::Transient, {"500: timeout"}},
        ReplyCase{"Unavailable", 503, "", Delivery::Transient, {"503"}},
        ReplyCase{"NoAnswer",
                  0,
                  "",
                  Delivery::Transient,
                  {"Operation timed out"},
                  {},
                  "Operation timed out"}),
    [](const auto& info) { return std::string(info.param.name); });

// The URL whose db= query names the database, and a piece the reason must contain.
struct DatabaseNameCase {
    const char* name;
    std::string influx_url;
    std::string reason_holds;
};

class InfluxMissingDatabaseTest : public testing::TestWithParam<DatabaseNameCase> {};

// The body names "x", but each row expects the name from the URL. A URL with db=station_1, for
// example, must produce "CREATE DATABASE station_1", so the name is taken from the URL, not from
// the body.
TEST_P(InfluxMissingDatabaseTest, NamesTheDatabaseToCreate) {
    HttpReply reply;
    reply.status = 404;
    reply.body = R"({"error":"database not found: \"x\""})";
    const DeliveryVerdict verdict = JudgeInfluxReply(reply, GetParam().influx_url);
    EXPECT_EQ(Name(verdict.delivery), Name(Delivery::SettingsError));
    EXPECT_NE(verdict.reason.find(GetParam().reason_holds), std::string::npos) << verdict.reason;
}

INSTANTIATE_TEST_SUITE_P(
    Names, InfluxMissingDatabaseTest,
    testing::Values(
        DatabaseNameCase{"Identifier", "http://h:8086/write?db=station_1",
                         "CREATE DATABASE station_1"},
        // InfluxQL needs quotes around a name that is no identifier.
        DatabaseNameCase{"WithHyphen", "http://h:8086/write?db=my-db",
                         R"(database "my-db" not found: create it with CREATE DATABASE "my-db")"},
        DatabaseNameCase{"StartsWithDigit", "http://h:8086/write?db=1db",
                         R"(CREATE DATABASE "1db")"},
        DatabaseNameCase{"WithQuote", "http://h:8086/write?db=a%22b", R"(CREATE DATABASE "a\"b")"},
        DatabaseNameCase{"NoneGiven", "http://h:8086/write", "INFLUX_URL names no database"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- headers and Retry-After ------------------------------------------------------------------

TEST(HttpReplyHeader, FoundIgnoringCase) {
    // Header names match regardless of case, and the first matching entry wins. A missing header
    // comes back as an empty string, not as a failure.
    HttpReply reply;
    reply.headers = {{"content-type", "text/plain"}, {"Retry-After", "5"}, {"retry-after", "9"}};
    EXPECT_EQ(reply.Header("Content-Type"), "text/plain");
    EXPECT_EQ(reply.Header("RETRY-AFTER"), "5");  // the first of two
    EXPECT_EQ(reply.Header("Link"), "");
}

using namespace std::chrono;

// 2021-03-15 13:14:04 UTC, a Monday.
const system_clock::time_point kNow = sys_days{year{2021} / 3 / 15} + 13h + 14min + 4s;

// A missing header means the reply has no Retry-After at all. A missing wait means the value is
// unusable. now_offset moves the clock away from kNow.
struct RetryAfterCase {
    const char* name;
    std::optional<std::string> header;
    std::optional<seconds> wait;
    milliseconds now_offset{0};
};

class RetryAfterTest : public testing::TestWithParam<RetryAfterCase> {};

// The lookup is given the header in lower case, which also exercises matching regardless of case.
TEST_P(RetryAfterTest, ReadsTheWait) {
    HttpReply reply;
    reply.status = 429;
    if (GetParam().header) reply.headers = {{"retry-after", *GetParam().header}};
    EXPECT_EQ(RetryAfter(reply, kNow + GetParam().now_offset), GetParam().wait);
}

// A plain number of seconds is accepted after trimming blanks. Negative, fractional, empty or word
// values are refused. All three HTTP date forms are read, and a date's wait is its time minus now:
// 13:16:04 minus 13:14:04 gives 120s. Any wait is capped at 366 days, and a past date gives 0s. A
// zone other than GMT, an impossible day or an impossible hour gives no wait. A partial second
// rounds up: at 13:14:03.700 a target of 13:14:14 is 10.3s away, so the expected wait is 11s.
INSTANTIATE_TEST_SUITE_P(
    Forms, RetryAfterTest,
    testing::Values(
        RetryAfterCase{"None", std::nullopt, std::nullopt}, RetryAfterCase{"Seconds", "120", 120s},
        RetryAfterCase{"Zero", "0", 0s}, RetryAfterCase{"Blanks", " 30 ", 30s},
        RetryAfterCase{"Huge", "99999999999999999999999", seconds{366 * 86400}},
        RetryAfterCase{"Negative", "-5", std::nullopt},
        RetryAfterCase{"Fraction", "1.5", std::nullopt},
        RetryAfterCase{"Words", "soon", std::nullopt}, RetryAfterCase{"Empty", "", std::nullopt},
        RetryAfterCase{"ImfDate", "Mon, 15 Mar 2021 13:16:04 GMT", 120s},
        RetryAfterCase{"ImfDateNextDay", "Tue, 16 Mar 2021 13:14:04 GMT", 86400s},
        RetryAfterCase{"ImfDateLowerCaseMonth", "Mon, 15 mar 2021 13:14:14 GMT", 10s},
        RetryAfterCase{"Rfc850Date", "Monday, 15-Mar-21 13:15:04 GMT", 60s},
        RetryAfterCase{"AsctimeDate", "Mon Mar 15 13:14:34 2021", 30s},
        RetryAfterCase{"AsctimeDatePaddedDay", "Sat Mar  6 13:14:04 2021", 0s},
        RetryAfterCase{"DateInThePast", "Mon, 15 Mar 2021 13:00:00 GMT", 0s},
        // A year at most, as for a number of seconds.
        RetryAfterCase{"DateYearsAhead", "Fri, 31 Dec 9999 23:59:59 GMT", seconds{366 * 86400}},
        RetryAfterCase{"DateCenturiesAgo", "Fri, 01 Jan 1500 00:00:00 GMT", 0s},
        // Part of a second still to wait counts as a whole one.
        RetryAfterCase{"DateWithNowBetweenSeconds", "Mon, 15 Mar 2021 13:14:14 GMT", 11s,
                       milliseconds{-300}},
        RetryAfterCase{"DateNotGmt", "Mon, 15 Mar 2021 13:16:04 CET", std::nullopt},
        RetryAfterCase{"NoSuchDay", "Mon, 30 Feb 2021 13:16:04 GMT", std::nullopt},
        RetryAfterCase{"BadClock", "Mon, 15 Mar 2021 25:16:04 GMT", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// Which setting each kind of settings error asks to change.
struct KeyCase {
    // influx chooses the InfluxDB judge over the SatNOGS one. key is the setting the verdict must
    // point to.
    const char* name;
    bool influx;
    int status;
    std::string body;
    SettingKey key;
    std::string location = {};
};

class SettingsErrorKeyTest : public testing::TestWithParam<KeyCase> {};

TEST_P(SettingsErrorKeyTest, NamesTheKey) {
    const KeyCase& c = GetParam();
    HttpReply reply;
    reply.status = c.status;
    reply.body = c.body;
    if (!c.location.empty()) reply.headers = {{"Location", c.location}};
    const DeliveryVerdict verdict =
        c.influx ? JudgeInfluxReply(reply, "http://127.0.0.1:8086/write?db=x")
                 : JudgeSatnogsReply(reply);
    // These are ASSERTs, so the test stops before SettingName is called on an empty optional.
    ASSERT_EQ(Name(verdict.delivery), Name(Delivery::SettingsError)) << verdict.reason;
    ASSERT_TRUE(verdict.setting.has_value()) << verdict.reason;
    EXPECT_EQ(SettingName(*verdict.setting), SettingName(c.key)) << verdict.reason;
}

// SatNOGS redirects and 404s point to SATNOGS_URL, even without a Location header, while refused
// station fields point to the callsign. For InfluxDB, redirects and missing databases or
// organizations point to INFLUX_URL, and 401s and unread authorization point to INFLUX_TOKEN.
INSTANTIATE_TEST_SUITE_P(
    Replies, SettingsErrorKeyTest,
    testing::Values(
        KeyCase{"SatnogsRedirect", false, 301, "", SettingKey::SatnogsUrl, "https://e.org/t/"},
        KeyCase{"SatnogsRedirectWithoutAddress", false, 302, "", SettingKey::SatnogsUrl},
        KeyCase{"SatnogsNotFound", false, 404, "", SettingKey::SatnogsUrl},
        KeyCase{"SatnogsStationRefused", false, 400, R"({"source": ["too long"]})",
                SettingKey::StationCallsign},
        KeyCase{"InfluxRedirect", true, 308, "", SettingKey::InfluxUrl, "https://e.org/write"},
        KeyCase{"InfluxToken", true, 401, "", SettingKey::InfluxToken},
        KeyCase{"InfluxNoDatabase", true, 404, R"({"error":"database not found: x"})",
                SettingKey::InfluxUrl},
        KeyCase{"InfluxOrganization", true, 400, R"({"message":"organization name is required"})",
                SettingKey::InfluxUrl},
        KeyCase{"InfluxAuthorization", true, 400,
                R"({"message":"unable to read the authorization header"})",
                SettingKey::InfluxToken}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace okris
