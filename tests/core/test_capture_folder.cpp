// The capture folder made ready before anything connects: created with its parents, or refused
// with a sentence that names it and the reason.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "capture_test_support.h"
#include "live/capture_folder.h"

namespace okris {
namespace {

using namespace test_support;
namespace fs = std::filesystem;

struct FolderCase {
    const char* name;
    // The folder to prepare; may set up the temporary folder, or skip the test.
    std::function<std::string(const TempFolder&)> folder;
    std::string expected_start;  // of the result, after the folder; empty: usable
    std::string reason;          // part of the result
};

class PrepareCaptureFolderTest : public testing::TestWithParam<FolderCase> {};

TEST_P(PrepareCaptureFolderTest, MakesTheFolderOrSaysWhyNot) {
    const FolderCase& c = GetParam();
    TempFolder temp;
    const std::string folder = c.folder(temp);
    if (folder.empty()) GTEST_SKIP() << "no unwritable place for this user here";
    const std::string result = PrepareCaptureFolder(folder);
    if (c.expected_start.empty()) {
        EXPECT_EQ(result, "");
        EXPECT_TRUE(fs::is_directory(folder));
        EXPECT_TRUE(FilesIn(folder).empty()) << "the write test left a file behind";
        return;
    }
    EXPECT_EQ(result.rfind(c.expected_start + folder + ": ", 0), 0u) << result;
    EXPECT_NE(result.find(c.reason), std::string::npos) << result;
}

// A folder a file cannot be created in: read-only by its mode, or, for root (whom the mode does
// not stop), a kernel folder that takes no files.
std::string Unwritable(const TempFolder& temp, const std::string& below) {
    if (::geteuid() != 0) {
        const fs::path locked = temp.path() / "locked";
        fs::create_directories(locked);
        fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
        return (locked / below).string();
    }
    if (!fs::is_directory("/sys/kernel")) return "";
    return below.empty() ? "/sys/kernel" : "/sys/okris-capture-test/" + below;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PrepareCaptureFolderTest,
    testing::Values(
        FolderCase{"Existing", [](const TempFolder& t) { return t.path().string(); }, "", ""},
        FolderCase{"CreatedWithParents",
                   [](const TempFolder& t) { return (t.path() / "a" / "b" / "OKRIS").string(); },
                   "", ""},
        FolderCase{"FileInItsPlace",
                   [](const TempFolder& t) {
                       WriteFile(t / "OKRIS", "x");
                       return t / "OKRIS";
                   },
                   "cannot create the capture folder ", "a file of that name is in its place"},
        FolderCase{"BelowAFile",
                   [](const TempFolder& t) {
                       WriteFile(t / "plain", "x");
                       return (t.path() / "plain" / "OKRIS").string();
                   },
                   "cannot create the capture folder ", "Not a directory"},
        FolderCase{"MissingParentOnAPlaceThatTakesNoFolders",
                   [](const TempFolder& t) { return Unwritable(t, "OKRIS"); },
                   "cannot create the capture folder ", ""},
        FolderCase{"ExistingButUnwritable", [](const TempFolder& t) { return Unwritable(t, ""); },
                   "cannot write to the capture folder ", ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace okris
