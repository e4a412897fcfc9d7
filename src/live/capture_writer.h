// The live capture file: every received frame in KISS framing, each handed to the operating
// system as soon as it is written, so that a crash of the program loses at most the frame being
// written and the file always reads back as a capture.
//
// The file is new for every run: claimed exclusively when the run starts (that is how the run
// knows the folder can be written), never one another run made.
//
// Nothing is lost after the start: a frame that cannot be written (disk full, a file-size limit,
// the folder removed) is kept in memory, in arrival order, and written before any newer frame as
// soon as writing works again. Only past kMaxUnwrittenBytes are the oldest unwritten frames
// dropped, and counted, each with the time frames before it. A frame written in part is cut off
// again, so the file stays a capture; so are the time frames before a frame that could not be
// written, which are kept with it: the file ends with a whole frame, never with a reception time
// that would date whatever is written next.
//
// Asking the disk to keep what was written (fdatasync, milliseconds) runs on a thread of the
// writer's own, at most every kSyncInterval (SyncIfDue()); Sync() at the end waits for it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "export/new_file.h"
#include "model/steady_clock.h"

namespace okris {

// okris-live-YYYYMMDD-HHMMSS.kss for a start at `unix_seconds` (UTC); from `number` 2 on the
// name of a later run in the same second, okris-live-YYYYMMDD-HHMMSS-2.kss and so on.
std::string LiveCaptureFileName(std::uint64_t unix_seconds, int number = 1);

// LiveCaptureFileName in `folder` (empty: the current folder).
std::string LiveCapturePath(const std::string& folder, std::uint64_t unix_seconds, int number = 1);

class LiveCaptureWriter {
  public:
    static constexpr std::chrono::milliseconds kSyncInterval{500};
    // About 250,000 beacons: a long outage is bridged, a full disk cannot eat the memory.
    static constexpr std::size_t kMaxUnwrittenBytes = std::size_t{64} << 20;

    // Makes a file's data durable: 0, or the errno why not. fdatasync when empty.
    using DataSync = std::function<int(int fd)>;

    // `clock` times the sync throttle (empty: the steady clock).
    explicit LiveCaptureWriter(SteadyClock clock = {}, DataSync data_sync = {});
    ~LiveCaptureWriter();  // writes what it can of the unwritten frames and syncs
    LiveCaptureWriter(const LiveCaptureWriter&) = delete;
    LiveCaptureWriter& operator=(const LiveCaptureWriter&) = delete;

    // Creates the capture file `path`, which must not exist yet. False, with Error(), when it
    // exists or cannot be created.
    bool Create(const std::string& path);
    // Creates a new capture file in `folder` named for a start at `unix_seconds`: the first free
    // of LiveCaptureFileName(unix_seconds, 1, 2, ...). False, with Error(), when none can be.
    bool CreateIn(const std::string& folder, std::uint64_t unix_seconds);

    // Appends one unstuffed frame (type byte first) after any unwritten ones. False when it could
    // not be written now: it is then kept in memory (Unwritten()).
    bool Append(std::span<const std::uint8_t> frame);
    // Tries again to write the unwritten frames; true when none remain.
    bool RetryUnwritten();
    // Removes the file when no frame was ever written to it and none waits (a connection that
    // received nothing); true when it was removed.
    bool RemoveIfEmpty();
    bool Removed() const { return removed_; }
    // Writes the unwritten frames, in order and with their time frames, to the file `path`
    // instead (a capture of their own) and forgets them. Never over the capture itself. False,
    // with `error`, when they could not be saved: they are still kept then.
    bool SaveUnwrittenTo(const std::string& path, std::string& error);

    // Starts a sync on the syncer's thread unless one started less than kSyncInterval ago;
    // false when writing or the last sync failed (Error()).
    bool SyncIfDue();
    // Starts a sync of what was written on the syncer's thread now, without waiting for it.
    void StartSync();
    // Makes what was written durable now and waits for it; false (and Error()) when that failed.
    bool Sync();
    // Frames were written since the last sync started.
    bool Unsynced() const { return unsynced_; }

    // Empty before Create/CreateIn succeeded; kept after RemoveIfEmpty.
    const std::string& Path() const { return path_; }
    // Why writing or syncing fails now; empty while it works.
    const std::string& Error() const { return error_; }
    // True once writing or syncing failed since the writer was made.
    bool EverFailed() const { return failures_ > 0; }
    // How often writing or syncing began to fail: an outage counts once, however many frames
    // it kept.
    std::int64_t Failures() const { return failures_; }
    std::int64_t FramesWritten() const { return frames_written_; }
    // Frames kept in memory until they can be written, and their bytes (KISS framed).
    std::int64_t UnwrittenFrames() const { return static_cast<std::int64_t>(unwritten_.size()); }
    std::size_t UnwrittenBytes() const { return unwritten_bytes_; }
    // Unwritten frames dropped over kMaxUnwrittenBytes: lost.
    std::int64_t FramesDropped() const { return frames_dropped_; }

  private:
    struct Framed {
        std::vector<std::uint8_t> bytes;  // KISS framed
        bool time_frame = false;
    };
    // Takes a file just made as the capture; false, with Error(), when none was.
    bool Adopt(NewFile file);
    bool Reopen();
    void CloseFile();
    bool WriteFramed(const Framed& frame);
    bool WriteUnwritten();
    void Keep(Framed frame);
    void SetWriteError(std::string what);
    void SetSyncError(std::string what);
    void TakeSyncResult();
    void UpdateError();
    void SyncerLoop();

    SteadyClock clock_;
    DataSync data_sync_;
    std::string path_;
    int fd_ = -1;
    std::uint64_t good_size_ = 0;    // bytes of complete frames in the file
    std::uint64_t frame_end_ = 0;    // bytes up to the end of the last frame but a time frame
    std::vector<Framed> time_tail_;  // the time frames written after it
    bool unsynced_ = false;
    bool synced_once_ = false;
    std::chrono::steady_clock::time_point last_sync_{};
    Framed framed_;
    std::deque<Framed> unwritten_;  // oldest first
    std::size_t unwritten_bytes_ = 0;
    std::string write_error_, sync_error_, error_;
    bool write_failing_ = false;  // since the last write that worked
    std::int64_t failures_ = 0;
    bool removed_ = false;
    std::int64_t frames_written_ = 0;
    std::int64_t frames_dropped_ = 0;

    // The syncer: takes a dup() of the file descriptor, so the writer may close or reopen its own
    // at any time. Everything below is shared with it and guarded by mutex_.
    std::mutex mutex_;
    std::condition_variable wake_;
    int pending_fd_ = -1;          // waiting to be synced
    std::uint64_t requested_ = 0;  // syncs asked for
    std::uint64_t done_ = 0;       // syncs finished (the pending one included when none waits)
    std::string synced_error_;     // the last finished sync's failure; empty when it worked
    bool sync_result_new_ = false;
    bool stopping_ = false;
    std::thread syncer_;
};

}  // namespace okris
