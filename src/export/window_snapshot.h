// The window snapshot as a sequence of steps over what the window provides: the window supplies
// the picture, the files and the process; the order, the names and the status texts live here.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "model/session.h"

namespace okris {

// How a converter that was handed to the platform ended.
struct ConverterEnd {
    enum class Kind { Exited, Crashed, NotStarted };
    Kind kind = Kind::Exited;
    int exit_code = 0;  // Exited only
};

class SnapshotHost {
  public:
    virtual ~SnapshotHost() = default;
    // A converter of an earlier snapshot is still running.
    virtual bool ConverterRunning() = 0;
    // The chart-style box and the snapshot button together: hidden while the picture is taken.
    virtual void SetSnapshotControlsVisible(bool visible) = 0;
    // The client area at full size into the hidden canvas.
    virtual void CaptureClientArea() = 0;
    // The canvas as a BMP file, replacing one of that name; false when it was not written.
    virtual bool SaveCanvasAsBitmap(const std::string& path) = 0;
    // The status line was set.
    virtual void ShowStatus() = 0;
    // Starts the converter and returns at once; false when there is no converter to start. After
    // true, `ended` runs once, later, on the window's thread, unless the host is gone by then.
    virtual bool StartConverter(const std::vector<std::string>& arguments,
                                std::function<void(const ConverterEnd&)> ended) = 0;
    virtual void ShowConverterNotFound() = 0;
    virtual bool FileExists(const std::string& path) = 0;
};

// The snapshot button's click. With no input file, or while an earlier converter runs, only the
// status changes; the default pictures folder is made when missing; a bitmap that was not saved is
// reported and nothing is started; a converter that is not found leaves the bitmap and the
// "saved" status in place. Once the converter has ended the status says whether the PNG is
// there; on failure the bitmap stays.
void RunWindowSnapshot(Session& session, SnapshotHost& host);

}  // namespace okris
