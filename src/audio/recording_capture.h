// The capture a recording's frames are written to, <recording name without extension>.kss in the
// chosen folder (-2, -3... when that name is taken), claimed exclusively as a live capture is:
// never a file that exists. Each frame follows a reception-time frame, so reading the capture
// gives the records the recording gave.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "audio/recording_time.h"

namespace okris::audio {

// "pass.wav" -> "pass.kss"; from `number` 2 on "pass-2.kss" and so on.
std::string RecordingCaptureName(const std::string& recording_path, int number);

class RecordingCapture {
  public:
    RecordingCapture() = default;
    ~RecordingCapture();
    RecordingCapture(const RecordingCapture&) = delete;
    RecordingCapture& operator=(const RecordingCapture&) = delete;

    // Claims the first free name in `folder` (empty: the current one); false with Error().
    bool Create(const std::string& folder, const std::string& recording_path);
    // A reception-time frame for `received`, then the data frame (type 0) of `ax25`.
    void Append(std::span<const std::uint8_t> ax25, Milliseconds received);
    // Writes what is buffered and makes the file durable; false with Error() when any write
    // failed.
    bool Finish();

    const std::string& Path() const { return path_; }
    const std::string& Error() const { return error_; }
    std::int64_t FramesAppended() const { return frames_; }

  private:
    void Flush();

    int fd_ = -1;
    std::string path_;
    std::string error_;
    std::vector<std::uint8_t> pending_;
    std::int64_t frames_ = 0;
};

}  // namespace okris::audio
