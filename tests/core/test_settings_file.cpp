// conf.ini at start-up: table of file contents and what ImagePath, the "S" button and the
// OKRIS-only filter end as.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <unistd.h>

#include "model/session.h"
#include "model/settings_file.h"
#include "settings/startup_settings.h"

namespace okris {
namespace {

namespace fs = std::filesystem;

// A portable copy: conf.ini and the default image folder both in `folder`.
StartupFolders PortableCopyIn(const fs::path& folder) {
    // Only program_folder is set, so every test using this helper starts up as a portable copy
    // whose results rest on conf.ini in that one folder and on the defaults.
    StartupFolders folders;
    folders.program_folder = folder;
    return folders;
}

// A row puts this placeholder in image_path to mean the default; the test swaps it for the real
// temporary folder plus "/", since that folder is only known at run time.
constexpr std::string_view kProgramFolderImagePath = "<program folder>/";

// One row of the conf.ini table: the file text to write, or none, and the ImagePath, snapshot
// button and okris_only state the session must end with.
struct SettingsCase {
    std::string name;
    // nullopt writes no file at all, unlike an empty string, which writes an empty file; both rows
    // expect the defaults.
    std::optional<std::string> conf_ini;  // nullopt: no file
    std::string image_path;               // kProgramFolderImagePath: the default
    bool button_visible;
    // Defaults to false so most rows can leave it out; only the OKRIS_ONLY rows pass a fifth
    // value.
    bool okris_only = false;
};

// Each test gets its own temporary folder, so no row ever reads a conf.ini that another row wrote.
class SettingsFileTest : public ::testing::TestWithParam<SettingsCase> {
  protected:
    void SetUp() override {
        // For a parameterised test, gtest's name includes the row's suffix from the name
        // generator, and with the process id this keeps each row's folder apart.
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder_ = fs::temp_directory_path() /
                  ("okris_settings_" + std::to_string(::getpid()) + "_" + info->name());
        // Clears anything an interrupted earlier run left behind, so a stale conf.ini cannot
        // change the result.
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    void WriteConfIni(const std::string& text) {
        // Binary mode writes the text byte for byte, so the rows' "\r\n" ends reach the reader
        // unchanged. The temporary stream closes at the end of the statement, so the file is
        // complete before start-up reads it.
        std::ofstream(folder_ / "conf.ini", std::ios::binary) << text;
    }

    // Made in SetUp and removed with everything in it in TearDown.
    fs::path folder_;
};

TEST_P(SettingsFileTest, StartupAppliesConfIni) {
    const SettingsCase& c = GetParam();
    // No file is written for a nullopt row, so the NoFile case runs start-up against an empty
    // folder.
    if (c.conf_ini) WriteConfIni(*c.conf_ini);
    Session session;
    // The returned LoadedSettings is not needed here; only the session's fields are checked.
    LoadStartupSettings(session, PortableCopyIn(folder_));

    // The default is the program folder with "/" appended; for example, folder
    // /tmp/okris_settings_42_NoFile gives "/tmp/okris_settings_42_NoFile/". Rows that give a
    // literal path are compared as written.
    const std::string expected_path =
        c.image_path == kProgramFolderImagePath ? folder_.string() + "/" : c.image_path;
    EXPECT_EQ(session.workspace.ImagePath, expected_path);
    EXPECT_EQ(session.display.snapshot_button_visible, c.button_visible);
    EXPECT_EQ(session.okris_only, c.okris_only);
}

// SettingsCase::image_path is a std::string, and a string_view converts to one only explicitly, so
// the rows' brace initialisers use this copy.
const std::string kDefault(kProgramFolderImagePath);

// The rows show what the reader does. Keys match in any case, with blanks or tabs around key and
// value. Only a YES value in any case keeps the snapshot button, while Y, an empty value and NO
// hide it. Path values keep their case and lose surrounding blanks. Only the first "=" separates
// key from value. The last line for a key wins. Lines without "=" and section lines change
// nothing. The name generator makes each row's name the test's suffix, so names must be unique and
// use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    ConfIni, SettingsFileTest,
    ::testing::Values(
        SettingsCase{"NoFile", std::nullopt, kDefault, true},
        SettingsCase{"EmptyFile", "", kDefault, true},
        SettingsCase{"LowerCaseKeyAndValueWithBlanks", "screenshot = yes\r\n", kDefault, true},
        SettingsCase{"ScreenshotNo", "SCREENSHOT=NO\r\n", kDefault, false},
        SettingsCase{"ScreenshotEmptyValue", "SCREENSHOT=\r\n", kDefault, false},
        SettingsCase{"ScreenshotAbbreviated", "SCREENSHOT = Y\r\n", kDefault, false},
        // The value keeps its case: upper-casing breaks folders on case-sensitive systems.
        SettingsCase{"ImagePathKeepsCaseTrailingBlankGoes", "image_path = /home/Ham/Pics/ \r\n",
                     "/home/Ham/Pics/", true},
        SettingsCase{"OnlyFirstEqualsSeparates", "IMAGE_PATH=/a=b/\r\n", "/a=b/", true},
        SettingsCase{"CommentAndSectionIgnoredLaterLinesApply",
                     "#SCREENSHOT=NO\r\n[General]\r\nIMAGE_PATH=/shots/\r\n", "/shots/", true},
        SettingsCase{"LaterImagePathWins", "IMAGE_PATH=/first/\r\nIMAGE_PATH=/second/\r\n",
                     "/second/", true},
        SettingsCase{"LaterScreenshotWins", "SCREENSHOT=YES\r\nSCREENSHOT=NO\r\n", kDefault, false},
        SettingsCase{"LfLineEnds", "SCREENSHOT=yes\nIMAGE_PATH=/lf/\n", "/lf/", true},
        SettingsCase{"CrLfNotPartOfValue", "IMAGE_PATH=/crlf/\r\nSCREENSHOT=yes\r\n", "/crlf/",
                     true},
        SettingsCase{"TabsTrimmed", "\tIMAGE_PATH\t=\t/tabs/\t\r\n\tSCREENSHOT =\tNo\t\n", "/tabs/",
                     false},
        SettingsCase{"LastLineWithoutLineEnd", "IMAGE_PATH=/a/\r\nSCREENSHOT=no", "/a/", false},
        // Only the raw first character makes a comment; this is an unknown key.
        SettingsCase{"IndentedHashIsNoComment", " #SCREENSHOT=NO\r\n", kDefault, true},
        SettingsCase{"LineWithoutEquals", "SCREENSHOT NO\r\nIMAGE_PATH\r\n", kDefault, true},
        SettingsCase{"EmptyImagePath", "IMAGE_PATH=\r\n", "", true},
        SettingsCase{"ByteOrderMarkBeforeFirstKey", "\xEF\xBB\xBFSCREENSHOT=NO\r\n", kDefault,
                     false},
        SettingsCase{"BlankLinesBetween", "\r\n\r\nSCREENSHOT=NO\r\n\r\n", kDefault, false},
        SettingsCase{"OkrisOnlyYes", "OKRIS_ONLY = YES\r\n", kDefault, true, true},
        SettingsCase{"OkrisOnlyLowerCase", "okris_only=yes\n", kDefault, true, true},
        SettingsCase{"OkrisOnlyNo", "OKRIS_ONLY=NO\r\n", kDefault, true, false},
        SettingsCase{"OkrisOnlyAnythingElseIsNo", "OKRIS_ONLY=1\r\n", kDefault, true, false},
        SettingsCase{"LaterOkrisOnlyWins", "OKRIS_ONLY=YES\r\nOKRIS_ONLY=NO\r\n", kDefault, true,
                     false}),
    [](const ::testing::TestParamInfo<SettingsCase>& info) { return info.param.name; });

// Which conf.ini start-up reads and where pictures and captures go by default: a portable copy
// keeps its own folder for all three; an installed one reads the user's conf.ini and puts pictures
// and captures in the user's folders, never beside the program (run as root, that is /usr/bin).
struct FoldersCase {
    std::string name;
    // Written as conf.ini in the program folder; nullopt leaves no file there.
    std::optional<std::string> portable_conf_ini;  // in the program folder
    // Written at user_config_file. The first row shows it is not read when the program folder has
    // a conf.ini.
    std::optional<std::string> user_conf_ini;
    // When false, pictures_folder and documents_folder are left unset, and the
    // NoUserFoldersKeepTheProgramFolder row expects the program folder for both pictures and
    // captures.
    bool have_user_folders;  // pictures and documents
    // "<program>/", "<pictures>/" and "<home>/" stand for those folders.
    std::string image_path;
    bool button_visible;
    // Only the InstalledCopyUsesTheUsersFolders row, where ImagePath falls to the pictures folder,
    // expects true; every other row expects false.
    bool create_image_folder;
    std::string settings_file;  // "<program>" or "<user>": where remembered settings go
    // "<program>", "<documents>" and "<home>/" as above.
    std::string capture_folder;
    // The rows with a portable_conf_ini expect true and all others false.
    bool portable;
};

// Builds a tree under root_: bin as the program folder, config/okris for the user's conf.ini, and
// a home folder that is given as a path but never made.
class StartupFoldersTest : public ::testing::TestWithParam<FoldersCase> {
  protected:
    void SetUp() override {
        // The row's own name and the process id keep each row's tree apart.
        root_ = fs::temp_directory_path() /
                ("okris_folders_" + std::to_string(::getpid()) + "_" + GetParam().name);
        fs::remove_all(root_);
        fs::create_directories(root_ / "bin");
        // Only the folder is made here; whether a user conf.ini exists is up to the row.
        fs::create_directories(root_ / "config" / "okris");
    }
    void TearDown() override { fs::remove_all(root_); }

