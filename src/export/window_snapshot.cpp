/*
 * Takes a snapshot of the window through the host. It first checks that paths can be formed and
 * that no converter is running. It then hides the snapshot controls while the client area is
 * captured, saves the bitmap, shows the controls again and starts the external converter to make a
 * PNG. The converter reports back through a callback that sets the status line from how it ended.
 * Every status change goes through SetStatus, which also has the host show it.
 */
#include "export/window_snapshot.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "export/snapshot_paths.h"

namespace okris {

namespace {

void SetStatus(Session& session, SnapshotHost& host, std::string text) {
    session.display.status_line = std::move(text);
    host.ShowStatus();
}

// Only a clean exit that left the PNG behind counts as converted.
std::string ConversionText(SnapshotHost& host, const std::string& png, const ConverterEnd& end) {
    switch (end.kind) {
        case ConverterEnd::Kind::NotStarted:
            return PngNotConvertedText(png, kConverterNotStartedReason);
        case ConverterEnd::Kind::Crashed:
            return PngNotConvertedText(png, kConverterCrashedReason);
        case ConverterEnd::Kind::Exited:
            break;
    }
    // A clean exit needs status 0; status 3 gives "<png> could not be converted: nconvert exited
    // with status 3".
    if (end.exit_code != 0) return PngNotConvertedText(png, ConverterExitReason(end.exit_code));
    if (!host.FileExists(png)) return PngNotConvertedText(png, kConverterWroteNoPngReason);
    return PngConvertedText(png);
}

}  // namespace

void RunWindowSnapshot(Session& session, SnapshotHost& host) {
    const auto paths = FormSnapshotPaths(session.workspace.InputPath, session.workspace.ImagePath);
    if (!paths) {
        SetStatus(session, host, std::string(kNoInputFileText));
        return;
    }
    // Two converters on one bitmap name would delete or read each other's file.
    if (host.ConverterRunning()) {
        SetStatus(session, host, std::string(kConverterBusyText));
        return;
    }
    // The controls are hidden before the capture so they stay out of the image, and are shown
    // again whether or not the save worked.
    host.SetSnapshotControlsVisible(false);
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
    // No converter is started for a bitmap that was not saved.
    if (!saved) return;
    const bool started =
        host.StartConverter(ConverterArguments(paths->bitmap),
                            [&session, &host, png = paths->png](const ConverterEnd& end) {
                                SetStatus(session, host, ConversionText(host, png, end));
                            });
    // A start failure goes through ShowConverterNotFound, and the status line keeps the bitmap
    // message.
    if (!started) host.ShowConverterNotFound();
}

}  // namespace okris
