// SatNOGS export files made from DB downloads: the DB's timestamps, Link headers, merging held
// and downloaded frames, and a written file that reads back and imports as the frames it holds.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include "capture_test_support.h"
#include "forward/satnogs_export_file.h"
#include "forward/satnogs_submission.h"
#include "model/utc_time_argument.h"
#include "readers/kiss_reader.h"
#include "readers/satnogs_csv.h"

namespace okris {
namespace {

using namespace test_support;
using namespace std::chrono;

sys_seconds At(std::string_view text) {
    const auto time = ParseReceptionTime(text);
    EXPECT_TRUE(time) << text;
    return time.value_or(sys_seconds{});
}

std::string Describe(std::span<const DownloadedFrame> frames) {
    std::string text;
    for (const DownloadedFrame& f : frames) text += ReceptionTimeText(f.time) + "|" + f.hex + "\n";
    return text;
}

// ---- timestamps and links ---------------------------------------------------------------------

struct DbTimeCase {
    const char* name;
    std::string text;
    std::optional<std::string> time;  // as a reception time
};

class DbTimestampTest : public testing::TestWithParam<DbTimeCase> {};

TEST_P(DbTimestampTest, ReadsTheSecond) {
    const std::optional<sys_seconds> time = ParseDbTimestamp(GetParam().text);
    ASSERT_EQ(time.has_value(), GetParam().time.has_value());
    if (time) {
        EXPECT_EQ(ReceptionTimeText(*time), *GetParam().time);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Forms, DbTimestampTest,
    testing::Values(
        DbTimeCase{"Milliseconds", "2021-03-15T13:14:04.940Z", "2021-03-15 13:14:04"},
        DbTimeCase{"Microseconds", "2021-03-15T13:14:04.940123Z", "2021-03-15 13:14:04"},
        DbTimeCase{"WholeSecond", "2021-03-15T13:14:04Z", "2021-03-15 13:14:04"},
        DbTimeCase{"ZeroOffset", "2021-03-15T13:14:04+00:00", "2021-03-15 13:14:04"},
        DbTimeCase{"FractionAndOffset", "2021-03-15T13:14:04.999+00:00", "2021-03-15 13:14:04"},
        DbTimeCase{"EastOffset", "2021-03-15T14:14:04+01:00", "2021-03-15 13:14:04"},
        DbTimeCase{"WestOffsetAcrossMidnight", "2021-03-14T20:14:04-05:00", "2021-03-15 01:14:04"},
        DbTimeCase{"OffsetWithoutColon", "2021-03-15T15:44:04+0230", "2021-03-15 13:14:04"},
        DbTimeCase{"OffsetHoursOnly", "2021-03-15T15:14:04+02", "2021-03-15 13:14:04"},
        DbTimeCase{"NoZone", "2021-03-15T13:14:04", "2021-03-15 13:14:04"},
        DbTimeCase{"BlankSeparator", "2021-03-15 13:14:04+00:00", "2021-03-15 13:14:04"},
        DbTimeCase{"NoSuchDay", "2021-02-29T13:14:04Z", std::nullopt},
        DbTimeCase{"DateOnly", "2021-03-15", std::nullopt},
        DbTimeCase{"EmptyFraction", "2021-03-15T13:14:04.Z", std::nullopt},
        DbTimeCase{"BadZone", "2021-03-15T13:14:04 UTC", std::nullopt},
        DbTimeCase{"OffsetBeyondADay", "2021-03-15T13:14:04+24:00", std::nullopt},
        DbTimeCase{"Text", "yesterday", std::nullopt}, DbTimeCase{"Empty", "", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

struct LinkCase {
    const char* name;
    std::string header, next;
};

class NextLinkTest : public testing::TestWithParam<LinkCase> {};

TEST_P(NextLinkTest, FindsRelNext) {
    EXPECT_EQ(NextLink(GetParam().header), GetParam().next);
}

INSTANTIATE_TEST_SUITE_P(
    Headers, NextLinkTest,
    testing::Values(
        LinkCase{"NextOnly", R"(<https://db.example/api/telemetry/?page=2>; rel="next")",
                 "https://db.example/api/telemetry/?page=2"},
        LinkCase{"PrevThenNext",
                 R"(<https://h/api/?page=1>; rel="prev", <https://h/api/?page=3>; rel="next")",
                 "https://h/api/?page=3"},
        LinkCase{"NextThenLast", R"(<https://h/?p=2>; rel="next", <https://h/?p=9>; rel="last")",
                 "https://h/?p=2"},
        LinkCase{"UnquotedRel", "<https://h/?p=2>; rel=next", "https://h/?p=2"},
        LinkCase{"UpperCaseRel", R"(<https://h/?p=2>; REL="Next")", "https://h/?p=2"},
        LinkCase{"SeveralRelations", R"(<https://h/?p=2>; rel="last next")", "https://h/?p=2"},
        LinkCase{"OtherParametersFirst",
                 R"(<https://h/?p=2>; title="page, two"; rel="next"; type="application/json")",
                 "https://h/?p=2"},
        LinkCase{"CommaInTheUrl", R"(<https://h/?ids=1,2>; rel="next")", "https://h/?ids=1,2"},
        LinkCase{"NoBlanks", R"(<https://h/?p=1>;rel="prev",<https://h/?p=3>;rel="next")",
                 "https://h/?p=3"},
        LinkCase{"NextInATitleOnly", R"(<https://h/?p=2>; rel="prev"; title="next")", ""},
        LinkCase{"NoNext", R"(<https://h/?p=1>; rel="prev")", ""}, LinkCase{"Empty", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- merging ----------------------------------------------------------------------------------

struct MergeCase {
    const char* name;
    std::vector<DownloadedFrame> held, downloaded, merged;
};

class MergeFramesTest : public testing::TestWithParam<MergeCase> {};

TEST_P(MergeFramesTest, NewestFirstWithoutDoubles) {
    EXPECT_EQ(Describe(MergeFrames(GetParam().held, GetParam().downloaded)),
              Describe(GetParam().merged));
}

DownloadedFrame F(std::string_view time, std::string hex) {
    return {At(time), std::move(hex)};
}

const std::string kT1 = "2021-03-15 13:14:01";
const std::string kT2 = "2021-03-15 13:14:02";
const std::string kT3 = "2021-03-15 13:14:03";

INSTANTIATE_TEST_SUITE_P(
    Frames, MergeFramesTest,
    testing::Values(
        MergeCase{"NothingHeld",
                  {},
                  {F(kT1, "A1"), F(kT3, "A3"), F(kT2, "A2")},
                  {F(kT3, "A3"), F(kT2, "A2"), F(kT1, "A1")}},
        MergeCase{
            "NothingDownloaded", {F(kT2, "A2"), F(kT3, "A3")}, {}, {F(kT3, "A3"), F(kT2, "A2")}},
        MergeCase{"NewerDownloaded",
                  {F(kT2, "A2"), F(kT1, "A1")},
                  {F(kT3, "A3"), F(kT2, "A2")},
                  {F(kT3, "A3"), F(kT2, "A2"), F(kT1, "A1")}},
        // Same second and hex, whatever the case of the digits: one frame.
        MergeCase{"CaseOfHexIgnored", {F(kT2, "ab12")}, {F(kT2, "AB12")}, {F(kT2, "AB12")}},
        // Same second, other frames: all kept, held ones first.
        MergeCase{"OneSecondSeveralFrames",
                  {F(kT2, "B1"), F(kT2, "B2")},
                  {F(kT2, "B3"), F(kT2, "B1"), F(kT2, "B0")},
                  {F(kT2, "B1"), F(kT2, "B2"), F(kT2, "B3"), F(kT2, "B0")}},
        MergeCase{
            "SameFrameOtherSecond", {F(kT1, "C1")}, {F(kT2, "C1")}, {F(kT2, "C1"), F(kT1, "C1")}},
        MergeCase{"DoublesWithinOneSide",
                  {F(kT1, "D1"), F(kT1, "D1")},
                  {F(kT2, "D2"), F(kT2, "d2")},
                  {F(kT2, "D2"), F(kT1, "D1")}},
        MergeCase{"Nothing", {}, {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NewestTime, TheLatestSecondAnywhere) {
    const std::vector<DownloadedFrame> frames = {F(kT2, "A"), F(kT3, "B"), F(kT1, "C")};
    EXPECT_EQ(NewestTime(frames), At(kT3));
    EXPECT_EQ(NewestTime({}), std::nullopt);
}

// ---- files ------------------------------------------------------------------------------------

// Beacon frames as the DB hands them out: the AX.25 frame (the KISS frame without its type byte).
std::string DbHex(std::int64_t marker, std::string_view callsign = "QT7KVA") {
    const auto kiss = Beacon(marker, 270, callsign);
    return UpperHex(std::span<const std::uint8_t>(kiss).subspan(1));
}

TEST(ExportFile, WrittenInTheWebExportsForm) {
    TempFolder folder;
    const std::vector<DownloadedFrame> frames = {F(kT3, "A3"), F(kT1, "A1")};
    std::string error;
    ASSERT_TRUE(WriteExportFile(folder / "okris.csv", frames, error)) << error;
    EXPECT_EQ(ReadFile(folder / "okris.csv"), "2021-03-15 13:14:03|A3\n2021-03-15 13:14:01|A1\n");
}

TEST(ExportFile, WriteThenReadGivesTheFrames) {
    TempFolder folder;
    const std::vector<DownloadedFrame> frames =
        MergeFrames({}, std::vector<DownloadedFrame>{F(kT1, DbHex(1)), F(kT3, DbHex(3)),
                                                     F(kT3, DbHex(4)), F(kT2, DbHex(2))});
    std::string error;
    ASSERT_TRUE(WriteExportFile(folder / "okris.csv", frames, error)) << error;
    std::vector<DownloadedFrame> read;
    ASSERT_TRUE(ReadExportFrames(folder / "okris.csv", read, error)) << error;
    EXPECT_EQ(Describe(read), Describe(frames));
}

TEST(ExportFile, MissingFileHoldsNothing) {
    TempFolder folder;
    std::vector<DownloadedFrame> read = {F(kT1, "stale")};
    std::string error;
    EXPECT_TRUE(ReadExportFrames(folder / "none.csv", read, error));
    EXPECT_TRUE(read.empty());
    EXPECT_EQ(error, "");
}

// A web export (CR LF, byte-order mark, more fields, lower-case hex) is read as its frames.
TEST(ExportFile, ReadsAWebExport) {
    TempFolder folder;
    WriteFile(folder / "web.csv",
              "\xEF\xBB\xBF"
              "2024-03-10 09:53:03|848a00||SONIKS: Station_22-KO04hr\r\n"
              "\r\n2024-03-10 09:50:00|8E84\r\n");
    std::vector<DownloadedFrame> read;
    std::string error;
    ASSERT_TRUE(ReadExportFrames(folder / "web.csv", read, error)) << error;
    EXPECT_EQ(Describe(read), "2024-03-10 09:53:03|848A00\n2024-03-10 09:50:00|8E84\n");
}

// Rewriting the file without a line we could not read would lose that line: refuse instead.
TEST(ExportFile, LineWithoutTimeIsAnError) {
    TempFolder folder;
    WriteFile(folder / "odd.csv", "2024-03-10 09:53:03|8E84\ntimestamp|frame\n");
    std::vector<DownloadedFrame> read;
    std::string error;
    EXPECT_FALSE(ReadExportFrames(folder / "odd.csv", read, error));
    EXPECT_NE(error.find("line 2"), std::string::npos) << error;
    EXPECT_TRUE(read.empty());
}

TEST(ExportFile, UnreadableFileIsAnError) {
    if (::geteuid() == 0) GTEST_SKIP() << "root reads any file";
    TempFolder folder;
    WriteFile(folder / "locked.csv", "2024-03-10 09:53:03|8E84\n");
    std::filesystem::permissions(folder / "locked.csv", std::filesystem::perms::none);
    std::vector<DownloadedFrame> read;
    std::string error;
    EXPECT_FALSE(ReadExportFrames(folder / "locked.csv", read, error));
    EXPECT_FALSE(error.empty());
}

TEST(ExportFile, WriteIntoAMissingFolderFails) {
    TempFolder folder;
    std::string error;
    EXPECT_FALSE(WriteExportFile(folder.path() / "no-such-folder" / "x.csv", {}, error));
    EXPECT_FALSE(error.empty());
}

// Extending: what the file holds stays, only frames it lacks are added, newest first.
TEST(ExportFile, ExtendingAddsOnlyNewFrames) {
    TempFolder folder;
    const std::string path = folder / "okris.csv";
    std::string error;
    const std::vector<DownloadedFrame> first = {F(kT2, DbHex(2)), F(kT1, DbHex(1))};
    ASSERT_TRUE(WriteExportFile(path, MergeFrames({}, first), error)) << error;

    std::vector<DownloadedFrame> held;
    ASSERT_TRUE(ReadExportFrames(path, held, error)) << error;
    ASSERT_EQ(NewestTime(held), At(kT2));
    // A download from the newest second on: that second's frame again, one more of that second,
    // and a newer one.
    const std::vector<DownloadedFrame> downloaded = {F(kT3, DbHex(3)), F(kT2, DbHex(5)),
                                                     F(kT2, DbHex(2))};
    ASSERT_TRUE(WriteExportFile(path, MergeFrames(held, downloaded), error)) << error;

    EXPECT_EQ(ReadFile(path), "2021-03-15 13:14:03|" + DbHex(3) + "\n" + "2021-03-15 13:14:02|" +
                                  DbHex(2) + "\n" + "2021-03-15 13:14:02|" + DbHex(5) + "\n" +
                                  "2021-03-15 13:14:01|" + DbHex(1) + "\n");
}

// Importing the written file gives the records of the frames: as many, with their times and
// values, as a KISS capture of the same beacons gives.
TEST(ExportFile, ImportGivesTheRecordsOfTheFrames) {
    TempFolder folder;
    const std::string path = folder / "okris.csv";
    const std::vector<std::pair<std::string, std::vector<std::uint8_t>>> beacons = {
        {kT1, Beacon(11)}, {kT2, Beacon(12, 270, "QT7KVB")}, {kT3, Beacon(13)}};
    std::vector<DownloadedFrame> downloaded;
    std::vector<std::vector<std::uint8_t>> kiss_frames;
    for (const auto& [time, kiss] : beacons) {
        downloaded.push_back(F(time, UpperHex(std::span<const std::uint8_t>(kiss).subspan(1))));
        kiss_frames.push_back(TimeFrame(time));
        kiss_frames.push_back(kiss);
    }
    std::string error;
    ASSERT_TRUE(WriteExportFile(path, MergeFrames({}, downloaded), error)) << error;

    Session imported;
    const ReadSummary summary = ReadSatnogsCsv(imported, path);
    ASSERT_TRUE(summary.readable) << summary.error;
    Session captured;
    ReadSummary unused;
    ReadKissBytes(captured, Kiss(kiss_frames), unused);
    ASSERT_EQ(imported.store.RecordCount(), 3);
    ASSERT_EQ(captured.store.RecordCount(), 3);
    // The import reads lines last to first: oldest first, as the capture has them.
    for (std::int64_t n = 1; n <= 3; ++n) {
        const TelemetryRecord a = imported.store[n], b = captured.store[n];
        EXPECT_EQ(a.CaptureTime.view(), b.CaptureTime.view()) << n;
        EXPECT_EQ(a.Values, b.Values) << n;
        EXPECT_EQ(a.PwrTime1, b.PwrTime1) << n;
        EXPECT_EQ(MarkerOf(a), 10.0 + static_cast<double>(n));
    }
}

}  // namespace
}  // namespace okris
