// The order of the snapshot steps and what the status line says after each outcome.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "capture_test_support.h"
#include "export/window_snapshot.h"

namespace okris {
namespace {

using testing::ElementsAre;

// Records every call in order, with the status line as it stood when it was shown. The
// converter's end is delivered by the test, as the event loop would deliver it later.
class RecordingHost : public SnapshotHost {
  public:
    explicit RecordingHost(const Session& session) : session_(session) {}

    bool converter_running = false;
    bool save_succeeds = true;
    bool converter_found = true;
    std::set<std::string> existing_files;
    std::vector<std::string> calls;
    std::vector<std::string> converter_arguments;
    std::function<void(const ConverterEnd&)> ended;

    bool ConverterRunning() override { return converter_running; }
    void SetSnapshotControlsVisible(bool visible) override {
        calls.push_back(visible ? "show controls" : "hide controls");
    }
    void CaptureClientArea() override { calls.push_back("capture"); }
    bool SaveCanvasAsBitmap(const std::string& path) override {
        calls.push_back("save " + path);
        return save_succeeds;
    }
    void ShowStatus() override { calls.push_back("status " + session_.display.status_line); }
    bool StartConverter(const std::vector<std::string>& arguments,
                        std::function<void(const ConverterEnd&)> on_end) override {
        calls.push_back("start");
        converter_arguments = arguments;
        if (converter_found) ended = std::move(on_end);
        return converter_found;
    }
    void ShowConverterNotFound() override { calls.push_back("not found"); }
    bool FileExists(const std::string& path) override { return existing_files.contains(path); }

  private:
    const Session& session_;
};

class WindowSnapshotTest : public testing::Test {
  protected:
    WindowSnapshotTest() {
        session.workspace.InputPath = "/captures/pass 1.kss";
        session.workspace.ImagePath = "/shots/";
    }
    Session session;
    RecordingHost host{session};
};

TEST_F(WindowSnapshotTest, HidesTakesSavesShowsThenStartsConverterWithoutWaiting) {
    RunWindowSnapshot(session, host);
    EXPECT_THAT(host.calls,
                ElementsAre("hide controls", "capture", "save /shots/pass 1.bmp",
                            "status /shots/pass 1.bmp saved", "show controls", "start"));
    ASSERT_FALSE(host.converter_arguments.empty());
    EXPECT_EQ(host.converter_arguments.back(), "/shots/pass 1.bmp");
    // Nothing is claimed about the PNG until the converter has ended.
    EXPECT_EQ(session.display.status_line, "/shots/pass 1.bmp saved");
    ASSERT_TRUE(host.ended);
}

struct ConverterEndCase {
    const char* name;
    ConverterEnd end;
    bool png_exists;
    const char* status;
};

class ConverterEndTest : public WindowSnapshotTest,
                         public testing::WithParamInterface<ConverterEndCase> {};

TEST_P(ConverterEndTest, StatusSaysConvertedOnlyForACleanExitThatLeftThePng) {
    const ConverterEndCase& c = GetParam();
    if (c.png_exists) host.existing_files.insert("/shots/pass 1.png");
    RunWindowSnapshot(session, host);
    ASSERT_TRUE(host.ended);
    host.calls.clear();

    host.ended(c.end);

    EXPECT_THAT(host.calls, ElementsAre(std::string("status ") + c.status));
    EXPECT_EQ(session.display.status_line, c.status);
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, ConverterEndTest,
    testing::Values(
        ConverterEndCase{"Converted",
                         {ConverterEnd::Kind::Exited, 0},
                         true,
                         "/shots/pass 1.png converted and saved"},
        ConverterEndCase{"CleanExitWithoutPng",
                         {ConverterEnd::Kind::Exited, 0},
                         false,
                         "/shots/pass 1.png could not be converted: nconvert wrote no PNG"},
        ConverterEndCase{"FailedExit",
                         {ConverterEnd::Kind::Exited, 2},
                         false,
                         "/shots/pass 1.png could not be converted: nconvert exited with status 2"},
        // A PNG left by an earlier run, or one whose bitmap could not be deleted, is no success.
        ConverterEndCase{"FailedExitWithPng",
                         {ConverterEnd::Kind::Exited, 4},
                         true,
                         "/shots/pass 1.png could not be converted: nconvert exited with status 4"},
        ConverterEndCase{"Crashed",
                         {ConverterEnd::Kind::Crashed},
                         true,
                         "/shots/pass 1.png could not be converted: nconvert crashed"},
        ConverterEndCase{
            "NotStarted",
            {ConverterEnd::Kind::NotStarted},
            false,
            "/shots/pass 1.png could not be converted: nconvert could not be started"}),
    [](const testing::TestParamInfo<ConverterEndCase>& info) { return info.param.name; });

TEST_F(WindowSnapshotTest, ConverterMissingKeepsSavedStatusAndControlsVisible) {
    host.converter_found = false;
    RunWindowSnapshot(session, host);
    EXPECT_THAT(host.calls, ElementsAre("hide controls", "capture", "save /shots/pass 1.bmp",
                                        "status /shots/pass 1.bmp saved", "show controls", "start",
                                        "not found"));
    EXPECT_EQ(session.display.status_line, "/shots/pass 1.bmp saved");
}

TEST_F(WindowSnapshotTest, BitmapNotSavedIsReportedAndNothingStarted) {
    host.save_succeeds = false;
    RunWindowSnapshot(session, host);
    EXPECT_THAT(host.calls,
                ElementsAre("hide controls", "capture", "save /shots/pass 1.bmp",
                            "status /shots/pass 1.bmp could not be saved", "show controls"));
}

TEST_F(WindowSnapshotTest, NoInputFileOnlySetsStatus) {
    session.workspace.InputPath.clear();
    session.display.status_line = "/captures/old.kss";
    RunWindowSnapshot(session, host);
    EXPECT_THAT(host.calls, ElementsAre("status no input file"));
    EXPECT_EQ(session.display.status_line, "no input file");
}

// The bitmap of the running converter is neither overwritten nor handed to a second one.
TEST_F(WindowSnapshotTest, EarlierConverterStillRunningOnlySetsStatus) {
    host.converter_running = true;
    RunWindowSnapshot(session, host);
    EXPECT_THAT(
        host.calls,
        ElementsAre("status snapshot not taken: the previous one is still being converted"));
}

// The default folder in the user's pictures is made when the first snapshot needs it; a folder the
// user named is not, and neither failure is silent.
struct ImageFolderCase {
    std::string name;
    bool create_image_folder;
    bool file_in_the_way;  // a file where the folder should be
    bool saved;
};

class ImageFolderTest : public testing::TestWithParam<ImageFolderCase> {
  protected:
    // Writes the bitmap for real, so a missing folder fails as it would in the window.
    class FileWritingHost : public RecordingHost {
      public:
        using RecordingHost::RecordingHost;
        bool SaveCanvasAsBitmap(const std::string& path) override {
            RecordingHost::SaveCanvasAsBitmap(path);
            std::ofstream file(path, std::ios::binary);
            return static_cast<bool>(file << "BM");
        }
    };

