// The live capture file: every received frame in KISS framing, each handed to the operating
// system as soon as it is written, so that a crash of the program loses at most the frame being
// written and the file always reads back as a capture. Asking the disk to keep what was written is
// throttled to every kSyncInterval (Flush()); the owner calls Sync() when bytes stayed unsynced
// that long and at the end (the destructor does too), so a power cut loses at most that much.
//
// A frame that cannot be written is reported through Error(); the file is cut back to its last
// complete frame and the next frame tries again (a folder that comes back, a disk with room).
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace okris {

// okris-live-YYYYMMDD-HHMMSS.kss for a start at `unix_seconds` (UTC).
std::string LiveCaptureFileName(std::uint64_t unix_seconds);

class LiveCaptureWriter {
  public:
    static constexpr std::chrono::milliseconds kSyncInterval{500};

    // `path`: the file, created at the first frame; an existing file is continued.
    explicit LiveCaptureWriter(std::string path);
    ~LiveCaptureWriter();
    LiveCaptureWriter(const LiveCaptureWriter&) = delete;
    LiveCaptureWriter& operator=(const LiveCaptureWriter&) = delete;

    // Appends one unstuffed frame (type byte first). False when it could not be written.
    bool Append(std::span<const std::uint8_t> frame);
    // Sync() unless the last sync was less than kSyncInterval ago.
    bool Flush();
    // Makes what was appended durable now; false (and Error()) when that failed.
    bool Sync();
    // Frames were appended since the last sync.
    bool Unsynced() const { return unsynced_; }

    const std::string& Path() const { return path_; }
    // Why the last frame could not be written; empty while writing works.
    const std::string& Error() const { return error_; }
    // True once any frame could not be written since the writer was made.
    bool EverFailed() const { return ever_failed_; }
    std::int64_t FramesWritten() const { return frames_written_; }
    std::int64_t FramesLost() const { return frames_lost_; }

  private:
    struct Closer {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    bool Open();
    void Fail(std::string what);

    std::string path_;
    std::unique_ptr<std::FILE, Closer> file_;
    std::uint64_t good_size_ = 0;  // bytes of complete frames in the file
    bool unsynced_ = false;
    std::chrono::steady_clock::time_point last_sync_{};
    std::vector<std::uint8_t> buffer_;
    std::string error_;
    bool ever_failed_ = false;
    std::int64_t frames_written_ = 0;
    std::int64_t frames_lost_ = 0;
};

}  // namespace okris
