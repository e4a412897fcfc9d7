// The settings table, key by key: every key takes its default, refuses a bad value with its own
// error, is read by the part the table names, and has its value masked and its file kept from
// others when the table calls it a secret.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "capture_test_support.h"
#include "export/setting_update.h"
#include "forward/station_settings.h"
#include "settings/setting_error.h"
#include "settings/setting_secrets.h"
#include "settings/setting_table.h"
#include "settings/startup_settings.h"

namespace okris {

// A failing case names its key.
void PrintTo(const SettingRow& row, std::ostream* out) {
    *out << row.name;
}

namespace {

// A value each key takes, different from its default (the URLs carry credentials, so a URL key's
// secret shows), and one it refuses; keys that take anything have none.
struct Sample {
    SettingKey key;
    std::string good;
    std::optional<std::string> bad;
};

const std::array<Sample, 19> kSamples = {{
    {SettingKey::ImagePath, "/pics/", std::nullopt},
    {SettingKey::Screenshot, "NO", std::nullopt},
    {SettingKey::OkrisOnly, "YES", std::nullopt},
    {SettingKey::KissSource, "127.0.0.1:8001", std::nullopt},
    {SettingKey::CapturePath, "/captures", std::nullopt},
    {SettingKey::ChartAxis, "TIME", std::nullopt},
    {SettingKey::ChartBars, "NO", "LINE"},
    {SettingKey::StationCallsign, "DL1ABC", "DL 1ABC"},
    {SettingKey::StationLocator, "JO62qm", "JO"},
    {SettingKey::StationLatitude, "52.52", "north"},
    {SettingKey::StationLongitude, "-13.4", "east"},
    {SettingKey::NoradQt7kva, "99991", "abc"},
    {SettingKey::NoradQt7kvb, "99992", "-5"},
    {SettingKey::SatnogsForward, "YES", "maybe"},
    {SettingKey::SatnogsUrl, "https://me:pw9Zq@db.example.org/api/telemetry/",
     "ftp://db.example.org/"},
    {SettingKey::InfluxUrl, "http://me:pw9Zq@127.0.0.1:8086/write?db=okris",
     "127.0.0.1:8086/write"},
    {SettingKey::InfluxToken, "s3cretToken", "s3cret\x01Token"},
    {SettingKey::OutboxPath, "/var/tmp/o.sqlite", std::nullopt},
    {SettingKey::SatnogsDbToken, "abc123Token", "abc\x7F"},
}};

const Sample& SampleOf(SettingKey key) {
    return *std::ranges::find(kSamples, key, &Sample::key);
}

std::string Line(const SettingRow& row, std::string_view value) {
    return std::string(row.name) + "=" + std::string(value) + "\n";
}

std::string Describe(const StationSettings& s) {
    std::ostringstream out;
    const auto optional = [&](const auto& v) {
        if (v)
            out << *v;
        else
            out << "-";
    };
    out << s.callsign << "|" << s.locator << "|";
    optional(s.latitude);
    out << "|";
    optional(s.longitude);
    out << "|";
    optional(s.norad_a);
    out << "|";
    optional(s.norad_b);
    out << "|" << s.satnogs_forward << "|" << s.satnogs_url << "|" << s.influx_url << "|"
        << s.influx_token << "|" << s.outbox_path << "|" << s.satnogs_db_token;
    for (const std::string& e : s.ErrorTexts()) out << "|error: " << e;
    return out.str();
}

std::string Describe(const StartupSettings& s) {
    std::ostringstream out;
    out << s.image_path << "|" << s.snapshot_button_visible << "|" << s.okris_only << "|"
        << s.kiss_source << "|" << s.capture_path << "|" << static_cast<int>(s.chart_axis) << "|"
        << s.chart_bars;
    return out.str();
}

std::string KeyName(const testing::TestParamInfo<SettingRow>& info) {
    return std::string(info.param.name);
}

class SettingTableTest : public testing::TestWithParam<SettingRow> {};

TEST_P(SettingTableTest, HasASampleAndIsFoundByItsNameInAnyCase) {
    const SettingRow& row = GetParam();
    ASSERT_NE(std::ranges::find(kSamples, row.key, &Sample::key), kSamples.end())
        << "no sample for " << row.name;
    std::string lower(row.name);
    std::ranges::transform(lower, lower.begin(),
                           [](char c) { return static_cast<char>(std::tolower(c)); });
    EXPECT_EQ(FindSetting(row.name), row.key);
    EXPECT_EQ(FindSetting(lower), row.key);
    EXPECT_EQ(FindSetting(std::string(row.name) + "X"), std::nullopt);
}

TEST_P(SettingTableTest, ItsDefaultIsTakenAndReadsAsNoLineAtAll) {
    const SettingRow& row = GetParam();
    EXPECT_EQ(SettingProblem(row.key, row.default_value), "");
    const std::string text = Line(row, row.default_value);
    if (row.owner == SettingOwner::Window) {
        StartupSettings read;
        ApplySettingsText(text, read);
        EXPECT_EQ(Describe(read), Describe(StartupSettings{}));
    } else {
        StationSettings read;
        ApplyStationSettingsText(text, read);
        EXPECT_EQ(Describe(read), Describe(StationSettings{}));
    }
}

TEST_P(SettingTableTest, ABadValueGivesTheKeysOwnError) {
    const SettingRow& row = GetParam();
    const Sample& sample = SampleOf(row.key);
    EXPECT_EQ(SettingProblem(row.key, sample.good), "");
    if (row.error.empty()) {
        // A key without an error text takes anything.
        EXPECT_FALSE(sample.bad.has_value());
        EXPECT_EQ(SettingProblem(row.key, "\x01 whatever = \"x\""), "");
        return;
    }
    ASSERT_TRUE(sample.bad.has_value()) << "no refused value for " << row.name;
    const std::string reason = SettingProblem(row.key, *sample.bad);
    EXPECT_NE(reason.find(row.error), std::string::npos) << reason;
    if (row.owner == SettingOwner::Window) {
        // The window reports no settings errors: a refused value reads as the default.
        StartupSettings window;
        ApplySettingsText(Line(row, *sample.bad), window);
        EXPECT_EQ(Describe(window), Describe(StartupSettings{}));
        return;
    }

    StationSettings read;
    ApplyStationSettingsText(Line(row, *sample.bad), read);
    ASSERT_EQ(read.errors.size(), 1u) << Describe(read);
    const SettingError& error = read.errors.front();
    EXPECT_EQ(error.key, row.key);
    EXPECT_FALSE(error.with.has_value());
    EXPECT_EQ(error.reason, reason);
    EXPECT_EQ(error.Text(), std::string(row.name) + ": " + reason);
    // The refused value is not used: the settings read as without the line.
    read.errors.clear();
    EXPECT_EQ(Describe(read), Describe(StationSettings{}));
}

TEST_P(SettingTableTest, IsReadOnlyByItsOwner) {
    const SettingRow& row = GetParam();
    const std::string text = Line(row, SampleOf(row.key).good);
    StartupSettings window;
    ApplySettingsText(text, window);
    StationSettings station;
    ApplyStationSettingsText(text, station);
    const bool window_owns = row.owner == SettingOwner::Window;
    EXPECT_EQ(Describe(window) != Describe(StartupSettings{}), window_owns) << Describe(window);
    EXPECT_EQ(Describe(station) != Describe(StationSettings{}), !window_owns) << Describe(station);
}

TEST_P(SettingTableTest, ASecretValueNeverShows) {
    const SettingRow& row = GetParam();
    const std::string value = SampleOf(row.key).good;
    const std::string said = "the server said: " + value + " (" + value + ")";
    const std::array<KeyedValue, 1> values = {{{row.key, value}}};
    const std::string shown = WithoutSecretValues(said, values);
    switch (row.secret) {
        case SettingSecret::None:
            EXPECT_EQ(shown, said);
            break;
        case SettingSecret::Whole:
            EXPECT_EQ(shown.find(value), std::string::npos) << shown;
            EXPECT_NE(shown.find("***"), std::string::npos) << shown;
            break;
        case SettingSecret::UrlCredentials:
            EXPECT_EQ(shown.find("pw9Zq"), std::string::npos) << shown;
            EXPECT_NE(shown.find(UrlWithoutCredentials(value)), std::string::npos) << shown;
            break;
    }
}

TEST_P(SettingTableTest, AFileHoldingASecretIsItsOwnersOnly) {
    const SettingRow& row = GetParam();
    const std::string value = SampleOf(row.key).good;
    const bool secret = row.secret != SettingSecret::None;
    EXPECT_EQ(SettingsTextHoldsSecret(Line(row, value)), secret);
    EXPECT_FALSE(SettingsTextHoldsSecret(Line(row, "")));

    const mode_t before = ::umask(022);
    test_support::TempFolder folder;
    const std::string path = folder / "conf.ini";
    std::string error;
    const bool written = RememberSetting(path, row.key, value, error);
    ::umask(before);
    ASSERT_TRUE(written) << error;
    EXPECT_EQ(test_support::ReadFile(path), Line(row, value));
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, secret ? 0600u : 0644u);
}

INSTANTIATE_TEST_SUITE_P(Keys, SettingTableTest, testing::ValuesIn(kSettingTable), KeyName);

TEST(SettingTable, UnknownKeysAreNoSetting) {
    EXPECT_EQ(FindSetting(""), std::nullopt);
    EXPECT_EQ(FindSetting("[General]"), std::nullopt);
    EXPECT_EQ(FindSetting("STATION"), std::nullopt);
}

TEST(SettingErrors, KeptOnePerKeyOrPair) {
    std::vector<SettingError> errors;
    SetSettingError(errors, SettingKey::StationLatitude, "first");
    SetSettingError(errors, SettingKey::StationLatitude, "pair", SettingKey::StationLongitude);
    SetSettingError(errors, SettingKey::NoradQt7kva, "norad");
    SetSettingError(errors, SettingKey::StationLatitude, "second");
    EXPECT_EQ(ErrorTexts(errors),
              (std::vector<std::string>{"STATION_LATITUDE/STATION_LONGITUDE: pair",
                                        "NORAD_QT7KVA: norad", "STATION_LATITUDE: second"}));
    // The pair's error is not the latitude's own.
    const SettingError* about = ErrorAbout(errors, {SettingKey::StationLatitude});
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->reason, "second");
    EXPECT_EQ(ErrorAbout(errors, {SettingKey::StationLongitude}), nullptr);
    SetSettingError(errors, SettingKey::StationLatitude, "");
    SetSettingError(errors, SettingKey::StationLatitude, "", SettingKey::StationLongitude);
    EXPECT_EQ(ErrorTexts(errors), std::vector<std::string>{"NORAD_QT7KVA: norad"});
    EXPECT_EQ(ErrorAbout(errors, {SettingKey::StationLatitude}), nullptr);
}

}  // namespace
}  // namespace okris
