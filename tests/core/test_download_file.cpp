// Names of downloaded SatNOGS exports, and that a download never takes an existing file.
#include <gtest/gtest.h>

#include <filesystem>

#include "capture_test_support.h"
#include "forward/download_file.h"

namespace okris {
namespace {

using namespace std::chrono_literals;

// The expected names take this instant in UTC, as date then time separated by a dash.
constexpr std::chrono::sys_seconds kTime{1714566896s};  // 2024-05-01 12:34:56 UTC

// name labels the test instance; number is the count passed to SatnogsDownloadFileName.
struct NameCase {
    const char* name;
    int number;
    std::string file;
};
class DownloadFileNameTest : public testing::TestWithParam<NameCase> {};

// Number 1 gives the bare name; number 2 inserts "-2" before ".csv".
TEST_P(DownloadFileNameTest, NoradAndUtcTime) {
    EXPECT_EQ(SatnogsDownloadFileName(43803, kTime, GetParam().number), GetParam().file);
}

INSTANTIATE_TEST_SUITE_P(Names, DownloadFileNameTest,
                         testing::Values(NameCase{"First", 1, "satnogs-43803-20240501-123456.csv"},
                                         NameCase{"Second", 2,
                                                  "satnogs-43803-20240501-123456-2.csv"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The bare name already exists. Claiming must return the "-2" name, create that file empty, and
// leave the existing file's bytes as they were.
TEST(ClaimSatnogsDownloadFile, TakesTheNextFreeNameAndLeavesOthersAlone) {
    test_support::TempFolder folder;
    test_support::WriteFile(folder / "satnogs-43803-20240501-123456.csv", "kept|00\n");
    std::string error;
    const std::string path = ClaimSatnogsDownloadFile(folder.path().string(), 43803, kTime, error);
    EXPECT_EQ(path, folder / "satnogs-43803-20240501-123456-2.csv") << error;
    EXPECT_EQ(test_support::ReadFile(path), "");
    EXPECT_EQ(test_support::ReadFile(folder / "satnogs-43803-20240501-123456.csv"), "kept|00\n");
}

// For a folder that does not exist, the claim returns an empty path. The error names the folder,
// followed by the system's message.
TEST(ClaimSatnogsDownloadFile, MissingFolderIsNamed) {
    test_support::TempFolder folder;
    std::string error;
    EXPECT_EQ(ClaimSatnogsDownloadFile(folder / "gone", 43803, kTime, error), "");
    EXPECT_EQ(error,
              "cannot create a file in " + (folder / "gone") + ": No such file or directory");
}

}  // namespace
}  // namespace okris
