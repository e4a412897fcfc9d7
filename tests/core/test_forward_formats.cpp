// What forwarding sends: received beacons taken from a session, the SatNOGS DB submission (form
// fields, timestamp, hex, encoding) and InfluxDB's line protocol. The SatNOGS frame must read back
// through this program's SatNOGS import into the very record the KISS capture gave.
#include <gtest/gtest.h>

#include <charconv>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "build_info.h"
#include "capture_test_support.h"
#include "forward/influx_points.h"
#include "forward/received_beacon.h"
#include "forward/satnogs_submission.h"
#include "model/utc_time_argument.h"
#include "readers/kiss_reader.h"
#include "readers/satnogs_csv.h"
#include "url/url_encoding.h"

namespace okris {
namespace {

using namespace test_support;
using namespace std::chrono;
using Bytes = std::vector<std::uint8_t>;

// A text that fails to parse fails the test and yields the epoch, so the test can go on.
sys_seconds Time(std::string_view text) {
    const auto time = ParseReceptionTime(text);
    EXPECT_TRUE(time) << text;
    return time.value_or(sys_seconds{});
}

// A beacon with every raw field drawn over its whole range, and valid on-board times.
BeaconContent RandomBeacon(std::uint32_t seed, std::string_view callsign = "QT7KVA",
                           std::size_t frame_length = 270) {
    std::mt19937 random(seed);
    BeaconContent content;
    content.source_callsign = callsign;
    content.frame_length = frame_length;
    // Each raw value is drawn over its field width: 0..255 for UInt8, -32768..32767 for Int16, and
    // 0..4294967295 for every other width.
    for (ChannelIndex i = 0; i < kChannelCount; ++i) {
        const FieldWidth width = ChannelAt(i).field.width;
        std::int64_t raw = 0;
        if (width == FieldWidth::UInt8)
            raw = std::uniform_int_distribution<std::int64_t>(0, 255)(random);
        else if (width == FieldWidth::Int16)
            raw = std::uniform_int_distribution<std::int64_t>(-32768, 32767)(random);
        else
            raw = std::uniform_int_distribution<std::int64_t>(0, 4294967295)(random);
        content.raw[static_cast<std::size_t>(i)] = raw;
    }
    // seed % 60 keeps the last argument below 60 while it varies with the seed. The other three
    // times are fixed.
    content.pwr_time1 = ToBcd(18, 9, 26, 20, 22, static_cast<int>(seed % 60));
    content.pwr_time2 = ToBcd(19, 2, 28, 23, 59, 59);
    content.acb_time1 = ToBcd(20, 2, 29, 0, 0, 0);
    content.acb_time2 = ToBcd(21, 12, 31, 12, 30, 1);
    for (std::size_t k = 0; k < content.error_log.size(); ++k)
        content.error_log[k] = static_cast<std::uint8_t>(random());
    return content;
}

// Reads a capture frame by frame, taking each record right after its frame made it, as the
// session's hook does.
struct TakenCapture {
    Session session;
    std::vector<ReceivedBeaconTake> takes;  // one per record
};

TakenCapture TakeCapture(const Bytes& capture) {
    TakenCapture taken;
    ReadSummary summary;
    // Frames are fed one at a time, as the frame hook would receive them.
    for (const Bytes& frame : SplitKissFrames(capture)) {
        const std::int64_t before = taken.session.store.RecordCount();
        HandleKissFrame(taken.session, frame, summary);
        // A rise in the record count means this frame made a record. It must be taken now: once
        // the workspace holds another frame, taking it yields nothing, as
        // NothingOnceTheWorkspaceHoldsAnotherFrame shows.
        if (taken.session.store.RecordCount() > before)
            taken.takes.push_back(
                TakeReceivedBeacon(taken.session, taken.session.store.RecordCount()));
    }
    return taken;
}

// ---- taking received beacons ------------------------------------------------------------------

struct TakeCase {
    const char* name;
    std::vector<Bytes> frames;  // the capture, frame by frame
    // Whether a beacon is taken at all. satellite and time are only compared when one is.
    bool beacon;
    bool foreign;
    bool missing_time;
    Satellite satellite = Satellite::OkrisA;
    std::string time = {};  // of the taken beacon
};

class TakeReceivedBeaconTest : public testing::TestWithParam<TakeCase> {};

TEST_P(TakeReceivedBeaconTest, TakesWhatTheRecordWasMadeFrom) {
    const TakeCase& c = GetParam();
    TakenCapture taken = TakeCapture(Kiss(c.frames));
    // Each case's capture makes exactly one record.
    ASSERT_EQ(taken.takes.size(), 1u);
    const ReceivedBeaconTake& take = taken.takes[0];
    EXPECT_EQ(take.beacon.has_value(), c.beacon);
    EXPECT_EQ(take.foreign, c.foreign);
    EXPECT_EQ(take.missing_time, c.missing_time);
    // Without a beacon there is no satellite, time or frame to compare.
    if (!take.beacon) return;
    EXPECT_EQ(take.beacon->satellite, c.satellite);
    EXPECT_EQ(ReceptionTimeText(take.beacon->reception_time), c.time);
    // The AX.25 frame whole: the KISS frame without its type byte, beyond the cells a record keeps.
    const Bytes& kiss = c.frames.back();
    EXPECT_EQ(take.beacon->frame, Bytes(kiss.begin() + 1, kiss.end()));
}

// The binary time frame: 8 bytes, milliseconds since 1970, big-endian.
Bytes BinaryTimeFrame(std::uint64_t ms) {
    // The type byte leads. Shifting by 56, 48 … 0 puts the most significant byte first.
    Bytes frame{kTimestampFrameType};
    for (int shift = 56; shift >= 0; shift -= 8)
        frame.push_back(static_cast<std::uint8_t>(ms >> shift));
    return frame;
}

// All of the last six cases yield no beacon. Only the two OtherCallsign cases report foreign, and
// OtherCallsignWithoutTime reports no missing time, so the callsign is judged before the time.
// BinaryTime's 1615814044940 ms shows as 13:14:04 in the expected text, so the 940 ms do not
// appear. TypeByteNotZero still yields a beacon, and the frame check strips the first byte
// whatever it holds. NoSuchDay names 29 February of a non-leap year and TimeCutShort lacks the
// seconds; both report missing_time, like a text that is no date at all.
INSTANTIATE_TEST_SUITE_P(
    Captures, TakeReceivedBeaconTest,
    testing::Values(
        TakeCase{"OkrisA",
                 {TimeFrame("2021-03-15 13:14:04"), Beacon(1)},
                 true,
                 false,
                 false,
                 Satellite::OkrisA,
                 "2021-03-15 13:14:04"},
        TakeCase{"OkrisB",
                 {TimeFrame("2021-03-15 13:14:04"), Beacon(1, 270, "QT7KVB")},
                 true,
                 false,
                 false,
                 Satellite::OkrisB,
                 "2021-03-15 13:14:04"},
        TakeCase{"LongerFrameGoesWhole",
                 {TimeFrame("2021-03-15 13:14:04"), Beacon(1, 600)},
                 true,
                 false,
                 false,
                 Satellite::OkrisA,
                 "2021-03-15 13:14:04"},
        TakeCase{"TypeByteNotZero",
                 {TimeFrame("2019-01-02 03:04:05"), Beacon(1, 270, "QT7KVA", 0x10)},
                 true,
                 false,
                 false,
                 Satellite::OkrisA,
                 "2019-01-02 03:04:05"},
        TakeCase{"BinaryTime",
                 {BinaryTimeFrame(1615814044940), Beacon(1)},
                 true,
                 false,
                 false,
                 Satellite::OkrisA,
                 "2021-03-15 13:14:04"},
        TakeCase{"OtherCallsign",
                 {TimeFrame("2021-03-15 13:14:04"), Beacon(1, 270, "DL1ABC")},
                 false,
                 true,
                 false},
        TakeCase{"OtherCallsignWithoutTime", {Beacon(1, 270, "DL1ABC")}, false, true, false},
        TakeCase{"NoTimeFrame", {Beacon(1)}, false, false, true},
        TakeCase{"TimeFrameOfAnotherKind",
                 {TimeFrame("pass 42 of the night"), Beacon(1)},
                 false,
                 false,
                 true},
        TakeCase{"NoSuchDay", {TimeFrame("2021-02-29 13:14:04"), Beacon(1)}, false, false, true},
        TakeCase{"TimeCutShort", {TimeFrame("2021-03-15 13:14"), Beacon(1)}, false, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TakeReceivedBeacon, NothingOnceTheWorkspaceHoldsAnotherFrame) {
    Session session;
    ReadSummary summary;
    HandleKissFrame(session, TimeFrame("2021-03-15 13:14:04"), summary);
    // Beacon 2 makes record 2 and replaces the frame the workspace holds.
    HandleKissFrame(session, Beacon(1), summary);
    HandleKissFrame(session, Beacon(2), summary);
    ASSERT_EQ(session.store.RecordCount(), 2);
    // Record 1 is now stale. Nothing is taken and neither flag is set, so a stale record is not
    // mistaken for a foreign or untimed one.
    const ReceivedBeaconTake stale = TakeReceivedBeacon(session, 1);
    EXPECT_FALSE(stale.beacon);
    EXPECT_FALSE(stale.foreign);
    EXPECT_FALSE(stale.missing_time);
    EXPECT_TRUE(TakeReceivedBeacon(session, 2).beacon);
    // Records count from 1, so both 0 and one past the count give nothing.
    EXPECT_FALSE(TakeReceivedBeacon(session, 3).beacon);
    EXPECT_FALSE(TakeReceivedBeacon(session, 0).beacon);
}

// Records from SatNOGS exports were received by other stations: never forwarded.
TEST(TakeReceivedBeacon, NothingForASatnogsRecord) {
    Session session;
    ReadSummary summary;
    HandleSatnogsLine(session, SatnogsExportLine("2021-03-15 13:14:04", Beacon(1)), summary);
    ASSERT_EQ(session.store.RecordCount(), 1);
    EXPECT_FALSE(TakeReceivedBeacon(session, 1).beacon);
}

TEST(SatelliteName, NamesBoth) {
    EXPECT_EQ(SatelliteName(Satellite::OkrisA), "OKRIS-A");
    EXPECT_EQ(SatelliteName(Satellite::OkrisB), "OKRIS-B");
}

// ---- SatNOGS: the round trip through this program's import ------------------------------------

struct RoundTripCase {
    const char* name;
    std::uint32_t seed;
    std::string_view callsign;
    std::size_t frame_length;
};

class SatnogsRoundTripTest : public testing::TestWithParam<RoundTripCase> {};

// A frame downloaded from the DB decodes to what was sent: the hex we submit, read by the SatNOGS
// import with the timestamp's second, gives the KISS capture's record.
TEST_P(SatnogsRoundTripTest, ImportGivesTheKissRecord) {
    const RoundTripCase& c = GetParam();
    BeaconContent content = RandomBeacon(c.seed, c.callsign, c.frame_length);
    // -16165 is 0xC0DB as a signed 16-bit value. KISS escapes both bytes, so the capture carries
    // them stuffed and the take must give them back unstuffed.
    content.raw[9] = -16165;  // cells C0 DB: both stuffed in the capture
    const Bytes beacon = BuildBeaconFrame(content);
    TakenCapture taken = TakeCapture(Kiss({TimeFrame("2021-03-15 13:14:04"), beacon}));
    ASSERT_EQ(taken.takes.size(), 1u);
    ASSERT_TRUE(taken.takes[0].beacon);
    const ReceivedBeacon& received = *taken.takes[0].beacon;

    StationSettings station;
    station.callsign = "DL1ABC";
    station.locator = "JO62";
    const HttpRequest request = SatnogsRequest(
        station,
        {.norad = 43803, .reception_time = received.reception_time, .frame = received.frame});
    // Read the fields back as the server would, then as a SatNOGS export line.
    std::map<std::string, std::string> fields;
    std::string_view body = request.body;
    // Splits the body as a form parser would: '&' separates pairs, the first '=' splits key from
    // value, and both are percent-decoded.
    while (!body.empty()) {
        const auto amp = body.find('&');
        const std::string_view pair = body.substr(0, amp);
        const auto equals = pair.find('=');
        fields[PercentDecoded(pair.substr(0, equals))] = PercentDecoded(pair.substr(equals + 1));
        if (amp == std::string_view::npos) break;
        body.remove_prefix(amp + 1);
    }
    const std::string& timestamp = fields["timestamp"];
    // 24 characters: "YYYY-MM-DDTHH:MM:SS.mmmZ".
    ASSERT_EQ(timestamp.size(), 24u) << timestamp;
    // The first 19 characters keep the date and time to the second. Index 10 holds the 'T', which
    // becomes a blank to match the export's time text.
    std::string export_time = timestamp.substr(0, 19);
    export_time[10] = ' ';

    Session imported;
    ReadSummary summary;
    // The export line is the time, '|', the submitted hex, and a newline.
    ReadSatnogsText(imported, export_time + "|" + fields["frame"] + "\n", summary);
    ASSERT_EQ(imported.store.RecordCount(), 1);
    const TelemetryRecord expected = taken.session.store[1];
    const TelemetryRecord actual = imported.store[1];
    EXPECT_EQ(actual.CaptureTime.view(), expected.CaptureTime.view());
    EXPECT_EQ(actual.PwrTime1, expected.PwrTime1);
    EXPECT_EQ(actual.PwrTime2, expected.PwrTime2);
    EXPECT_EQ(actual.AcbTime1, expected.AcbTime1);
    EXPECT_EQ(actual.AcbTime2, expected.AcbTime2);
    // Guards against the on-board times comparing equal only because both are empty.
    EXPECT_FALSE(actual.PwrTime1.empty());
    for (std::size_t k = 0; k < expected.Values.size(); ++k)
        EXPECT_EQ(actual.Values[k], expected.Values[k]) << Caption(static_cast<ChannelIndex>(k));
    EXPECT_TRUE(
        std::ranges::equal(imported.store.Cells(1).All(), taken.session.store.Cells(1).All()));
    EXPECT_EQ(imported.display.satellite_identification,
              taken.session.display.satellite_identification);
}

INSTANTIATE_TEST_SUITE_P(Beacons, SatnogsRoundTripTest,
                         testing::Values(RoundTripCase{"OkrisA", 1, "QT7KVA", 270},
                                         RoundTripCase{"OkrisB", 2, "QT7KVB", 270},
                                         RoundTripCase{"OtherValues", 3, "QT7KVA", 270},
                                         RoundTripCase{"LongFrame", 4, "QT7KVB", 400}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- SatNOGS: the request's exact form ---------------------------------------------------------

TEST(SatnogsRequest, ExactBodyForAFixedBeacon) {
    StationSettings station;
    station.callsign = "DL1ABC";
    station.latitude = 52.52;
    station.longitude = 13.4;
    station.satnogs_url = "http://127.0.0.1:8080/api/telemetry/";
    const Bytes frame = {0x8E, 0x84, 0x00, 0xFF, 0x0A, 0xC0};
    const HttpRequest request = SatnogsRequest(
        station, {.norad = 43803, .reception_time = Time("2021-03-15 13:14:04"), .frame = frame});
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.url, "http://127.0.0.1:8080/api/telemetry/");
    ASSERT_EQ(request.headers.size(), 1u);
    EXPECT_EQ(request.headers[0].first, "Content-Type");
    EXPECT_EQ(request.headers[0].second, "application/x-www-form-urlencoded");
    // The fields come in a fixed order. Colons are escaped as %3A and the version's blank as %20.
    // With coordinates set, the locator is the word longLat and each coordinate has two decimals
    // and a hemisphere letter: 13.4 gives 13.40E.
    EXPECT_EQ(request.body,
              "noradID=43803&source=DL1ABC&timestamp=2021-03-15T13%3A14%3A04.000Z"
              "&frame=8E8400FF0AC0&locator=longLat&longitude=13.40E&latitude=52.52N"
              "&version=okris-decoder%20" +
                  std::string(kProgramVersion));
}

TEST(SatnogsRequest, LocatorCentreWhenNoCoordinates) {
    StationSettings station;
    station.callsign = "DL1ABC";
    station.locator = "FN20";
    const Bytes frame = {0x01};
    const HttpRequest request = SatnogsRequest(
        station, {.norad = 1, .reception_time = Time("2021-03-15 13:14:04"), .frame = frame});
    // FN20 traced: F (index 5) gives -180 + 5·20 = -80 and N (index 13) gives -90 + 13·10 = 40.
    // The digits 2 and 0 add 2·2 = 4 and 0, giving the square -76..-74 by 40..41. Its centre, -75
    // and 40.5, prints as 75.00W and 40.50N.
    EXPECT_NE(request.body.find("&longitude=75.00W&latitude=40.50N&"), std::string::npos)
        << request.body;
    // An unset satnogs_url falls back to the default.
    EXPECT_EQ(request.url, kDefaultSatnogsUrl);
}

struct SourceCase {
    const char* name;
    std::string callsign, encoded;
};

class SatnogsSourceEncodingTest : public testing::TestWithParam<SourceCase> {};

TEST_P(SatnogsSourceEncodingTest, SourceIsPercentEncoded) {
    StationSettings station;
    station.callsign = GetParam().callsign;
    station.locator = "JO62";
    const Bytes frame = {0x01};
    const HttpRequest request = SatnogsRequest(
        station, {.norad = 43803, .reception_time = Time("2021-03-15 13:14:04"), .frame = frame});
    // The surrounding '&' pin down the whole field value.
    EXPECT_NE(request.body.find("&source=" + GetParam().encoded + "&"), std::string::npos)
        << request.body;
    EXPECT_EQ(PercentDecoded(GetParam().encoded), GetParam().callsign);
}

// '/' is escaped as %2F, while '-' and lower case pass through unchanged.
INSTANTIATE_TEST_SUITE_P(Callsigns, SatnogsSourceEncodingTest,
                         testing::Values(SourceCase{"Plain", "DL1ABC", "DL1ABC"},
                                         SourceCase{"Portable", "DL1ABC/P", "DL1ABC%2FP"},
                                         SourceCase{"PrefixedPortable", "DL/G4ABC", "DL%2FG4ABC"},
                                         SourceCase{"Ssid", "DL1ABC-1", "DL1ABC-1"},
                                         SourceCase{"LowerCaseKept", "dl1abc", "dl1abc"}),
                         [](const auto& info) { return std::string(info.param.name); });

struct EncodingCase {
    const char* name;
    std::string text, encoded;
};

class PercentEncodingTest : public testing::TestWithParam<EncodingCase> {};

TEST_P(PercentEncodingTest, EncodesAndDecodesBack) {
    EXPECT_EQ(PercentEncoded(GetParam().text), GetParam().encoded);
    EXPECT_EQ(PercentDecoded(GetParam().encoded), GetParam().text);
}

// The unreserved set passes through. A blank becomes %20, never '+', and '&', '=' and '+' are
// escaped because they separate form fields. Each byte of 0x80 or more is escaped on its own in
// upper-case hex. The NUL case needs its length given because the text starts with a NUL.
INSTANTIATE_TEST_SUITE_P(
    Texts, PercentEncodingTest,
    testing::Values(EncodingCase{"Unreserved", "AZaz09-._~", "AZaz09-._~"},
                    EncodingCase{"Blank", "okris-decoder 0.3", "okris-decoder%200.3"},
                    EncodingCase{"FormSeparators", "a&b=c+d", "a%26b%3Dc%2Bd"},
                    EncodingCase{"Percent", "100%", "100%25"},
                    EncodingCase{"Utf8", "\xC3\x84", "%C3%84"},
                    EncodingCase{"ControlAndDelete", std::string("\x00\x7F", 2), "%00%7F"},
                    EncodingCase{"Empty", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PercentDecoding, PlusIsABlankAndABrokenEscapeStays) {
    // Decoding reads '+' as a blank, though encoding never writes one.
    EXPECT_EQ(PercentDecoded("a+b"), "a b");
    EXPECT_EQ(PercentDecoded("%4"), "%4");
    // A non-hex escape is kept as is and decoding resumes after it, so the following %41 still
    // decodes. The next line shows lower-case hex digits are accepted.
    EXPECT_EQ(PercentDecoded("%zz%41"), "%zzA");
    EXPECT_EQ(PercentDecoded("%e2%82%ac"), "\xE2\x82\xAC");
}

struct TimestampCase {
    const char* name;
    sys_time<milliseconds> time;
    std::string text;
};

class SatnogsTimestampTest : public testing::TestWithParam<TimestampCase> {};

TEST_P(SatnogsTimestampTest, IsoWithMillisecondsAndZ) {
    EXPECT_EQ(SatnogsTimestamp(GetParam().time), GetParam().text);
}

// Builds a UTC instant from a civil date, a time of day and milliseconds.
constexpr sys_time<milliseconds> Ms(int y, unsigned mo, unsigned d, int h, int mi, int s, int ms) {
    return sys_days{year{y} / month{mo} / day{d}} + hours{h} + minutes{mi} + seconds{s} +
           milliseconds{ms};
}

// Milliseconds always take three digits, zero-padded: 5 gives .005, 50 gives .050, and 0 gives
// .000.
INSTANTIATE_TEST_SUITE_P(
    Times, SatnogsTimestampTest,
    testing::Values(
        TimestampCase{"Milliseconds", Ms(2021, 3, 15, 13, 14, 4, 940), "2021-03-15T13:14:04.940Z"},
        TimestampCase{"WholeSecond", Ms(2021, 3, 15, 13, 14, 4, 0), "2021-03-15T13:14:04.000Z"},
        TimestampCase{"LeadingZeros", Ms(2021, 3, 15, 13, 14, 4, 5), "2021-03-15T13:14:04.005Z"},
        TimestampCase{"TensOnly", Ms(2021, 3, 15, 13, 14, 4, 50), "2021-03-15T13:14:04.050Z"},
        TimestampCase{"LastOfTheYear", Ms(2019, 12, 31, 23, 59, 59, 999),
                      "2019-12-31T23:59:59.999Z"},
        TimestampCase{"Epoch", Ms(1970, 1, 1, 0, 0, 0, 0), "1970-01-01T00:00:00.000Z"},
        TimestampCase{"LeapDay", Ms(2024, 2, 29, 6, 7, 8, 9), "2024-02-29T06:07:08.009Z"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(UpperHex, UpperCaseWithoutBlanks) {
    const Bytes bytes = {0x00, 0x0A, 0xAB, 0xFF, 0x10};
    // Two upper-case digits per byte with the leading zero kept, so 0x0A gives "0A". No bytes give
    // an empty text.
    EXPECT_EQ(UpperHex(bytes), "000AABFF10");
    EXPECT_EQ(UpperHex({}), "");
}

// ---- InfluxDB line protocol -------------------------------------------------------------------

// The fields of a line: escaped keys as written, values read back.
std::map<std::string, double> FieldsOf(std::string_view line) {
    // measurement,tags fields time: the two unescaped blanks split them.
    std::vector<std::size_t> blanks;
    // A backslash skips the next character, so an escaped blank in a tag or key is not taken for a
    // separator.
    for (std::size_t k = 0; k < line.size(); ++k) {
        if (line[k] == '\\') {
            ++k;
            continue;
        }
        if (line[k] == ' ') blanks.push_back(k);
    }
    EXPECT_EQ(blanks.size(), 2u) << line;
    std::map<std::string, double> fields;
    if (blanks.size() != 2) return fields;
    // The field set lies between the two blanks.
    std::string_view set = line.substr(blanks[0] + 1, blanks[1] - blanks[0] - 1);
    std::string key;
    for (std::size_t k = 0; k <= set.size(); ++k) {
        // Escapes stay in the key as written, so keys compare with InfluxFieldKeys' escaped text.
        if (k < set.size() && set[k] == '\\') {
            key += set.substr(k, 2);
            ++k;
        } else if (k < set.size() && set[k] == '=') {
            // A value runs to the next comma or to the end of the set.
            const auto end = std::min(set.find(',', k), set.size());
            double value = 0;
            // from_chars must consume the whole value, so any suffix after the number, such as an
            // integer marker, fails the check.
            const auto [ptr, ec] = std::from_chars(set.data() + k + 1, set.data() + end, value);
            EXPECT_TRUE(ec == std::errc() && ptr == set.data() + end) << set.substr(k + 1);
            EXPECT_TRUE(fields.emplace(key, value).second) << "key twice: " << key;
            key.clear();
            // k jumps to the comma, and the loop's ++k steps past it to the next key.
            k = end;
        } else if (k < set.size()) {
            key += set[k];
        }
    }
    return fields;
}

TEST(InfluxLine, FieldsAreTheRecordsValuesExactly) {
    for (std::uint32_t seed : {7u, 8u, 9u}) {
        const Bytes beacon = BuildBeaconFrame(RandomBeacon(seed));
        TakenCapture taken = TakeCapture(Kiss({TimeFrame("2021-03-15 13:14:04"), beacon}));
        ASSERT_TRUE(taken.takes.at(0).beacon);
        const ReceivedBeacon& received = *taken.takes[0].beacon;
        const std::string line = InfluxLine("DL1ABC", {.satellite = received.satellite,
                                                       .reception_time = received.reception_time,
                                                       .frame = received.frame});
        const std::map<std::string, double> fields = FieldsOf(line);
        // One field per channel, with no extras.
        ASSERT_EQ(fields.size(), static_cast<std::size_t>(kChannelCount)) << line;
        const TelemetryRecord record = taken.session.store[1];
        for (ChannelIndex i = 0; i < kChannelCount; ++i) {
            const std::string& key = InfluxFieldKeys()[static_cast<std::size_t>(i)];
            ASSERT_TRUE(fields.contains(key)) << key;
            // Exact equality: the number as written must read back to precisely the record's
            // value.
            EXPECT_EQ(fields.at(key), record.Values[static_cast<std::size_t>(i)]) << key;
        }
    }
}

TEST(InfluxLine, MeasurementTagsAndMillisecondTime) {
    const Bytes beacon = Beacon(1, 270, "QT7KVB");
    // Without the KISS type byte, this is the AX.25 frame the point carries.
    const Bytes frame(beacon.begin() + 1, beacon.end());
    const InfluxPoint point{.satellite = Satellite::OkrisB,
                            .reception_time = Time("2021-03-15 13:14:04"),
                            .same_second_index = 0,
                            .frame = frame};
    const std::string line = InfluxLine("DL1ABC", point);
    // The measurement comes first, then the satellite tag, then the station tag, a blank, and the
    // first field with its blanks escaped.
    EXPECT_TRUE(line.starts_with("okris,satellite=OKRIS-B,station=DL1ABC Solar\\ 1/2\\ Volt="))
        << line.substr(0, 80);
    // The time is in milliseconds: the reception second times 1000, plus same_second_index 0.
    EXPECT_TRUE(line.ends_with(" 1615814044000")) << line;
    // A line holds no newline; InfluxRequest joins the lines.
    EXPECT_EQ(line.find('\n'), std::string::npos);
    EXPECT_NE(line.find(",Cmd\\ received=1,"), std::string::npos);
}

struct SameSecondCase {
    const char* name;
    int index;
    std::string time;
};

class InfluxSameSecondTest : public testing::TestWithParam<SameSecondCase> {};

// Beacons of one second in one series: apart by milliseconds, so none overwrites another.
TEST_P(InfluxSameSecondTest, KthBeaconAtSecondPlusK) {
    const Bytes beacon = Beacon(1);
    const Bytes frame(beacon.begin() + 1, beacon.end());
    const std::string line = InfluxLine("DL1ABC", {.satellite = Satellite::OkrisA,
                                                   .reception_time = Time("2021-03-15 13:14:04"),
                                                   .same_second_index = GetParam().index,
                                                   .frame = frame});
    // The last blank precedes the time, 1615814044 × 1000 + index, so index 999 gives …999.
    EXPECT_EQ(line.substr(line.rfind(' ') + 1), GetParam().time);
}

INSTANTIATE_TEST_SUITE_P(Indices, InfluxSameSecondTest,
                         testing::Values(SameSecondCase{"First", 0, "1615814044000"},
                                         SameSecondCase{"Second", 1, "1615814044001"},
                                         SameSecondCase{"Third", 2, "1615814044002"},
                                         SameSecondCase{"Many", 999, "1615814044999"}),
                         [](const auto& info) { return std::string(info.param.name); });

struct StationTagCase {
    const char* name;
    std::string station;
    std::string tags;  // what follows the satellite tag, up to the first field
};

class InfluxEscapingTest : public testing::TestWithParam<StationTagCase> {};

TEST_P(InfluxEscapingTest, StationTagEscaped) {
    const Bytes beacon = Beacon(1);
    const Bytes frame(beacon.begin() + 1, beacon.end());
    const std::string line =
        InfluxLine(GetParam().station, {.satellite = Satellite::OkrisA,
                                        .reception_time = Time("2021-03-15 13:14:04"),
                                        .frame = frame});
    const std::string prefix = "okris,satellite=OKRIS-A" + GetParam().tags + " Solar\\ 1/2\\ Volt=";
    EXPECT_TRUE(line.starts_with(prefix)) << line.substr(0, prefix.size() + 10);
}

// '/' stays unescaped in a tag value. Blank, comma and equals each get a backslash. An empty
// station leaves out ",station=" entirely.
INSTANTIATE_TEST_SUITE_P(Stations, InfluxEscapingTest,
                         testing::Values(StationTagCase{"Plain", "DL1ABC", ",station=DL1ABC"},
                                         StationTagCase{"Slash", "DL1ABC/P", ",station=DL1ABC/P"},
                                         StationTagCase{"Blank", "DL1 ABC", ",station=DL1\\ ABC"},
                                         StationTagCase{"Comma", "A,B", ",station=A\\,B"},
                                         StationTagCase{"Equals", "A=B", ",station=A\\=B"},
                                         StationTagCase{"AllThree", "a b,c=d",
                                                        ",station=a\\ b\\,c\\=d"},
                                         // The protocol has no empty tag value.
                                         StationTagCase{"EmptyLeavesTheTagOut", "", ""}),
                         [](const auto& info) { return std::string(info.param.name); });

struct FieldKeyCase {
    const char* name;
    ChannelIndex channel;
    std::string key;
};

class InfluxFieldKeyTest : public testing::TestWithParam<FieldKeyCase> {};

TEST_P(InfluxFieldKeyTest, CaptionEscapedAndNumberedWhenShared) {
    EXPECT_EQ(InfluxFieldKeys()[static_cast<std::size_t>(GetParam().channel)], GetParam().key);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, InfluxFieldKeyTest,
    testing::Values(FieldKeyCase{"FirstOfASharedCaption", 5, "Battery\\ 1\\ Volt"},
                    FieldKeyCase{"LaterOfASharedCaption", 66, "Battery\\ 1\\ Volt\\ (66)"},
                    FieldKeyCase{"SharedWithinOneBoard", 23, "Batt\\ 1\\ Temp\\ (23)"},
                    FieldKeyCase{"FirstOfThatOne", 12, "Batt\\ 1\\ Temp"},
                    FieldKeyCase{"Unique", 84, "Chassis\\ Temp"},
                    FieldKeyCase{"HashKept", 86, "Temp\\ #4"},
                    FieldKeyCase{"SlashKept", 0, "Solar\\ 1/2\\ Volt"},
                    FieldKeyCase{"LastChannel", 100, "SP\\ -Z\\ Temp\\ (100)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(InfluxFieldKeys, EveryKeyIsItsOwn) {
    const auto& keys = InfluxFieldKeys();
    // FieldsOf above would also reject any key appearing twice in a line.
    EXPECT_EQ(std::set<std::string>(keys.begin(), keys.end()).size(), keys.size());
}

struct InfluxUrlCase {
    const char* name;
    std::string influx_url, request_url;
};

class InfluxRequestUrlTest : public testing::TestWithParam<InfluxUrlCase> {};

TEST_P(InfluxRequestUrlTest, AddsMillisecondPrecision) {
    StationSettings station;
    station.influx_url = GetParam().influx_url;
    const std::vector<std::string> lines = {"a", "b"};
    EXPECT_EQ(InfluxRequest(station, lines).url, GetParam().request_url);
}

// precision=ms goes last, joined by '&' or '?' as the query needs. An existing precision is
// removed wherever it stood and its neighbours are rejoined. An empty query or a trailing '&' gets
// no doubled separator, a fragment is dropped, and userinfo and other parameters stay.
INSTANTIATE_TEST_SUITE_P(
    Urls, InfluxRequestUrlTest,
    testing::Values(InfluxUrlCase{"WithQuery", "http://127.0.0.1:8086/write?db=okris",
                                  "http://127.0.0.1:8086/write?db=okris&precision=ms"},
                    InfluxUrlCase{"WithoutQuery", "http://127.0.0.1:8086/write",
                                  "http://127.0.0.1:8086/write?precision=ms"},
                    InfluxUrlCase{"SeveralParameters", "http://h/write?db=okris&rp=week",
                                  "http://h/write?db=okris&rp=week&precision=ms"},
                    InfluxUrlCase{"OtherPrecisionReplaced", "http://h/write?db=okris&precision=s",
                                  "http://h/write?db=okris&precision=ms"},
                    InfluxUrlCase{"OtherPrecisionFirst", "http://h/write?precision=ns&db=okris",
                                  "http://h/write?db=okris&precision=ms"},
                    InfluxUrlCase{"EmptyQuery", "http://h/write?", "http://h/write?precision=ms"},
                    InfluxUrlCase{"TrailingAmpersand", "http://h/write?db=a&",
                                  "http://h/write?db=a&precision=ms"},
                    InfluxUrlCase{"FragmentDropped", "http://h/write?db=a#x",
                                  "http://h/write?db=a&precision=ms"},
                    InfluxUrlCase{"CredentialsKept", "http://me:pw@h/write?db=a&u=me&p=pw",
                                  "http://me:pw@h/write?db=a&u=me&p=pw&precision=ms"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(InfluxRequest, HeadersAndBody) {
    StationSettings station;
    station.influx_url = "http://h/write?db=okris";
    const std::vector<std::string> lines = {"okris a=1 1", "okris a=2 2", "okris a=3 3"};
    HttpRequest request = InfluxRequest(station, lines);
    EXPECT_EQ(request.method, "POST");
    // Lines are joined by '\n' with no trailing newline.
    EXPECT_EQ(request.body, "okris a=1 1\nokris a=2 2\nokris a=3 3");
    ASSERT_EQ(request.headers.size(), 1u);
    EXPECT_EQ(request.headers[0],
              (std::pair<std::string, std::string>{"Content-Type", "text/plain; charset=utf-8"}));

    // A token adds an Authorization header after Content-Type. Without a token there is only the
    // one header.
    station.influx_token = "s3cret";
    request = InfluxRequest(station, lines);
    ASSERT_EQ(request.headers.size(), 2u);
    EXPECT_EQ(request.headers[1],
              (std::pair<std::string, std::string>{"Authorization", "Token s3cret"}));
}

struct DatabaseCase {
    const char* name;
    std::string url, database;
};

class InfluxDatabaseTest : public testing::TestWithParam<DatabaseCase> {};

TEST_P(InfluxDatabaseTest, NamesTheDbParameter) {
    EXPECT_EQ(InfluxDatabase(GetParam().url), GetParam().database);
}

// db is matched by its exact name, and its value is percent-decoded with '+' read as a blank. The
// first db wins. No db, no query, a fragment only, or an empty value each give an empty text.
INSTANTIATE_TEST_SUITE_P(
    Urls, InfluxDatabaseTest,
    testing::Values(DatabaseCase{"Plain", "http://h:8086/write?db=okris", "okris"},
                    DatabaseCase{"NotFirst", "http://h/write?u=me&db=okris&rp=x", "okris"},
                    DatabaseCase{"PercentEncoded", "http://h/write?db=my%20db", "my db"},
                    DatabaseCase{"PlusIsBlank", "http://h/write?db=my+db", "my db"},
                    DatabaseCase{"SimilarNameIsNotIt", "http://h/write?dbx=a&db=b", "b"},
                    DatabaseCase{"FirstOfTwo", "http://h/write?db=a&db=b", "a"},
                    DatabaseCase{"None", "http://h/write?rp=x", ""},
                    DatabaseCase{"NoQuery", "http://h/write", ""},
                    DatabaseCase{"InTheFragmentOnly", "http://h/write#db=x", ""},
                    DatabaseCase{"EmptyValue", "http://h/write?db=", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- frame values -----------------------------------------------------------------------------

TEST(DecodeFrameValues, ShortFrameReadsMissingCellsAsZero) {
    // Only channels 0 and 100 get raw values here: 100 and 512.
    BeaconContent content = WithRaw({{0, 100}, {100, 512}});
    const Bytes whole = BuildBeaconFrame(content);
    // Cut after channel 0's field (cells 28, 29): the AX.25 frame ends at KISS cell 29.
    const Bytes cut(whole.begin() + 1, whole.begin() + 30);
    std::array<double, kChannelCount> values{};
    // Filling with -1 lets a written zero be told from a value left alone.
    values.fill(-1);
    DecodeFrameValues(cut, values);
    EXPECT_EQ(values[0], ValueOfRawField(0, 100));
    // Channel 100 lies past the cut, so it reads 0 rather than its 512 or the -1.
    EXPECT_EQ(values[100], 0.0);
    // An empty frame zeroes every value, channel 0 included.
    DecodeFrameValues({}, values);
    EXPECT_EQ(values[0], 0.0);
}

}  // namespace
}  // namespace okris
