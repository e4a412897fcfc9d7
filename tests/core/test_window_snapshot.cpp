// The order of the snapshot steps and what the status line says after each outcome.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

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

}  // namespace
}  // namespace okris
