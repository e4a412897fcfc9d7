// Live audio kept as FLAC (16-bit mono) as it arrives, in blocks, so a pass can be decoded again
// later with okris-cli --audio. The file is claimed exclusively: never one that exists.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace okris::audio {

class FlacRecorder {
  public:
    FlacRecorder() = default;
    ~FlacRecorder();
    FlacRecorder(const FlacRecorder&) = delete;
    FlacRecorder& operator=(const FlacRecorder&) = delete;

    // False with Error() when the file exists or cannot be created.
    bool Create(const std::string& path, int sample_rate);
    // After a failed write the rest is not written; Error() tells why.
    void Write(std::span<const std::int16_t> samples);
    // Writes what the encoder holds and closes the file; false when any write failed.
    bool Finish();

    const std::string& Path() const { return path_; }
    const std::string& Error() const { return error_; }
    std::int64_t SamplesWritten() const { return written_; }

  private:
    void* handle_ = nullptr;  // SNDFILE*
    int fd_ = -1;
    std::string path_;
    std::string error_;
    std::int64_t written_ = 0;
};

// "dir/okris-live-20260101-120000.kss" -> "dir/okris-live-20260101-120000.flac".
std::string AudioPathBeside(const std::string& capture_path);

}  // namespace okris::audio
