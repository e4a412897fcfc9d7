#include "export/window_snapshot.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "export/snapshot_paths.h"

namespace okris {

namespace {

void SetStatus(Session& session, SnapshotHost& host, std::string text) {
    session.display.Text4 = std::move(text);
    host.ShowStatus();
}

}  // namespace

void RunWindowSnapshot(Session& session, SnapshotHost& host) {
    const auto paths = FormSnapshotPaths(session.workspace.InputPath, session.workspace.ImagePath);
    if (!paths) {
        SetStatus(session, host, std::string(kNoInputFileText));
        return;
    }
    host.SetSnapshotControlsVisible(false);
    host.ProcessPendingEvents();
    host.CaptureClientArea();
    if (session.workspace.CreateImageFolder) {
        // A folder that cannot be made shows up below as the bitmap not saved.
        std::error_code ignored;
        std::filesystem::create_directories(session.workspace.ImagePath, ignored);
    }
    const bool saved = host.SaveCanvasAsBitmap(paths->bitmap);
    SetStatus(session, host,
              saved ? BitmapSavedText(paths->bitmap) : BitmapNotSavedText(paths->bitmap));
    host.SetSnapshotControlsVisible(true);
    if (!saved) return;
    if (!host.StartConverter(ConverterArguments(paths->bitmap))) {
        host.ShowConverterNotFound();
        return;
    }
    SetStatus(session, host, PngConvertedText(paths->png));
}

}  // namespace okris
