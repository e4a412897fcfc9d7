// Snapshot file names and the converter's argument list.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "export/snapshot_paths.h"

namespace okris {
namespace {

struct PathCase {
    const char* name;
    const char* input_path;
    const char* image_path;
    std::optional<std::string> bitmap;
    std::optional<std::string> png;
};

class SnapshotPathsTest : public testing::TestWithParam<PathCase> {};

TEST_P(SnapshotPathsTest, BitmapAndPngPaths) {
    const PathCase& c = GetParam();
    const auto paths = FormSnapshotPaths(c.input_path, c.image_path);
    ASSERT_EQ(paths.has_value(), c.bitmap.has_value());
    if (!paths) return;
    EXPECT_EQ(paths->bitmap, *c.bitmap);
    EXPECT_EQ(paths->png, *c.png);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SnapshotPathsTest,
    testing::Values(
        PathCase{"Plain", "/data/pass1.kss", "/shots/", "/shots/pass1.bmp", "/shots/pass1.png"},
        PathCase{"OnlyTheLastDotCounts", "/data/capture.2018.kss", "/shots/",
                 "/shots/capture.2018.bmp", "/shots/capture.2018.png"},
        PathCase{"NameWithoutDot", "/data/capture", "/shots/", "/shots/capture.bmp",
                 "/shots/capture.png"},
        PathCase{"DotInFolderNotInName", "/data/v1.2/capture", "/shots/", "/shots/capture.bmp",
                 "/shots/capture.png"},
        PathCase{"BareFileName", "pass1.kss", "/shots/", "/shots/pass1.bmp", "/shots/pass1.png"},
        // The folder is a plain prefix: without its separator it joins the name.
        PathCase{"ImageFolderWithoutSeparator", "/data/pass1.kss", "/home/op/shots",
                 "/home/op/shotspass1.bmp", "/home/op/shotspass1.png"},
        PathCase{"EmptyImageFolder", "/data/pass1.kss", "", "pass1.bmp", "pass1.png"},
        PathCase{"BlanksKept", "/my data/pass 1.kss", "/my shots/", "/my shots/pass 1.bmp",
                 "/my shots/pass 1.png"},
        PathCase{"SeparatorsKept", "/data/pass1.kss", "/home/op/shots/", "/home/op/shots/pass1.bmp",
                 "/home/op/shots/pass1.png"},
        PathCase{"BmpInFolderNamesUntouched", "/data/bmp/bmpfile.kss", "/bmp/out/",
                 "/bmp/out/bmpfile.bmp", "/bmp/out/bmpfile.png"},
        PathCase{"EmptyInputPath", "", "/shots/", std::nullopt, std::nullopt},
        PathCase{"InputPathIsAFolder", "/data/", "/shots/", std::nullopt, std::nullopt}),
    [](const testing::TestParamInfo<PathCase>& info) { return std::string(info.param.name); });

TEST(ConverterArgumentsTest, BitmapPathIsOneArgumentWhateverItHolds) {
    const std::string bitmap = "/my shots/pass 1; rm -rf x.bmp";
    const std::vector<std::string> expected = {"-out",   "png", "-transpcolor", "240",
                                               "240",    "240", "-colors",      "256",
                                               "-quiet", "-D",  bitmap};
    EXPECT_EQ(ConverterArguments(bitmap), expected);
}

TEST(SnapshotStatusTextTest, Texts) {
    EXPECT_EQ(BitmapSavedText("/s/a b.bmp"), "/s/a b.bmp saved");
    EXPECT_EQ(PngConvertedText("/s/a b.png"), "/s/a b.png converted and saved");
    EXPECT_EQ(BitmapNotSavedText("/s/a.bmp"), "/s/a.bmp could not be saved");
}

}  // namespace
}  // namespace okris
