#include "live/capture_writer.h"

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "export/atomic_file_writer.h"
#include "model/utc_time_argument.h"
#include "readers/kiss_framing.h"
#include "readers/kiss_reader.h"

namespace okris {
namespace {

constexpr int kCaptureFlags = O_WRONLY | O_APPEND;
constexpr unsigned kCaptureMode = 0644;

// Thread-safe, unlike strerror: the syncer reports failures too.
std::string ErrnoText(int error) {
    return std::error_code(error, std::generic_category()).message();
}

int DefaultDataSync(int fd) {
#if defined(__linux__)
    if (::fdatasync(fd) == 0) return 0;
#else
    if (::fsync(fd) == 0) return 0;
#endif
    // EINVAL: a file that cannot be synced (a pipe, /dev/null); nothing to make durable.
    return errno == EINVAL ? 0 : errno;
}

}  // namespace

std::string LiveCaptureFileName(std::uint64_t unix_seconds, int number) {
    using Seconds = std::chrono::seconds;
    const std::string stamp = UtcFileStampText(
        std::chrono::sys_seconds{Seconds{static_cast<Seconds::rep>(unix_seconds)}});
    const std::string suffix = number > 1 ? "-" + std::to_string(number) : "";
    return "okris-live-" + stamp + suffix + ".kss";
}

std::string LiveCapturePath(const std::string& folder, std::uint64_t unix_seconds, int number) {
    return PathInFolder(folder, LiveCaptureFileName(unix_seconds, number));
}

LiveCaptureWriter::LiveCaptureWriter(SteadyClock clock, DataSync data_sync)
    : clock_(std::move(clock)), data_sync_(data_sync ? std::move(data_sync) : DefaultDataSync) {
    syncer_ = std::thread([this] { SyncerLoop(); });
}

LiveCaptureWriter::~LiveCaptureWriter() {
    RetryUnwritten();
    Sync();
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    syncer_.join();
    CloseFile();
}

bool LiveCaptureWriter::Adopt(NewFile file) {
    if (file.fd < 0) {
        write_error_ = "cannot create the capture file " + file.path + ": " + ErrnoText(file.error);
        UpdateError();
        return false;
    }
    CloseFile();
    fd_ = file.fd;
    path_ = std::move(file.path);
    good_size_ = frame_end_ = 0;
    time_tail_.clear();
    removed_ = false;
    write_error_.clear();
    UpdateError();
    return true;
}

bool LiveCaptureWriter::Create(const std::string& path) {
    return Adopt(CreateNewFile(path, kCaptureFlags, kCaptureMode));
}

bool LiveCaptureWriter::CreateIn(const std::string& folder, std::uint64_t unix_seconds) {
    // Another run started in the same second has the plain name: take the next free one.
    return Adopt(CreateNumberedFile(
        folder, [&](int number) { return LiveCaptureFileName(unix_seconds, number); },
        kCaptureFlags, kCaptureMode));
}

void LiveCaptureWriter::CloseFile() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

bool LiveCaptureWriter::Reopen() {
    if (path_.empty()) {
        SetWriteError("no capture file");
        return false;
    }
    // Our own file, or the same path made anew when it was removed with its folder.
    const int fd = ::open(path_.c_str(), kCaptureFlags | O_CREAT | O_CLOEXEC, kCaptureMode);
    if (fd < 0) {
        SetWriteError(ErrnoText(errno));
        return false;
    }
    struct stat st {};
    const std::uint64_t size = ::fstat(fd, &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
    if (size != good_size_) {
        // Made anew, or a cut that failed: the file's own end is all there is to go by.
        frame_end_ = size;
        time_tail_.clear();
    }
    good_size_ = size;
    fd_ = fd;
    return true;
}

bool LiveCaptureWriter::WriteFramed(const Framed& frame) {
    if (fd_ >= 0) {
        // A file removed under us (its folder deleted) would swallow every write unseen.
        struct stat st {};
        if (::fstat(fd_, &st) == 0 && st.st_nlink == 0) {
            SetWriteError("the capture file was removed");
            CloseFile();
        }
    }
    if (fd_ < 0 && !Reopen()) return false;
    const std::span<const std::uint8_t> bytes = frame.bytes;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        SetWriteError(n < 0 ? ErrnoText(errno) : "write failed");
        // A partial frame at the end would run into the next one, and time frames without the
        // frame they date would date the next one written: cut both off.
        const bool cut_times = !time_tail_.empty();
        if ((done != 0 || cut_times) &&
            ::ftruncate(fd_, static_cast<off_t>(cut_times ? frame_end_ : good_size_)) == 0 &&
            cut_times) {
            // Kept again, first in line: before the frame they date, which waits already or
            // is kept next.
            good_size_ = frame_end_;
            frames_written_ -= static_cast<std::int64_t>(time_tail_.size());
            for (auto it = time_tail_.rbegin(); it != time_tail_.rend(); ++it) {
                unwritten_bytes_ += it->bytes.size();
                unwritten_.push_front(std::move(*it));
            }
            time_tail_.clear();
        }
        // Otherwise left as it is: the reader resynchronises at the next FEND.
        CloseFile();
        return false;
    }
    good_size_ += bytes.size();
    if (frame.time_frame) {
        time_tail_.push_back(frame);
    } else {
        frame_end_ = good_size_;
        time_tail_.clear();
    }
    unsynced_ = true;
    write_failing_ = false;
    if (!write_error_.empty()) {
        write_error_.clear();
        UpdateError();
    }
    return true;
}

void LiveCaptureWriter::Keep(Framed frame) {
    unwritten_bytes_ += frame.bytes.size();
    unwritten_.push_back(std::move(frame));
    // The oldest go first: the newest are what the user is watching arrive. A frame goes with
    // the time frames before it, which would date the next one wrongly.
    while (unwritten_bytes_ > kMaxUnwrittenBytes && !unwritten_.empty()) {
        bool time_frame = true;
        while (time_frame && !unwritten_.empty()) {
            time_frame = unwritten_.front().time_frame;
            unwritten_bytes_ -= unwritten_.front().bytes.size();
            unwritten_.pop_front();
            ++frames_dropped_;
        }
    }
}

bool LiveCaptureWriter::WriteUnwritten() {
    while (!unwritten_.empty()) {
        // May put time frames cut off the file back in front.
        if (!WriteFramed(unwritten_.front())) return false;
        unwritten_bytes_ -= unwritten_.front().bytes.size();
        unwritten_.pop_front();
        ++frames_written_;
    }
    return true;
}

bool LiveCaptureWriter::Append(std::span<const std::uint8_t> frame) {
    TakeSyncResult();
    framed_.bytes.clear();
    AppendKissFrame(framed_.bytes, frame);
    framed_.time_frame = !frame.empty() && frame[0] == kTimestampFrameType;
    // Never a newer frame before an older one.
    if (WriteUnwritten() && WriteFramed(framed_)) {
        ++frames_written_;
        return true;
    }
    Keep(framed_);
    return false;
}

bool LiveCaptureWriter::RetryUnwritten() {
    TakeSyncResult();
    return WriteUnwritten();
}

bool LiveCaptureWriter::SaveUnwrittenTo(const std::string& path, std::string& error) {
    std::error_code ignored;
    if (!path_.empty() && std::filesystem::equivalent(path, path_, ignored)) {
        error = "that is the capture itself, whose frames it would replace";
        return false;
    }
    std::string bytes;
    bytes.reserve(unwritten_bytes_);
    for (const Framed& f : unwritten_) bytes.append(f.bytes.begin(), f.bytes.end());
    if (!WriteFileAtomically(path, bytes, error)) return false;
    unwritten_.clear();
    unwritten_bytes_ = 0;
    return true;
}

bool LiveCaptureWriter::RemoveIfEmpty() {
    if (path_.empty() || removed_ || frames_written_ != 0 || !unwritten_.empty()) return false;
    struct stat st {};
    if (::stat(path_.c_str(), &st) != 0 || st.st_size != 0) return false;
    CloseFile();
    if (::unlink(path_.c_str()) != 0) return false;
    removed_ = true;
    return true;
}

void LiveCaptureWriter::SetWriteError(std::string what) {
    if (!write_failing_) ++failures_;
    write_failing_ = true;
    write_error_ = std::move(what);
    UpdateError();
}

void LiveCaptureWriter::SetSyncError(std::string what) {
    if (sync_error_.empty() && !what.empty()) ++failures_;
    sync_error_ = std::move(what);
    UpdateError();
}

void LiveCaptureWriter::UpdateError() {
    error_ = !write_error_.empty() ? write_error_ : sync_error_;
}

void LiveCaptureWriter::TakeSyncResult() {
    std::lock_guard lock(mutex_);
    if (!sync_result_new_) return;
    sync_result_new_ = false;
    SetSyncError(synced_error_.empty() ? "" : "cannot sync: " + synced_error_);
}

void LiveCaptureWriter::StartSync() {
    if (fd_ < 0 || !unsynced_) return;
    last_sync_ = clock_ ? clock_() : std::chrono::steady_clock::now();
    synced_once_ = true;
    unsynced_ = false;
    // The syncer gets a descriptor of its own: ours may be closed or reopened meanwhile.
    const int copy = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) {
        SetSyncError("cannot sync: " + ErrnoText(errno));
        return;
    }
    {
        std::lock_guard lock(mutex_);
        // One sync that starts later covers what the waiting one would have.
        if (pending_fd_ >= 0) ::close(pending_fd_);
        pending_fd_ = copy;
        ++requested_;
    }
    wake_.notify_all();
}

bool LiveCaptureWriter::SyncIfDue() {
    TakeSyncResult();
    const auto now = clock_ ? clock_() : std::chrono::steady_clock::now();
    // A disk sync costs milliseconds: at most twice a second, or a fast source would outrun it.
    if (unsynced_ && (!synced_once_ || now - last_sync_ >= kSyncInterval)) StartSync();
    return error_.empty();
}

bool LiveCaptureWriter::Sync() {
    StartSync();
    {
        std::unique_lock lock(mutex_);
        const std::uint64_t ticket = requested_;
        wake_.wait(lock, [&] { return done_ >= ticket; });
    }
    TakeSyncResult();
    return error_.empty();
}

void LiveCaptureWriter::SyncerLoop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stopping_ || pending_fd_ >= 0; });
        if (pending_fd_ < 0) return;  // stopping, nothing left to sync
        const int fd = std::exchange(pending_fd_, -1);
        const std::uint64_t ticket = requested_;
        lock.unlock();
        const int error = data_sync_(fd);
        ::close(fd);
        lock.lock();
        synced_error_ = error == 0 ? "" : ErrnoText(error);
        sync_result_new_ = true;
        done_ = ticket;
        wake_.notify_all();
    }
}

}  // namespace okris