    void SetUp() override { std::filesystem::create_directories(root_.path() / "Pictures"); }

    test_support::TempFolder root_;
};

TEST_P(ImageFolderTest, SnapshotMakesOnlyTheDefaultFolder) {
    const ImageFolderCase& c = GetParam();
    const std::filesystem::path folder = root_.path() / "Pictures" / "OKRIS";
    if (c.file_in_the_way) std::ofstream(folder) << "x";
    Session session;
    session.workspace.InputPath = "/captures/pass1.kss";
    session.workspace.ImagePath = folder.string() + "/";
    session.workspace.CreateImageFolder = c.create_image_folder;
    FileWritingHost host(session);

    RunWindowSnapshot(session, host);

    const std::string bitmap = (folder / "pass1.bmp").string();
    EXPECT_EQ(std::filesystem::is_regular_file(bitmap), c.saved);
    // The converter has not ended yet: the bitmap is what there is to report.
    EXPECT_EQ(session.display.status_line, bitmap + (c.saved ? " saved" : " could not be saved"));
}

INSTANTIATE_TEST_SUITE_P(
    WindowSnapshot, ImageFolderTest,
    testing::Values(ImageFolderCase{"DefaultPicturesFolderMadeWhenMissing", true, false, true},
                    ImageFolderCase{"FolderTheUserNamedNotMade", false, false, false},
                    ImageFolderCase{"FolderThatCannotBeMadeReportedNotSaved", true, true, false}),
    [](const testing::TestParamInfo<ImageFolderCase>& info) { return info.param.name; });

}  // namespace
}  // namespace okris
