// The station and forwarding keys of conf.ini: what each text sets, which values are refused and
// how the error names them, locator centres, the coordinate texts SatNOGS gets, URLs as the user
// may see them, the outbox's default place and when conf.ini holds a secret.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "capture_test_support.h"
#include "forward/station_settings.h"

namespace okris {
namespace {

// Every field on one line each, so a failing case shows which differ.
std::string Describe(const StationSettings& s) {
    std::ostringstream out;
    const auto optional = [&](const auto& v) {
        if (v)
            out << *v;
        else
            out << "-";
    };
    out << "callsign=" << s.callsign << "\nlocator=" << s.locator << "\nlatitude=";
    optional(s.latitude);
    out << "\nlongitude=";
    optional(s.longitude);
    out << "\nnorad_a=";
    optional(s.norad_a);
    out << "\nnorad_b=";
    optional(s.norad_b);
    out << "\nsatnogs_forward=" << s.satnogs_forward << "\nsatnogs_url=" << s.satnogs_url
        << "\ninflux_url=" << s.influx_url << "\ninflux_token=" << s.influx_token
        << "\noutbox_path=" << s.outbox_path << "\nsatnogs_db_token=" << s.satnogs_db_token;
    for (const std::string& e : s.ErrorTexts()) out << "\nerror: " << e;
    return out.str();
}

// The defaults with these changes.
StationSettings Expect(const std::function<void(StationSettings&)>& change) {
    StationSettings settings;
    change(settings);
    return settings;
}

struct KeysCase {
    const char* name;
    std::string text;
    StationSettings expected;
};

class StationKeysTest : public testing::TestWithParam<KeysCase> {};

TEST_P(StationKeysTest, SetsTheseSettings) {
    StationSettings settings;
    ApplyStationSettingsText(GetParam().text, settings);
    EXPECT_EQ(Describe(settings), Describe(GetParam().expected));
}

const std::string kDefaultUrl(kDefaultSatnogsUrl);

INSTANTIATE_TEST_SUITE_P(
    Keys, StationKeysTest,
    testing::Values(
        KeysCase{"Empty", "", {}},
        KeysCase{"Everything",
                 "STATION_CALLSIGN=DL1ABC\r\nSTATION_LOCATOR=JO62qm\r\nSTATION_LATITUDE=52.52\r\n"
                 "STATION_LONGITUDE=-13.4\r\nNORAD_QT7KVA=43803\r\nNORAD_QT7KVB=43804\r\n"
                 "SATNOGS_FORWARD=YES\r\nSATNOGS_URL=http://127.0.0.1:8080/api/telemetry/\r\n"
                 "INFLUX_URL=http://127.0.0.1:8086/write?db=okris\r\nINFLUX_TOKEN=abc def\r\n"
                 "OUTBOX_PATH=/var/okris/outbox.sqlite\r\nSATNOGS_DB_TOKEN=0123abcd\r\n",
                 Expect([](StationSettings& s) {
                     s.callsign = "DL1ABC";
                     s.locator = "JO62qm";
                     s.latitude = 52.52;
                     s.longitude = -13.4;
                     s.norad_a = 43803;
                     s.norad_b = 43804;
                     s.satnogs_forward = true;
                     s.satnogs_url = "http://127.0.0.1:8080/api/telemetry/";
                     s.influx_url = "http://127.0.0.1:8086/write?db=okris";
                     s.influx_token = "abc def";
                     s.outbox_path = "/var/okris/outbox.sqlite";
                     s.satnogs_db_token = "0123abcd";
                 })},
        // Keys ignore case, values keep theirs; blanks and tabs around both go.
        KeysCase{"KeysIgnoreCaseValuesKeepIt",
                 "station_callsign = dl1abc/p\n\tInflux_Token\t=\tMiXeD\t\nsatnogs_forward=yes\n",
                 Expect([](StationSettings& s) {
                     s.callsign = "dl1abc/p";
                     s.satnogs_forward = true;
                     s.influx_token = "MiXeD";
                 })},
        KeysCase{
            "LaterLineWins",
            "STATION_CALLSIGN=DL1ABC\nNORAD_QT7KVA=1\nSTATION_CALLSIGN=DL2XYZ\nNORAD_QT7KVA=2\n",
            Expect([](StationSettings& s) {
                s.callsign = "DL2XYZ";
                s.norad_a = 2;
            })},
        KeysCase{"LaterEmptyLineUnsets", "NORAD_QT7KVB=43804\nNORAD_QT7KVB=\n", {}},
        KeysCase{"ForwardNoAfterYes", "SATNOGS_FORWARD=YES\nSATNOGS_FORWARD=no\n", {}},
        KeysCase{"EmptySatnogsUrlIsTheDefault", "SATNOGS_URL=http://a/\nSATNOGS_URL=\n", {}},
        KeysCase{"PlusSignAndIntegerDegrees", "STATION_LATITUDE=+52\nSTATION_LONGITUDE=13\n",
                 Expect([](StationSettings& s) {
                     s.latitude = 52.0;
                     s.longitude = 13.0;
                 })},
        KeysCase{"LimitsIncluded", "STATION_LATITUDE=-90\nSTATION_LONGITUDE=180\n",
                 Expect([](StationSettings& s) {
                     s.latitude = -90.0;
                     s.longitude = 180.0;
                 })},
        KeysCase{"HttpsAndUpperCaseScheme", "INFLUX_URL=HTTPS://influx.example.org/write?db=a\n",
                 Expect([](StationSettings& s) {
                     s.influx_url = "HTTPS://influx.example.org/write?db=a";
                 })},
        KeysCase{"CommentsAndOtherKeysChangeNothing",
                 "#STATION_CALLSIGN=DL1ABC\nKISS_SOURCE=tcp:localhost:8001\nSCREENSHOT=NO\n"
                 "[General]\nSTATION_CALLSIGN\n",
                 {}},
        KeysCase{"ByteOrderMarkBeforeFirstKey", "\xEF\xBB\xBFNORAD_QT7KVA=43803\n",
                 Expect([](StationSettings& s) { s.norad_a = 43803; })},
        // The SatNOGS DB takes a station name of up to 45 characters.
        KeysCase{"CallsignOf45Characters", "STATION_CALLSIGN=" + std::string(43, 'A') + "/P\n",
                 Expect([](StationSettings& s) { s.callsign = std::string(43, 'A') + "/P"; })},
        KeysCase{
            "IPv6HostWithPort", "INFLUX_URL=http://[::1]:8086/write?db=okris\n",
            Expect([](StationSettings& s) { s.influx_url = "http://[::1]:8086/write?db=okris"; })},
        KeysCase{"LastLineWithoutLineEnd", "NORAD_QT7KVA=7\nSTATION_LOCATOR=JO62",
                 Expect([](StationSettings& s) {
                     s.locator = "JO62";
                     s.norad_a = 7;
                 })}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- refused values ---------------------------------------------------------------------------

struct ErrorCase {
    const char* name;
    std::string text;
    std::vector<std::string> errors;        // each must start with "KEY: "
    std::vector<std::string> reason_words;  // words one of the errors must hold
};

class StationErrorsTest : public testing::TestWithParam<ErrorCase> {};

TEST_P(StationErrorsTest, NamesTheKeyAndTheReason) {
    StationSettings settings;
    ApplyStationSettingsText(GetParam().text, settings);
    const std::vector<std::string> errors = settings.ErrorTexts();
    ASSERT_EQ(errors.size(), GetParam().errors.size()) << Describe(settings);
    for (std::size_t k = 0; k < errors.size(); ++k) {
        EXPECT_TRUE(errors[k].starts_with(GetParam().errors[k] + ": ")) << errors[k];
        EXPECT_GT(errors[k].size(), GetParam().errors[k].size() + 4) << "no reason: " << errors[k];
    }
    for (const std::string& word : GetParam().reason_words) {
        bool found = false;
        for (const std::string& e : errors) found = found || e.find(word) != e.npos;
        EXPECT_TRUE(found) << word << " missing in " << Describe(settings);
    }
}

// A refused value is not used: the key reads as not set (and an earlier line of it is gone).
TEST_P(StationErrorsTest, RefusedValuesAreNotUsed) {
    StationSettings settings;
    ApplyStationSettingsText(GetParam().text, settings);
    const StationSettings defaults;
    for (const std::string& e : settings.ErrorTexts()) {
        if (e.starts_with("STATION_CALLSIGN:")) {
            EXPECT_EQ(settings.callsign, "");
        }
        if (e.starts_with("STATION_LOCATOR:")) {
            EXPECT_EQ(settings.locator, "");
        }
        if (e.starts_with("NORAD_QT7KVA:")) {
            EXPECT_FALSE(settings.norad_a);
        }
        if (e.starts_with("NORAD_QT7KVB:")) {
            EXPECT_FALSE(settings.norad_b);
        }
        if (e.starts_with("STATION_LATITUDE:")) {
            EXPECT_FALSE(settings.latitude);
        }
        if (e.starts_with("STATION_LONGITUDE:")) {
            EXPECT_FALSE(settings.longitude);
        }
        if (e.starts_with("SATNOGS_URL:")) {
            EXPECT_EQ(settings.satnogs_url, defaults.satnogs_url);
        }
        if (e.starts_with("INFLUX_URL:")) {
            EXPECT_FALSE(settings.InfluxOn());
        }
        if (e.starts_with("SATNOGS_FORWARD:")) {
            EXPECT_FALSE(settings.satnogs_forward);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Values, StationErrorsTest,
    testing::Values(
        ErrorCase{"CallsignWithBlank",
                  "STATION_CALLSIGN=DL1 ABC\n",
                  {"STATION_CALLSIGN"},
                  {"\"DL1 ABC\""}},
        ErrorCase{"CallsignWithComma", "STATION_CALLSIGN=DL1,ABC\n", {"STATION_CALLSIGN"}, {}},
        ErrorCase{"CallsignLongerThanSatnogsTakes",
                  "STATION_CALLSIGN=" + std::string(46, 'A') + "\n",
                  {"STATION_CALLSIGN"},
                  {"45 characters"}},
        ErrorCase{"LocatorFiveCharacters",
                  "STATION_LOCATOR=JO62q\n",
                  {"STATION_LOCATOR"},
                  {"JO62q", "Maidenhead"}},
        ErrorCase{"LocatorFieldBeyondR", "STATION_LOCATOR=SO62\n", {"STATION_LOCATOR"}, {}},
        ErrorCase{"LocatorSubsquareBeyondX", "STATION_LOCATOR=JO62qy\n", {"STATION_LOCATOR"}, {}},
        ErrorCase{"LocatorZeroForO", "STATION_LOCATOR=J062\n", {"STATION_LOCATOR"}, {}},
        ErrorCase{"LatitudeBeyond90",
                  "STATION_LATITUDE=90.5\nSTATION_LONGITUDE=0\n",
                  {"STATION_LATITUDE"},
                  {"-90 to 90"}},
        ErrorCase{"LongitudeBeyond180",
                  "STATION_LATITUDE=0\nSTATION_LONGITUDE=-180.01\n",
                  {"STATION_LONGITUDE"},
                  {"-180 to 180"}},
        ErrorCase{"LatitudeWithDecimalComma",
                  "STATION_LATITUDE=52,5\nSTATION_LONGITUDE=13\n",
                  {"STATION_LATITUDE"},
                  {"52,5"}},
        ErrorCase{"LatitudeWithTwoSigns",
                  "STATION_LATITUDE=+-52\nSTATION_LONGITUDE=13\n",
                  {"STATION_LATITUDE"},
                  {}},
        ErrorCase{"LatitudeInScientificForm",
                  "STATION_LATITUDE=5.2e1\nSTATION_LONGITUDE=13\n",
                  {"STATION_LATITUDE"},
                  {}},
        ErrorCase{"LatitudeNotANumber",
                  "STATION_LATITUDE=nan\nSTATION_LONGITUDE=13\n",
                  {"STATION_LATITUDE"},
                  {}},
        ErrorCase{"LatitudeWithHemisphereLetter",
                  "STATION_LATITUDE=52.5N\nSTATION_LONGITUDE=1\n",
                  {"STATION_LATITUDE"},
                  {}},
        ErrorCase{"LatitudeWithoutLongitude",
                  "STATION_LATITUDE=52.5\n",
                  {"STATION_LATITUDE/STATION_LONGITUDE"},
                  {"both"}},
        ErrorCase{"LongitudeWithoutLatitude",
                  "STATION_LONGITUDE=13\n",
                  {"STATION_LATITUDE/STATION_LONGITUDE"},
                  {"both"}},
        ErrorCase{"NoradZero", "NORAD_QT7KVA=0\n", {"NORAD_QT7KVA"}, {"\"0\""}},
        ErrorCase{"NoradNegative", "NORAD_QT7KVA=-5\n", {"NORAD_QT7KVA"}, {}},
        ErrorCase{"NoradWithLetters", "NORAD_QT7KVB=4380x\n", {"NORAD_QT7KVB"}, {}},
        ErrorCase{"NoradFraction", "NORAD_QT7KVB=43803.0\n", {"NORAD_QT7KVB"}, {}},
        ErrorCase{"NoradTooLarge", "NORAD_QT7KVB=99999999999\n", {"NORAD_QT7KVB"}, {}},
        ErrorCase{"ForwardTrue", "SATNOGS_FORWARD=true\n", {"SATNOGS_FORWARD"}, {"YES", "NO"}},
        ErrorCase{
            "SatnogsUrlFtp", "SATNOGS_URL=ftp://db.satnogs.org/\n", {"SATNOGS_URL"}, {"http"}},
        ErrorCase{"InfluxUrlWithoutScheme",
                  "INFLUX_URL=127.0.0.1:8086/write?db=okris\n",
                  {"INFLUX_URL"},
                  {}},
        ErrorCase{"InfluxUrlWithoutHost",
                  "INFLUX_URL=http:///write?db=okris\n",
                  {"INFLUX_URL"},
                  {"host"}},
        ErrorCase{"InfluxUrlWithBlank", "INFLUX_URL=http://host/wr ite\n", {"INFLUX_URL"}, {}},
        // Qt, as RFC 3986, ends the host part at the first "/", "?" or "#" and the user part at
        // the first "@": such a password takes the request to another host, or to none.
        ErrorCase{"SlashInPassword",
                  "INFLUX_URL=http://me:hun/ter2@host/write?db=okris\n",
                  {"INFLUX_URL"},
                  {"%2F"}},
        ErrorCase{"AtInPassword",
                  "SATNOGS_URL=https://me:hun@ter2@db.example.org/api/telemetry/\n",
                  {"SATNOGS_URL"},
                  {"%40"}},
        ErrorCase{"QuestionMarkInPassword",
                  "INFLUX_URL=http://me:hun?ter2@host/write\n",
                  {"INFLUX_URL"},
                  {"port"}},
        ErrorCase{"PortNotANumber", "INFLUX_URL=http://host:80a/write\n", {"INFLUX_URL"}, {"port"}},
        // In file order, each naming its own key.
        ErrorCase{"SeveralInFileOrder",
                  "NORAD_QT7KVB=x\nSTATION_CALLSIGN=A B\nSATNOGS_FORWARD=maybe\n",
                  {"NORAD_QT7KVB", "STATION_CALLSIGN", "SATNOGS_FORWARD"},
                  {}},
        // A later valid line of the key takes its earlier line's error away.
        ErrorCase{"LaterValidLineClearsTheError", "NORAD_QT7KVA=x\nNORAD_QT7KVA=43803\n", {}, {}},
        ErrorCase{
            "LaterInvalidLineWins", "NORAD_QT7KVA=43803\nNORAD_QT7KVA=x\n", {"NORAD_QT7KVA"}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Secrets never reach an error text, however the value is wrong.
struct SecretCase {
    const char* name;
    std::string text;
    std::string secret;
};

class SecretErrorsTest : public testing::TestWithParam<SecretCase> {};

TEST_P(SecretErrorsTest, ErrorNeverQuotesTheSecret) {
    StationSettings settings;
    ApplyStationSettingsText(GetParam().text, settings);
    const std::vector<std::string> errors = settings.ErrorTexts();
    ASSERT_EQ(errors.size(), 1u) << Describe(settings);
    EXPECT_EQ(errors[0].find(GetParam().secret), std::string::npos) << errors[0];
}

INSTANTIATE_TEST_SUITE_P(
    Secrets, SecretErrorsTest,
    testing::Values(
        SecretCase{"PasswordInAnFtpUrl", "INFLUX_URL=ftp://me:hunter2@host/write\n", "hunter2"},
        SecretCase{"PasswordInAUrlWithoutHost", "INFLUX_URL=http://me:hunter2@/write\n", "hunter2"},
        SecretCase{"QueryPasswordInAUrlWithBlank", "INFLUX_URL=http://h/w rite?p=hunter2\n",
                   "hunter2"},
        SecretCase{"SlashInPassword", "INFLUX_URL=http://me:hun/ter2@host/write\n", "ter2"},
        SecretCase{"AtInPassword", "INFLUX_URL=http://me:hun@ter2@host/write\n", "hun"},
        SecretCase{"HashInPassword", "INFLUX_URL=http://me:hun#ter2@host/write\n", "hun"},
        SecretCase{"TokenWithControlCharacter", "INFLUX_TOKEN=hunter2\x01xyz\n", "hunter2"},
        SecretCase{"DbTokenWithControlCharacter", "SATNOGS_DB_TOKEN=hunter2\x7Fxyz\n", "hunter2"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StationSettingsFile, ReadsTheFileAndKeepsSettingsWhenThereIsNone) {
    test_support::TempFolder folder;
    test_support::WriteFile(folder / "conf.ini", "NORAD_QT7KVA=43803\r\nSTATION_LOCATOR=JO62\r\n");
    StationSettings settings;
    settings.callsign = "DL1ABC";
    ASSERT_TRUE(ApplyStationSettingsFile(folder / "conf.ini", settings));
    EXPECT_EQ(settings.norad_a, 43803);
    EXPECT_EQ(settings.locator, "JO62");
    EXPECT_EQ(settings.callsign, "DL1ABC");

    StationSettings untouched;
    untouched.callsign = "DL1ABC";
    EXPECT_FALSE(ApplyStationSettingsFile(folder / "missing.ini", untouched));
    EXPECT_EQ(Describe(untouched),
              Describe(Expect([](StationSettings& s) { s.callsign = "DL1ABC"; })));
}

// ---- locators and positions -------------------------------------------------------------------

struct LocatorCase {
    const char* name;
    std::string locator;
    std::optional<StationPosition> centre;
};

class LocatorCentreTest : public testing::TestWithParam<LocatorCase> {};

TEST_P(LocatorCentreTest, GivesTheCentre) {
    const std::optional<StationPosition> centre = LocatorCentre(GetParam().locator);
    ASSERT_EQ(centre.has_value(), GetParam().centre.has_value());
    if (!centre) return;
    EXPECT_NEAR(centre->latitude, GetParam().centre->latitude, 1e-9);
    EXPECT_NEAR(centre->longitude, GetParam().centre->longitude, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Locators, LocatorCentreTest,
    testing::Values(
        LocatorCase{"Square", "JO62", StationPosition{52.5, 13.0}},
        LocatorCase{"SquareLowerCase", "jo62", StationPosition{52.5, 13.0}},
        // q: 16 x 5' east of 12 degrees, plus half of 5'; m: 12 x 2.5' north of 52, plus 1.25'.
        LocatorCase{"Subsquare", "JO62qm", StationPosition{52.0 + 31.25 / 60, 12.0 + 82.5 / 60}},
        LocatorCase{"SubsquareMixedCase", "jO62QM",
                    StationPosition{52.0 + 31.25 / 60, 12.0 + 82.5 / 60}},
        LocatorCase{"SouthWestCorner", "AA00", StationPosition{-89.5, -179.0}},
        LocatorCase{"NorthEastCorner", "RR99", StationPosition{89.5, 179.0}},
        LocatorCase{"SouthWestSubsquare", "AA00aa",
                    StationPosition{-90 + 1.25 / 60, -180 + 2.5 / 60}},
        LocatorCase{"NorthEastSubsquare", "RR99xx",
                    StationPosition{90 - 1.25 / 60, 180 - 2.5 / 60}},
        LocatorCase{"SouthernHemisphere", "QF56", StationPosition{-33.5, 151.0}},
        LocatorCase{"WesternHemisphere", "FN20", StationPosition{40.5, -75.0}},
        LocatorCase{"ThreeCharacters", "JO6", std::nullopt},
        LocatorCase{"FiveCharacters", "JO62q", std::nullopt},
        LocatorCase{"EightCharacters", "JO62qm12", std::nullopt},
        LocatorCase{"FieldS", "SO62", std::nullopt},
        LocatorCase{"DigitForField", "J062", std::nullopt},
        LocatorCase{"LetterForSquare", "JOA2", std::nullopt},
        LocatorCase{"SubsquareY", "JO62ym", std::nullopt},
        LocatorCase{"DigitForSubsquare", "JO621m", std::nullopt},
        LocatorCase{"Empty", "", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

struct PositionCase {
    const char* name;
    std::string text;
    std::optional<StationPosition> position;
};

class StationPositionTest : public testing::TestWithParam<PositionCase> {};

TEST_P(StationPositionTest, GivesThisPosition) {
    StationSettings settings;
    ApplyStationSettingsText(GetParam().text, settings);
    const std::optional<StationPosition> position = settings.Position();
    ASSERT_EQ(position.has_value(), GetParam().position.has_value());
    if (!position) return;
    EXPECT_DOUBLE_EQ(position->latitude, GetParam().position->latitude);
    EXPECT_DOUBLE_EQ(position->longitude, GetParam().position->longitude);
}

INSTANTIATE_TEST_SUITE_P(
    Positions, StationPositionTest,
    testing::Values(
        PositionCase{"Nothing", "", std::nullopt},
        PositionCase{"LocatorAlone", "STATION_LOCATOR=JO62\n", StationPosition{52.5, 13.0}},
        PositionCase{"CoordinatesAlone", "STATION_LATITUDE=52.52\nSTATION_LONGITUDE=13.4\n",
                     StationPosition{52.52, 13.4}},
        PositionCase{"CoordinatesWinOverLocator",
                     "STATION_LATITUDE=-33.87\nSTATION_LOCATOR=JO62\nSTATION_LONGITUDE=151.21\n",
                     StationPosition{-33.87, 151.21}},
        PositionCase{"OneCoordinateFallsBackToLocator",
                     "STATION_LOCATOR=JO62\nSTATION_LATITUDE=10\n", StationPosition{52.5, 13.0}},
        PositionCase{"RefusedCoordinateFallsBackToLocator",
                     "STATION_LOCATOR=JO62\nSTATION_LATITUDE=100\nSTATION_LONGITUDE=10\n",
                     StationPosition{52.5, 13.0}},
        PositionCase{"RefusedLocatorGivesNothing", "STATION_LOCATOR=JO6\n", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StationSettingsNorad, EachSatelliteHasItsOwn) {
    StationSettings settings;
    ApplyStationSettingsText("NORAD_QT7KVB=43804\n", settings);
    EXPECT_EQ(settings.NoradOf(Satellite::OkrisA), std::nullopt);
    EXPECT_EQ(settings.NoradOf(Satellite::OkrisB), 43804);
    ApplyStationSettingsText("NORAD_QT7KVA=43803\n", settings);
    EXPECT_EQ(settings.NoradOf(Satellite::OkrisA), 43803);
    EXPECT_EQ(settings.NoradOf(Satellite::OkrisB), 43804);
}

// ---- coordinate texts -------------------------------------------------------------------------

struct CoordinateCase {
    const char* name;
    double degrees;
    std::string latitude, longitude;
};

class CoordinateTextTest : public testing::TestWithParam<CoordinateCase> {};

TEST_P(CoordinateTextTest, TwoDecimalsAndHemisphere) {
    EXPECT_EQ(LatitudeText(GetParam().degrees), GetParam().latitude);
    EXPECT_EQ(LongitudeText(GetParam().degrees), GetParam().longitude);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, CoordinateTextTest,
    testing::Values(CoordinateCase{"Berlin", 52.52, "52.52N", "52.52E"},
                    CoordinateCase{"PadsToTwoDecimals", 13.4, "13.40N", "13.40E"},
                    CoordinateCase{"Whole", 13.0, "13.00N", "13.00E"},
                    CoordinateCase{"Negative", -33.8688, "33.87S", "33.87W"},
                    CoordinateCase{"RoundsUp", 52.5208333, "52.52N", "52.52E"},
                    CoordinateCase{"RoundsUpAcrossTheUnit", 179.999, "180.00N", "180.00E"},
                    CoordinateCase{"Zero", 0.0, "0.00N", "0.00E"},
                    CoordinateCase{"NegativeZero", -0.0, "0.00N", "0.00E"},
                    // Rounds to zero: no southern or western zero.
                    CoordinateCase{"TinyNegative", -0.001, "0.00N", "0.00E"},
                    CoordinateCase{"SmallNegative", -0.1, "0.10S", "0.10W"},
                    CoordinateCase{"Limit", -180.0, "180.00S", "180.00W"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- URLs, the outbox's place and secrets -----------------------------------------------------

struct UrlCase {
    const char* name;
    std::string url, shown;
};

class UrlWithoutCredentialsTest : public testing::TestWithParam<UrlCase> {};

TEST_P(UrlWithoutCredentialsTest, ShowsNoUserOrPassword) {
    EXPECT_EQ(UrlWithoutCredentials(GetParam().url), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Urls, UrlWithoutCredentialsTest,
    testing::Values(
        UrlCase{"NoCredentials", "http://127.0.0.1:8086/write?db=okris",
                "http://127.0.0.1:8086/write?db=okris"},
        UrlCase{"UserAndPassword", "http://me:hunter2@127.0.0.1:8086/write?db=okris",
                "http://127.0.0.1:8086/write?db=okris"},
        UrlCase{"UserOnly", "https://me@influx.example.org/write",
                "https://influx.example.org/write"},
        UrlCase{"AtInPassword", "http://me:hun@ter2@host/write", "http://host/write"},
        UrlCase{"SlashInPassword", "http://me:hun/ter2@host/write", "http://host/write"},
        UrlCase{"NoPath", "http://me:pw@host", "http://host"},
        UrlCase{"AtInQueryIsNoUser", "http://host/write?db=a@b", "http://host/write?db=a@b"},
        UrlCase{"InfluxQueryCredentials", "http://host/write?db=okris&u=me&p=hunter2",
                "http://host/write?db=okris"},
        UrlCase{"InfluxQueryCredentialsFirst", "http://host/write?p=hunter2&db=okris",
                "http://host/write?db=okris"},
        UrlCase{"OnlyQueryCredentials", "http://host/write?u=me&p=hunter2", "http://host/write"},
        UrlCase{"OtherParametersStartingWithP", "http://host/write?precision=s&db=x",
                "http://host/write?precision=s&db=x"},
        UrlCase{"Empty", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

struct OutboxPathCase {
    const char* name;
    std::string xdg_state_home, home;
    std::string path;
};

class DefaultOutboxPathTest : public testing::TestWithParam<OutboxPathCase> {};

TEST_P(DefaultOutboxPathTest, FollowsTheXdgRules) {
    EXPECT_EQ(DefaultOutboxPath(GetParam().xdg_state_home, GetParam().home).string(),
              GetParam().path);
}

INSTANTIATE_TEST_SUITE_P(
    Places, DefaultOutboxPathTest,
    testing::Values(OutboxPathCase{"XdgStateHome", "/xdg/state", "/home/ham",
                                   "/xdg/state/okris/outbox.sqlite"},
                    OutboxPathCase{"XdgStateHomeWithSlash", "/xdg/state/", "/home/ham",
                                   "/xdg/state/okris/outbox.sqlite"},
                    OutboxPathCase{"HomeWhenUnset", "", "/home/ham",
                                   "/home/ham/.local/state/okris/outbox.sqlite"},
                    OutboxPathCase{"RelativeXdgIgnored", "state", "/home/ham",
                                   "/home/ham/.local/state/okris/outbox.sqlite"},
                    OutboxPathCase{"XdgWithoutHome", "/xdg", "", "/xdg/okris/outbox.sqlite"},
                    OutboxPathCase{"NeitherGivesNothing", "", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

struct SecretTextCase {
    const char* name;
    std::string text;
    bool holds_secret;
};

class SettingsTextSecretTest : public testing::TestWithParam<SecretTextCase> {};

TEST_P(SettingsTextSecretTest, TellsWhetherTheTextHoldsASecret) {
    EXPECT_EQ(SettingsTextHoldsSecret(GetParam().text), GetParam().holds_secret);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, SettingsTextSecretTest,
    testing::Values(
        SecretTextCase{"Nothing", "", false},
        SecretTextCase{"StationOnly",
                       "STATION_CALLSIGN=DL1ABC\nINFLUX_URL=http://h:8086/write?db=okris\n", false},
        SecretTextCase{"InfluxToken", "INFLUX_TOKEN=abc\n", true},
        SecretTextCase{"InfluxTokenLowerCaseKey", "influx_token = abc\r\n", true},
        SecretTextCase{"EmptyInfluxToken", "INFLUX_TOKEN=\n", false},
        SecretTextCase{"DbToken", "KISS_SOURCE=x\nSATNOGS_DB_TOKEN=0123\n", true},
        SecretTextCase{"PasswordInInfluxUrl", "INFLUX_URL=http://me:pw@h:8086/write?db=okris\n",
                       true},
        SecretTextCase{"QueryPasswordInInfluxUrl", "INFLUX_URL=http://h/write?db=okris&p=pw\n",
                       true},
        SecretTextCase{"PasswordInSatnogsUrl", "SATNOGS_URL=https://me:pw@db.example.org/api/\n",
                       true},
        // An earlier line still stands in the file, whatever a later line says.
        SecretTextCase{"OverriddenTokenStillInTheFile", "INFLUX_TOKEN=abc\nINFLUX_TOKEN=\n", true}),
    [](const auto& info) { return std::string(info.param.name); });

// What a server or Qt sends back may quote a secret in any form: none of it may show.
struct MaskCase {
    const char* name;
    std::string settings, text, secret;  // `secret` must be gone from the result
};

class WithoutSecretsTest : public testing::TestWithParam<MaskCase> {};

TEST_P(WithoutSecretsTest, NoSecretShows) {
    StationSettings settings;
    ApplyStationSettingsText(GetParam().settings, settings);
    const std::string shown = WithoutSecrets(GetParam().text, settings);
    EXPECT_EQ(shown.find(GetParam().secret), std::string::npos) << shown;
    EXPECT_NE(shown.find("said"), std::string::npos) << shown;  // the rest is kept
}

INSTANTIATE_TEST_SUITE_P(
    Secrets, WithoutSecretsTest,
    testing::Values(
        MaskCase{"InfluxToken", "INFLUX_TOKEN=s3cr3t-tok", "server said: bad s3cr3t-tok",
                 "s3cr3t-tok"},
        MaskCase{"DbToken", "SATNOGS_DB_TOKEN=abc123def", "said Token abc123def", "abc123def"},
        MaskCase{"UrlPassword", "INFLUX_URL=http://joe:pa55word@127.0.0.1:8086/write?db=x",
                 "said http://joe:pa55word@127.0.0.1:8086/write?db=x refused", "pa55word"},
        MaskCase{"PasswordAlone", "INFLUX_URL=http://joe:pa55word@127.0.0.1:8086/write?db=x",
                 "said the password pa55word is wrong", "pa55word"},
        MaskCase{"QueryPassword", "INFLUX_URL=http://127.0.0.1:8086/write?db=x&u=joe&p=a%2Bb%21",
                 "said p=a+b! is wrong", "a+b!"},
        // Qt sends, and a server may quote, the password decoded.
        MaskCase{"EncodedSlashInPassword",
                 "INFLUX_URL=http://joe:pa%2Fss%2Bw0rd@127.0.0.1:8086/write?db=x",
                 "said pa/ss+w0rd is wrong", "pa/ss+w0rd"},
        MaskCase{"PlusInPassword", "INFLUX_URL=http://joe:pa+ss@127.0.0.1:8086/write?db=x",
                 "said pa+ss is wrong", "pa+ss"},
        MaskCase{"QueryPasswordAsWritten",
                 "INFLUX_URL=http://127.0.0.1:8086/write?db=x&u=joe&p=a%2Bb%21",
                 "said p=a%2Bb%21 is wrong", "a%2Bb%21"}),
    [](const auto& info) { return std::string(info.param.name); });

// A URL given to the masker directly (not through conf.ini, which refuses these): however a parser
// splits the password at a "/" or "@", no part of it shows.
struct SplitPasswordCase {
    const char* name;
    std::string url, text;
};

class SplitPasswordTest : public testing::TestWithParam<SplitPasswordCase> {};

TEST_P(SplitPasswordTest, NoPartOfThePasswordShows) {
    StationSettings settings;
    settings.influx_url = GetParam().url;
    const std::string shown = WithoutSecrets(GetParam().text, settings);
    for (const std::string part : {"hun", "ter2"})
        EXPECT_EQ(shown.find(part), std::string::npos) << shown;
    EXPECT_NE(shown.find("said"), std::string::npos) << shown;
}

INSTANTIATE_TEST_SUITE_P(
    Urls, SplitPasswordTest,
    testing::Values(
        SplitPasswordCase{"SlashAsWritten", "http://me:hun/ter2@host/write",
                          "said the password hun/ter2 is wrong"},
        // What QUrl::errorString() says of that URL.
        SplitPasswordCase{"SlashAsQtReadsIt", "http://me:hun/ter2@host/write",
                          "said Invalid port or port number out of range; source was "
                          "\"http://me:hun/ter2@host/write\"; scheme = \"http\", host = \"me\", "
                          "path = \"/ter2@host/write\""},
        SplitPasswordCase{"AtAsQtReadsIt", "http://me:hun@ter2@host/write",
                          "said Invalid hostname (contains invalid characters); source was "
                          "\"http://me:hun@ter2@host/write\"; scheme = \"http\", userinfo = "
                          "\"me:hun\", host = \"\", path = \"/write\""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace okris
