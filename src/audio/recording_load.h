// A recording as a file load decodes it (File > Open audio... and recordings dropped on the
// window): with the modem found by itself, into a new capture in the folder the load names, the
// same DecodeRecording okris-cli --audio runs.
#pragma once

#include <string>

#include "loading/file_load.h"

namespace okris::audio {

// A RecordingDecoder once the folder is bound: progress in whole seconds of audio.
RecordingCaptureResult DecodeRecordingToCapture(const std::string& path,
                                                const std::string& capture_folder,
                                                const RecordingGoOn& go_on);

}  // namespace okris::audio
