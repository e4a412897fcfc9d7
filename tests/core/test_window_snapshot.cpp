// The order of the snapshot steps and what the status line says after each outcome.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "export/window_snapshot.h"

namespace okris {
namespace {

using testing::ElementsAre;

// Records every call in order, with the status line as it stood when it was shown.
class RecordingHost : public SnapshotHost {
  public:
    explicit RecordingHost(const Session& session) : session_(session) {}

    bool save_succeeds = true;
    bool converter_starts = true;
    std::vector<std::string> calls;
    std::vector<std::string> converter_arguments;

    void SetSnapshotControlsVisible(bool visible) override {
        calls.push_back(visible ? "show controls" : "hide controls");
    }
    void ProcessPendingEvents() override { calls.push_back("pump"); }
    void CaptureClientArea() override { calls.push_back("capture"); }
    bool SaveCanvasAsBitmap(const std::string& path) override {
        calls.push_back("save " + path);
        return save_succeeds;
    }
    void ShowStatus() override { calls.push_back("status " + session_.display.Text4); }
    bool StartConverter(const std::vector<std::string>& arguments) override {
        calls.push_back("start");
        converter_arguments = arguments;
        return converter_starts;
    }
    void ShowConverterNotFound() override { calls.push_back("not found"); }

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

TEST_F(WindowSnapshotTest, HidesTakesSavesShowsThenStartsConverter) {
    RunWindowSnapshot(session, host);
    EXPECT_THAT(host.calls,
                ElementsAre("hide controls", "pump", "capture", "save /shots/pass 1.bmp",
                            "status /shots/pass 1.bmp saved", "show controls", "start",
                            "status /shots/pass 1.png converted and saved"));
    ASSERT_FALSE(host.converter_arguments.empty());
    EXPECT_EQ(host.converter_arguments.back(), "/shots/pass 1.bmp");
    EXPECT_EQ(session.display.Text4, "/shots/pass 1.png converted and saved");
}

TEST_F(WindowSnapshotTest, ConverterMissingKeepsSavedStatusAndControlsVisible) {
    host.converter_starts = false;
    RunWindowSnapshot(session, host);
    EXPECT_THAT(host.calls, ElementsAre("hide controls", "pump", "capture",
                                        "save /shots/pass 1.bmp", "status /shots/pass 1.bmp saved",
                                        "show controls", "start", "not found"));
    EXPECT_EQ(session.display.Text4, "/shots/pass 1.bmp saved");
}

TEST_F(WindowSnapshotTest, BitmapNotSavedIsReportedAndNothingStarted) {
    host.save_succeeds = false;
    RunWindowSnapshot(session, host);
    EXPECT_THAT(host.calls,
                ElementsAre("hide controls", "pump", "capture", "save /shots/pass 1.bmp",
                            "status /shots/pass 1.bmp could not be saved", "show controls"));
}

TEST_F(WindowSnapshotTest, NoInputFileOnlySetsStatus) {
    session.workspace.InputPath.clear();
    session.display.Text4 = "/captures/old.kss";
    RunWindowSnapshot(session, host);
    EXPECT_THAT(host.calls, ElementsAre("status no input file"));
    EXPECT_EQ(session.display.Text4, "no input file");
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

    void SetUp() override {
        root_ = std::filesystem::temp_directory_path() /
                ("okris_image_folder_" + std::to_string(::getpid()) + "_" + GetParam().name);
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_ / "Pictures");
    }
    void TearDown() override { std::filesystem::remove_all(root_); }

    std::filesystem::path root_;
};

TEST_P(ImageFolderTest, SnapshotMakesOnlyTheDefaultFolder) {
    const ImageFolderCase& c = GetParam();
    const std::filesystem::path folder = root_ / "Pictures" / "OKRIS";
    if (c.file_in_the_way) std::ofstream(folder) << "x";
    Session session;
    session.workspace.InputPath = "/captures/pass1.kss";
    session.workspace.ImagePath = folder.string() + "/";
    session.workspace.CreateImageFolder = c.create_image_folder;
    FileWritingHost host(session);

    RunWindowSnapshot(session, host);

    const std::string bitmap = (folder / "pass1.bmp").string();
    EXPECT_EQ(std::filesystem::is_regular_file(bitmap), c.saved);
    EXPECT_EQ(session.display.Text4, c.saved
                                         ? (folder / "pass1.png").string() + " converted and saved"
                                         : bitmap + " could not be saved");
}

INSTANTIATE_TEST_SUITE_P(
    WindowSnapshot, ImageFolderTest,
    testing::Values(ImageFolderCase{"DefaultPicturesFolderMadeWhenMissing", true, false, true},
                    ImageFolderCase{"FolderTheUserNamedNotMade", false, false, false},
                    ImageFolderCase{"FolderThatCannotBeMadeReportedNotSaved", true, true, false}),
    [](const testing::TestParamInfo<ImageFolderCase>& info) { return info.param.name; });

}  // namespace
}  // namespace okris