    // The case's placeholders with this test's folders.
    std::string Expand(std::string text, const StartupFolders& folders) const {
        // Only a leading placeholder is replaced, and the first name that matches wins. Text
        // without one, such as "/user/", is returned unchanged.
        const std::pair<std::string, fs::path> names[] = {{"<program>", folders.program_folder},
                                                          {"<pictures>", folders.pictures_folder},
                                                          {"<documents>", folders.documents_folder},
                                                          {"<home>", folders.home_folder}};
        for (const auto& [name, path] : names)
            if (text.starts_with(name)) return path.string() + text.substr(name.size());
        return text;
    }

    // Made in SetUp and removed in TearDown, so each row starts from an empty tree.
    fs::path root_;
};

TEST_P(StartupFoldersTest, StartupReadsOneConfIniAndPicksTheFolders) {
    const FoldersCase& c = GetParam();
    StartupFolders folders;
    folders.program_folder = root_ / "bin";
    folders.user_config_file = root_ / "config" / "okris" / "conf.ini";
    // Always given, even without user folders, so "~" expansion has a home; nothing creates it,
    // which the last check relies on.
    folders.home_folder = root_ / "home";
    if (c.have_user_folders) {
        folders.pictures_folder = root_ / "home" / "Pictures" / "OKRIS";
        folders.documents_folder = root_ / "home" / "Documents" / "OKRIS";
    }
    // Both files are written and closed before start-up runs, so start-up sees exactly the row's
    // texts.
    if (c.portable_conf_ini)
        std::ofstream(folders.program_folder / "conf.ini", std::ios::binary)
            << *c.portable_conf_ini;
    if (c.user_conf_ini)
        std::ofstream(folders.user_config_file, std::ios::binary) << *c.user_conf_ini;

    Session session;
    // Start-up fills the session and reports where remembered settings go, where captures go and
    // whether the copy counts as portable.
    const LoadedSettings loaded = LoadStartupSettings(session, folders);

    EXPECT_EQ(session.workspace.ImagePath, Expand(c.image_path, folders));
    EXPECT_EQ(session.display.snapshot_button_visible, c.button_visible);
    EXPECT_EQ(session.workspace.CreateImageFolder, c.create_image_folder);
    // "<program>" means conf.ini beside the program; any other text means the user's config file.
    EXPECT_EQ(loaded.file, c.settings_file == "<program>" ? folders.program_folder / "conf.ini"
                                                          : folders.user_config_file);
    // Captures follow CAPTURE_PATH when it is set. Otherwise they follow the folder part of
    // ImagePath: "/shots/okris_" gives "/shots/" and a bare "okris_" gives "". With no image path
    // set, they go to documents for an installed copy, or to the program folder.
    EXPECT_EQ(loaded.capture_folder, Expand(c.capture_folder, folders));
    EXPECT_EQ(loaded.portable, c.portable);
    // Start-up itself makes no folder; the first snapshot or connect does.
    EXPECT_FALSE(fs::exists(root_ / "home"));
}

// In these rows an IMAGE_PATH from the file switches CreateImageFolder off. A tilde that stands
// alone or comes before "/" becomes the home folder, while "~op/" and a tilde inside a path stay
// as written. An IMAGE_PATH tilde also carries into the capture folder.
INSTANTIATE_TEST_SUITE_P(
    ConfIni, StartupFoldersTest,
    ::testing::Values(
        FoldersCase{"PortableConfIniWinsOverTheUsers", "SCREENSHOT=NO\n", "IMAGE_PATH=/user/\n",
                    true, "<program>/", false, false, "<program>", "<program>", true},
        FoldersCase{"UsersConfIniWhenNoneBesideTheProgram", std::nullopt,
                    "IMAGE_PATH=/user/\nSCREENSHOT=NO\n", true, "/user/", false, false, "<user>",
                    "/user/", false},
        FoldersCase{"InstalledCopyUsesTheUsersFolders", std::nullopt, std::nullopt, true,
                    "<pictures>/", true, true, "<user>", "<documents>", false},
        FoldersCase{"PortableCopyKeepsItsFolder", "# portable\n", std::nullopt, true, "<program>/",
                    true, false, "<program>", "<program>", true},
        FoldersCase{"ImagePathOfTheUserWinsOverPictures", std::nullopt, "IMAGE_PATH=/user/\n", true,
                    "/user/", true, false, "<user>", "/user/", false},
        FoldersCase{"NoUserFoldersKeepTheProgramFolder", std::nullopt, std::nullopt, false,
                    "<program>/", true, false, "<user>", "<program>", false},
        FoldersCase{"CapturePathWinsOverImagePath", std::nullopt,
                    "CAPTURE_PATH=/passes\nIMAGE_PATH=/user/\n", true, "/user/", true, false,
                    "<user>", "/passes", false},
        FoldersCase{"CapturesGoToTheFolderOfAnImagePrefix", "IMAGE_PATH=/shots/okris_\n",
                    std::nullopt, true, "/shots/okris_", true, false, "<program>", "/shots/", true},
        FoldersCase{"CapturesOfABareImagePrefixGoToTheCurrentFolder", "IMAGE_PATH=okris_\n",
                    std::nullopt, true, "okris_", true, false, "<program>", "", true},
        FoldersCase{"TildeIsTheHomeFolder", std::nullopt,
                    "IMAGE_PATH=~/Pics/\nCAPTURE_PATH=~/Passes\n", true, "<home>/Pics/", true,
                    false, "<user>", "<home>/Passes", false},
        FoldersCase{"TildeAloneIsTheHomeFolder", "IMAGE_PATH=~\nCAPTURE_PATH=~\n", std::nullopt,
                    true, "<home>/", true, false, "<program>", "<home>", true},
        FoldersCase{"TildeBeforeANameOrInsideStays", std::nullopt,
                    "IMAGE_PATH=~op/\nCAPTURE_PATH=/data/~/x\n", true, "~op/", true, false,
                    "<user>", "/data/~/x", false},
        FoldersCase{"ImagePathTildeGivesTheCaptureFolder", std::nullopt, "IMAGE_PATH=~/Pics/\n",
                    true, "<home>/Pics/", true, false, "<user>", "<home>/Pics/", false}),
    [](const ::testing::TestParamInfo<FoldersCase>& info) { return info.param.name; });

// Plain C strings, so each row is a list of literals and the name generator copies the name into a
// std::string.
struct HomeCase {
    const char* name;
    const char* value;
    const char* home;
    const char* expanded;
};

// Needs no fixture state; each test uses only its row.
class WithHomeFolderTest : public ::testing::TestWithParam<HomeCase> {};

TEST_P(WithHomeFolderTest, LeadingTildeOnly) {
    const HomeCase& c = GetParam();
    // Calls WithHomeFolder directly, without conf.ini or folders, so only the expansion rule is
    // checked.
    EXPECT_EQ(WithHomeFolder(c.value, c.home), c.expanded);
}

// Only a leading "~", alone or before "/", is replaced. A trailing slash on home is not doubled
// ("/home/op/" with "~/x" gives "/home/op/x"), home "/" gives "/x", and an empty home leaves the
// value as it is.
INSTANTIATE_TEST_SUITE_P(
    ConfIni, WithHomeFolderTest,
    ::testing::Values(HomeCase{"Alone", "~", "/home/op", "/home/op"},
                      HomeCase{"BeforeASlash", "~/a b/c", "/home/op", "/home/op/a b/c"},
                      HomeCase{"HomeWithTrailingSlash", "~/x", "/home/op/", "/home/op/x"},
                      HomeCase{"HomeIsTheRoot", "~/x", "/", "/x"},
                      HomeCase{"OtherUsersHomeStays", "~op/x", "/home/op", "~op/x"},
                      HomeCase{"NotAtTheStart", "/x/~", "/home/op", "/x/~"},
                      HomeCase{"NoHomeKnown", "~/x", "", "~/x"}),
    [](const ::testing::TestParamInfo<HomeCase>& info) { return std::string(info.param.name); });

// A folder named conf.ini cannot be read, and start-up keeps every default, yet that path is still
// reported as the settings file.
TEST(SettingsFile, ConfIniThatIsAFolderChangesNothing) {
    const fs::path folder =
        fs::temp_directory_path() / ("okris_settings_folder_" + std::to_string(::getpid()));
    fs::remove_all(folder);
    // create_directories makes conf.ini a directory where the file would be.
    fs::create_directories(folder / "conf.ini");
    Session session;
    const LoadedSettings loaded = LoadStartupSettings(session, PortableCopyIn(folder));
    // With nothing read, ImagePath falls back to the program folder plus "/".
    EXPECT_EQ(session.workspace.ImagePath, folder.string() + "/");
    EXPECT_TRUE(session.display.snapshot_button_visible);
    EXPECT_EQ(loaded.file, folder / "conf.ini");  // no user's conf.ini to fall back on
    fs::remove_all(folder);
}

// A folder beside the program cannot be read as conf.ini, so the user's is read and remembered
// settings go there rather than failing against the folder.
TEST(SettingsFile, ConfIniFolderBesideTheProgramGivesWayToTheUsers) {
    const fs::path root =
        fs::temp_directory_path() / ("okris_settings_folder_user_" + std::to_string(::getpid()));
    fs::remove_all(root);
    // The directory in bin blocks the portable file, and config/conf.ini holds the only readable
    // setting, so a hidden snapshot button proves the user's file was read.
    fs::create_directories(root / "bin" / "conf.ini");
    fs::create_directories(root / "config");
    std::ofstream(root / "config" / "conf.ini", std::ios::binary) << "SCREENSHOT=NO\n";
    StartupFolders folders;
    folders.program_folder = root / "bin";
    folders.user_config_file = root / "config" / "conf.ini";
    Session session;
    const LoadedSettings loaded = LoadStartupSettings(session, folders);
    EXPECT_FALSE(session.display.snapshot_button_visible);
    EXPECT_EQ(loaded.file, folders.user_config_file);
    fs::remove_all(root);
}

}  // namespace
}  // namespace okris

