// The window snapshot as a sequence of steps over what the window provides: the window supplies
// the picture, the files and the process; the order, the names and the status texts live here.
#pragma once

#include <string>
#include <vector>

#include "model/session.h"

namespace okris {

class SnapshotHost {
  public:
    virtual ~SnapshotHost() = default;
    // Check1 and Command1 together: hidden while the picture is taken.
    virtual void SetSnapshotControlsVisible(bool visible) = 0;
    virtual void ProcessPendingEvents() = 0;
    // The client area at full size into the canvas Picture2.
    virtual void CaptureClientArea() = 0;
    // The canvas as a BMP file, replacing one of that name; false when it was not written.
    virtual bool SaveCanvasAsBitmap(const std::string& path) = 0;
    // Text4 was set.
    virtual void ShowStatus() = 0;
    // Starts the converter without waiting; false when it could not be started.
    virtual bool StartConverter(const std::vector<std::string>& arguments) = 0;
    virtual void ShowConverterNotFound() = 0;
};

// Command1's click. With no input file only the status changes; the default pictures folder is
// made when missing; a bitmap that was not saved is reported and nothing is started; a converter
// that cannot be started leaves the bitmap and the "saved" status in place.
void RunWindowSnapshot(Session& session, SnapshotHost& host);

}  // namespace okris
