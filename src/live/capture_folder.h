// The folder live captures are written to, made ready before anything connects: a pass nobody
// can record is never received.
#pragma once

#include <string>

namespace okris {

// Creates `folder` with its parents when missing and checks that a file can be created there.
// Empty when usable, else a sentence naming the folder and the reason, e.g.
// "cannot create the capture folder /x/y: Read-only file system". `~` is not expanded here.
std::string PrepareCaptureFolder(const std::string& folder);

}  // namespace okris