namespace okris {
namespace {

// ApplySettingsText works on a StartupSettings from text alone, with no file or session. Only the
// key's case is ignored; these values must come back exactly as written.
TEST(LiveSettingsTest, SourceAndCaptureFolderKeepTheirCase) {
    StartupSettings settings;
    ApplySettingsText("kiss_source = gs.Example.org:8001\r\nCAPTURE_PATH=/home/Op/Passes\r\n",
                      settings);
    EXPECT_EQ(settings.kiss_source, "gs.Example.org:8001");
    EXPECT_EQ(settings.capture_path, "/home/Op/Passes");
}

// One row: conf.ini text and the axis it must leave.
struct ChartAxisCase {
    const char* name;
    const char* conf_ini;
    ChartAxis axis;
};
class ChartAxisSettingTest : public testing::TestWithParam<ChartAxisCase> {};

// Each ApplySettingsText call changes only the keys its text holds, so a value from an earlier
// text lasts until a later one sets it.
TEST_P(ChartAxisSettingTest, TimeInAnyCaseElseRecords) {
    StartupSettings settings;
    // Starting at Time and then applying RECORDS checks that a later text overrides. Because the
    // value before the row is Records, rows expecting Records pass whether their line sets Records
    // or is skipped; only the CommentedOut row relies on skipping.
    settings.chart_axis = ChartAxis::Time;  // a value read before counts only until overridden
    ApplySettingsText("CHART_AXIS=RECORDS\r\n", settings);
    // Stops the test if RECORDS did not override, since the row check would then prove nothing.
    ASSERT_EQ(settings.chart_axis, ChartAxis::Records);
    ApplySettingsText(GetParam().conf_ini, settings);
    EXPECT_EQ(settings.chart_axis, GetParam().axis);
}

// Only TIME, in any case and with blanks or tabs around it, gives Time; RECORDS, TIMES and an
// empty value give Records.
INSTANTIATE_TEST_SUITE_P(
    Values, ChartAxisSettingTest,
    testing::Values(ChartAxisCase{"Time", "CHART_AXIS=TIME\r\n", ChartAxis::Time},
                    ChartAxisCase{"LowerCaseWithBlanks", "chart_axis = time \n", ChartAxis::Time},
                    ChartAxisCase{"MixedCase", "Chart_Axis\t=\tTiMe\r\n", ChartAxis::Time},
                    ChartAxisCase{"Records", "CHART_AXIS = records\r\n", ChartAxis::Records},
                    ChartAxisCase{"Unknown", "CHART_AXIS=TIMES\r\n", ChartAxis::Records},
                    ChartAxisCase{"Empty", "CHART_AXIS=\r\n", ChartAxis::Records},
                    ChartAxisCase{"LaterLineWins", "CHART_AXIS=TIME\nCHART_AXIS=RECORDS\n",
                                  ChartAxis::Records},
                    ChartAxisCase{"CommentedOut", "#CHART_AXIS=TIME\n", ChartAxis::Records}),
    [](const testing::TestParamInfo<ChartAxisCase>& info) { return std::string(info.param.name); });

// conf.ini is built with the same key and text helpers that remembering uses, so this checks that
// what is written is read back into both the session's display and loaded.settings.
TEST(ChartAxisSetting, StartupPutsItIntoTheSessionAndItsTextReadsBack) {
    const fs::path folder =
        fs::temp_directory_path() / ("okris_chart_axis_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    std::ofstream(folder / "conf.ini", std::ios::binary)
        << WithSetting("SCREENSHOT=YES\r\n", kChartAxisKey, ChartAxisSettingText(ChartAxis::Time));
    Session session;
    const LoadedSettings loaded = LoadStartupSettings(session, PortableCopyIn(folder));
    EXPECT_EQ(session.display.chart_axis, ChartAxis::Time);
    EXPECT_EQ(loaded.settings.chart_axis, ChartAxis::Time);
    // Removed before the pure text checks, which need no file.
    fs::remove_all(folder);

    // Each axis survives the trip to text and back; the literal checks then fix the spelling that
    // conf.ini files hold.
    for (ChartAxis axis : {ChartAxis::Records, ChartAxis::Time})
        EXPECT_EQ(ChartAxisFromSetting(ChartAxisSettingText(axis)), axis);
    EXPECT_EQ(ChartAxisSettingText(ChartAxis::Time), "TIME");
    EXPECT_EQ(ChartAxisSettingText(ChartAxis::Records), "RECORDS");
}

// Time is set on the session before loading, so the check shows a file without CHART_AXIS keeps
// the session's value rather than resetting it.
TEST(ChartAxisSetting, WithoutTheKeyTheSessionKeepsItsAxis) {
    const fs::path folder =
        fs::temp_directory_path() / ("okris_chart_axis_none_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    std::ofstream(folder / "conf.ini", std::ios::binary) << "SCREENSHOT=YES\r\n";
    Session session;
    session.display.chart_axis = ChartAxis::Time;
    LoadStartupSettings(session, PortableCopyIn(folder));
    EXPECT_EQ(session.display.chart_axis, ChartAxis::Time);
    fs::remove_all(folder);
}

// One row: conf.ini text and whether bars must result.
struct ChartBarsCase {
    const char* name;
    const char* conf_ini;
    bool bars;
};
class ChartBarsSettingTest : public testing::TestWithParam<ChartBarsCase> {};

TEST_P(ChartBarsSettingTest, NoInAnyCaseIsALineElseBars) {
    StartupSettings settings;
    // Starting false, then YES and NO, checks that a later text overrides in both directions
    // before the row's text is applied on top of NO.
    settings.chart_bars = false;  // a value read before counts only until overridden
    ApplySettingsText("CHART_BARS=YES\r\n", settings);
    ASSERT_TRUE(settings.chart_bars);
    ApplySettingsText("CHART_BARS=NO\r\n", settings);
    ASSERT_FALSE(settings.chart_bars);
    // An unknown or empty value still gives bars even after NO, so such a line resets the value;
    // only a commented line leaves the earlier NO.
    ApplySettingsText(GetParam().conf_ini, settings);
    EXPECT_EQ(settings.chart_bars, GetParam().bars);
}

INSTANTIATE_TEST_SUITE_P(
    Values, ChartBarsSettingTest,
    testing::Values(ChartBarsCase{"Yes", "CHART_BARS=YES\r\n", true},
                    ChartBarsCase{"LowerCaseYesWithBlanks", "chart_bars = yes \n", true},
                    ChartBarsCase{"No", "CHART_BARS=NO\r\n", false},
                    ChartBarsCase{"MixedCaseNo", "Chart_Bars\t=\tnO\r\n", false},
                    ChartBarsCase{"UnknownIsTheDefault", "CHART_BARS=LINE\r\n", true},
                    ChartBarsCase{"EmptyIsTheDefault", "CHART_BARS=\r\n", true},
                    ChartBarsCase{"LaterLineWins", "CHART_BARS=YES\nCHART_BARS=NO\n", false},
                    ChartBarsCase{"CommentedOutChangesNothing", "#CHART_BARS=YES\n", false}),
    [](const testing::TestParamInfo<ChartBarsCase>& info) { return std::string(info.param.name); });

TEST(ChartBarsSetting, StartupPutsItIntoTheSessionAndItsTextReadsBack) {
    const fs::path folder =
        fs::temp_directory_path() / ("okris_chart_bars_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    std::ofstream(folder / "conf.ini", std::ios::binary)
        << WithSetting("SCREENSHOT=YES\r\n", kChartBarsKey, ChartBarsSettingText(false));
    Session session;
    // Checks the session starts with bars, so the false after loading can only come from the file.
    ASSERT_TRUE(session.display.chart_as_bars);
    const LoadedSettings loaded = LoadStartupSettings(session, PortableCopyIn(folder));
    EXPECT_FALSE(session.display.chart_as_bars);
    EXPECT_FALSE(loaded.settings.chart_bars);
    fs::remove_all(folder);

    // Both values survive the trip to text and back, and the literals fix the YES and NO spelling
    // in files.
    for (bool bars : {true, false})
        EXPECT_EQ(ChartBarsFromSetting(ChartBarsSettingText(bars)), bars);
    EXPECT_EQ(ChartBarsSettingText(true), "YES");
    EXPECT_EQ(ChartBarsSettingText(false), "NO");
}

// before is the text given to WithSetting and after is the exact text it must return.
struct WithSettingCase {
    const char* name;
    const char* before;
    const char* after;
};
class WithSettingTest : public testing::TestWithParam<WithSettingCase> {};

TEST_P(WithSettingTest, ReplacesOrAppendsTheKeysLineOnly) {
    // WithSetting works on text only; the same key and value are used in every row, so the rows
    // differ only in the text around them.
    EXPECT_EQ(WithSetting(GetParam().before, "KISS_SOURCE", "127.0.0.1:8100"), GetParam().after);
}

// The first line whose key matches in any case is replaced in place and written as KEY=value,
// later lines of that key are dropped, and comment lines stay. A missing key is appended with the
// text's own line end, or "\n" when there is none; a last line with no end first gets one.
INSTANTIATE_TEST_SUITE_P(
    Texts, WithSettingTest,
    testing::Values(WithSettingCase{"Empty", "", "KISS_SOURCE=127.0.0.1:8100\n"},
                    WithSettingCase{"AppendedKeepingCrLf", "IMAGE_PATH=/x/\r\n",
                                    "IMAGE_PATH=/x/\r\nKISS_SOURCE=127.0.0.1:8100\r\n"},
                    WithSettingCase{"NoFinalLineEnd", "SCREENSHOT=NO",
                                    "SCREENSHOT=NO\nKISS_SOURCE=127.0.0.1:8100\n"},
                    WithSettingCase{
                        "ReplacedInPlaceAnyCase",
                        "# KISS_SOURCE=old\nkiss_source = a:1\nSCREENSHOT=YES\nKISS_SOURCE=b:2\n",
                        "# KISS_SOURCE=old\nKISS_SOURCE=127.0.0.1:8100\nSCREENSHOT=YES\n"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace okris

#include "capture_test_support.h"
#include "export/setting_update.h"

namespace okris {
namespace {

// before is the file's text, if any, and after is the text the file must hold after remembering.
struct RememberCase {
    std::string name;
    std::optional<std::string> before;  // unset: no file yet
    std::string after;
};

class RememberSettingTest : public testing::TestWithParam<RememberCase> {};

TEST_P(RememberSettingTest, SetsTheKeyAndKeepsEveryOtherLine) {
    const RememberCase& c = GetParam();
    // TempFolder gives each test a fresh folder, so the missing-file row really starts without the
    // config folder.
    test_support::TempFolder folder;
    const std::string path = folder / "config/okris/conf.ini";
    if (c.before) {
        // Parent folders are made only when a file is written, so the nullopt row checks that
        // RememberSetting makes the missing folders itself.
        fs::create_directories(fs::path(path).parent_path());
        test_support::WriteFile(path, *c.before);
    }
    std::string error;
    // The error text is streamed into the failure message, so a failing row shows
    // RememberSetting's reason.
    ASSERT_TRUE(RememberSetting(path, "KISS_SOURCE", "127.0.0.1:8100", error)) << error;
    EXPECT_EQ(test_support::ReadFile(path), c.after);
}

// The changed line is written as KEY=value without blanks, while other lines keep their blanks and
// "\r\n" ends, and the new line takes the file's line end.
INSTANTIATE_TEST_SUITE_P(
    Files, RememberSettingTest,
    testing::Values(
        RememberCase{"MissingFileAndFolderAreMade", std::nullopt, "KISS_SOURCE=127.0.0.1:8100\n"},
        RememberCase{"OtherKeysAndLineEndsStay", "IMAGE_PATH = /p/\r\nSCREENSHOT = NO\r\n",
                     "IMAGE_PATH = /p/\r\nSCREENSHOT = NO\r\nKISS_SOURCE=127.0.0.1:8100\r\n"},
        RememberCase{"EarlierValueIsReplacedInPlace",
                     "kiss_source = 10.0.0.1:8001\nOKRIS_ONLY = YES\n",
                     "KISS_SOURCE=127.0.0.1:8100\nOKRIS_ONLY = YES\n"}),
    [](const testing::TestParamInfo<RememberCase>& info) { return info.param.name; });

// When the path cannot be read as a file, RememberSetting returns false with a reason in error and
// does not replace the directory.
TEST(RememberSetting, FileThatCannotBeReadIsLeftAloneAndTheReasonGiven) {
    test_support::TempFolder folder;
    const std::string path = folder / "conf.ini";
    fs::create_directories(path);  // a folder where the file should be
    std::string error;
    EXPECT_FALSE(RememberSetting(path, "KISS_SOURCE", "127.0.0.1:8100", error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(fs::is_directory(path));
}

}  // namespace
}  // namespace okris

#include <sys/stat.h>

namespace okris {
namespace {

// nullopt means the key is not set at all, which differs from "", a key set to an empty value.
struct SettingValueCase {
    const char* name;
    const char* text;
    std::optional<std::string> value;
};
class SettingValueTest : public testing::TestWithParam<SettingValueCase> {};

TEST_P(SettingValueTest, TheLastLineOfTheKeyGivesTheValue) {
    // SettingValue reads one key's value from text, with the same line rules as start-up.
    EXPECT_EQ(SettingValue(GetParam().text, "INFLUX_URL"), GetParam().value);
}

// The key matches in any case, and the value is trimmed but keeps its case. The last line wins
// even without a final line end, an empty value counts as set, and a commented line does not
// count; the ByteOrderMark row expects the key still to be found.
INSTANTIATE_TEST_SUITE_P(
    Texts, SettingValueTest,
    testing::Values(
        SettingValueCase{"Missing", "KISS_SOURCE=a:1\n", std::nullopt},
        SettingValueCase{"TrimmedCaseKept", "influx_url =  http://H/write?db=Okris \r\n",
                         "http://H/write?db=Okris"},
        SettingValueCase{"LaterLineWins", "INFLUX_URL=http://a/\nINFLUX_URL=http://b/",
                         "http://b/"},
        SettingValueCase{"EmptyValueIsSet", "INFLUX_URL=\n", ""},
        SettingValueCase{"CommentIsNoSetting", "#INFLUX_URL=http://a/\n", std::nullopt},
        SettingValueCase{"ByteOrderMark", "\xEF\xBB\xBFINFLUX_URL=http://a/\n", "http://a/"}),
    [](const auto& info) { return std::string(info.param.name); });

// Sets the process's umask for one test, so the default mode is known.
class UmaskScope {
  public:
    // umask returns the previous mask, which is kept so the destructor puts it back, even when an
    // ASSERT ends the test early.
    explicit UmaskScope(mode_t mask) : before_(::umask(mask)) {}
    ~UmaskScope() { ::umask(before_); }
    // Copying is deleted so the old mask is restored exactly once.
    UmaskScope(const UmaskScope&) = delete;
    UmaskScope& operator=(const UmaskScope&) = delete;

  private:
    mode_t before_;
};

// mode_before applies only when a starting file is written; all changes are passed to
// RememberSettings in one call.
struct ModeCase {
    const char* name;
    std::optional<std::string> before;  // unset: no file yet
    mode_t mode_before;
    std::vector<SettingValueChange> changes;
    mode_t mode_after;
};
class RememberedModeTest : public testing::TestWithParam<ModeCase> {};

TEST_P(RememberedModeTest, OnlyItsOwnerMayReadAFileHoldingASecret) {
    const ModeCase& c = GetParam();
    const UmaskScope umask(022);
    test_support::TempFolder folder;
    const std::string path = folder / "conf.ini";
    if (c.before) {
        test_support::WriteFile(path, *c.before);
        // chmod after writing sets the row's starting mode, which writing alone would leave to the
        // umask.
        ASSERT_EQ(::chmod(path.c_str(), c.mode_before), 0);
    }
    std::string error;
    ASSERT_TRUE(RememberSettings(path, c.changes, error)) << error;
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // Masking with 0777 keeps only the permission bits, dropping the file-type and special bits
    // that st_mode also holds.
    EXPECT_EQ(st.st_mode & 0777, c.mode_after);
    // No temporary file is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1);
}

// After the change, a file holding a non-empty token or a URL with a user and password must end
// 0600, whether the secret came from the change or was already there. Clearing the only token
// brings it back to 0644, even from 0600.
INSTANTIATE_TEST_SUITE_P(
    Files, RememberedModeTest,
    testing::Values(
        ModeCase{"NoSecret", std::nullopt, 0, {{"KISS_SOURCE", "a:1"}}, 0644},
        ModeCase{"TokenWritten", std::nullopt, 0, {{"INFLUX_TOKEN", "s3cret"}}, 0600},
        ModeCase{
            "DownloadTokenWritten", "KISS_SOURCE=a:1\n", 0644, {{"SATNOGS_DB_TOKEN", "abc"}}, 0600},
        ModeCase{"CredentialsInTheUrl",
                 std::nullopt,
                 0,
                 {{"INFLUX_URL", "http://user:pw@127.0.0.1:8086/write?db=okris"}},
                 0600},
        // The live source remembered into a file someone gave a token by hand.
        ModeCase{
            "OtherKeyBesideAToken", "INFLUX_TOKEN=s3cret\n", 0644, {{"KISS_SOURCE", "a:1"}}, 0600},
        ModeCase{"TokenRemoved",
                 "INFLUX_TOKEN=s3cret\n",
                 0600,
                 {{"INFLUX_TOKEN", ""}, {"SATNOGS_FORWARD", "YES"}},
                 0644}),
    [](const auto& info) { return std::string(info.param.name); });

// Both changes come from one RememberSettings call: the existing STATION_CALLSIGN line is replaced
// in place and the new key is appended, while the comment and KISS_SOURCE lines stay unchanged.
TEST(RememberSettings, EveryChangeLandsInOneWrite) {
    test_support::TempFolder folder;
    const std::string path = folder / "conf.ini";
    test_support::WriteFile(path, "# station\nSTATION_CALLSIGN=OLD\nKISS_SOURCE=a:1\n");
    const std::vector<SettingValueChange> changes{{"STATION_CALLSIGN", "DL1ABC"},
                                                  {"NORAD_QT7KVA", "99991"}};
    std::string error;
    ASSERT_TRUE(RememberSettings(path, changes, error)) << error;
    EXPECT_EQ(test_support::ReadFile(path),
              "# station\nSTATION_CALLSIGN=DL1ABC\nKISS_SOURCE=a:1\nNORAD_QT7KVA=99991\n");
}

}  // namespace
}  // namespace okris
