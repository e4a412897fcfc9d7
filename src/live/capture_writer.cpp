#include "live/capture_writer.h"

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "readers/kiss_framing.h"
#include "readers/kiss_reader.h"

namespace okris {
namespace {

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
    std::string stamp;  // "YYYY-MM-DD hh:mm:ss" -> "YYYYMMDD-HHMMSS"
    for (char c : UtcTimeText(unix_seconds)) {
        if (c == ' ')
            stamp.push_back('-');
        else if (c != '-' && c != ':')
            stamp.push_back(c);
    }
    const std::string suffix = number > 1 ? "-" + std::to_string(number) : "";
    return "okris-live-" + stamp + suffix + ".kss";
}

std::string LiveCapturePath(const std::string& folder, std::uint64_t unix_seconds, int number) {
    const std::string name = LiveCaptureFileName(unix_seconds, number);
    return folder.empty() ? name : (std::filesystem::path(folder) / name).string();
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

int LiveCaptureWriter::CreateExclusive(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        const int error = errno;
        write_error_ = "cannot create the capture file " + path + ": " + ErrnoText(error);
        UpdateError();
        return error;
    }
    CloseFile();
    fd_ = fd;
    path_ = path;
    good_size_ = 0;
    write_error_.clear();
    UpdateError();
    return 0;
}

bool LiveCaptureWriter::Create(const std::string& path) {
    return CreateExclusive(path) == 0;
}

bool LiveCaptureWriter::CreateIn(const std::string& folder, std::uint64_t unix_seconds) {
    // Another run started in the same second has the plain name: take the next free one.
    for (int number = 1; number <= 1000; ++number) {
        const int error = CreateExclusive(LiveCapturePath(folder, unix_seconds, number));
        if (error != EEXIST) return error == 0;
    }
    return false;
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
    const int fd = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        SetWriteError(ErrnoText(errno));
        return false;
    }
    struct stat st {};
    good_size_ = ::fstat(fd, &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
    fd_ = fd;
    return true;
}

bool LiveCaptureWriter::WriteFramed(std::span<const std::uint8_t> framed) {
    if (fd_ >= 0) {
        // A file removed under us (its folder deleted) would swallow every write unseen.
        struct stat st {};
        if (::fstat(fd_, &st) == 0 && st.st_nlink == 0) {
            SetWriteError("the capture file was removed");
            CloseFile();
        }
    }
    if (fd_ < 0 && !Reopen()) return false;
    std::size_t done = 0;
    while (done < framed.size()) {
        const ssize_t n = ::write(fd_, framed.data() + done, framed.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        SetWriteError(n < 0 ? ErrnoText(errno) : "write failed");
        // A partial frame at the end would run into the next one: cut it off.
        if (done != 0 && ::ftruncate(fd_, static_cast<off_t>(good_size_)) != 0) {
            // Left as it is: the reader resynchronises at the next FEND.
        }
        CloseFile();
        return false;
    }
    good_size_ += framed.size();
    unsynced_ = true;
    if (!write_error_.empty()) {
        write_error_.clear();
        UpdateError();
    }
    return true;
}

void LiveCaptureWriter::Keep(std::span<const std::uint8_t> framed) {
    unwritten_.emplace_back(framed.begin(), framed.end());
    unwritten_bytes_ += framed.size();
    // The oldest go first: the newest are what the user is watching arrive.
    while (unwritten_bytes_ > kMaxUnwrittenBytes && !unwritten_.empty()) {
        unwritten_bytes_ -= unwritten_.front().size();
        unwritten_.pop_front();
        ++frames_dropped_;
    }
}

bool LiveCaptureWriter::WriteUnwritten() {
    while (!unwritten_.empty()) {
        if (!WriteFramed(unwritten_.front())) return false;
        unwritten_bytes_ -= unwritten_.front().size();
        unwritten_.pop_front();
        ++frames_written_;
    }
    return true;
}

bool LiveCaptureWriter::Append(std::span<const std::uint8_t> frame) {
    TakeSyncResult();
    framed_.clear();
    AppendKissFrame(framed_, frame);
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

void LiveCaptureWriter::SetWriteError(std::string what) {
    write_error_ = std::move(what);
    ever_failed_ = true;
    UpdateError();
}

void LiveCaptureWriter::UpdateError() {
    error_ = !write_error_.empty() ? write_error_ : sync_error_;
}

void LiveCaptureWriter::TakeSyncResult() {
    std::lock_guard lock(mutex_);
    if (!sync_result_new_) return;
    sync_result_new_ = false;
    sync_error_ = synced_error_.empty() ? "" : "cannot sync: " + synced_error_;
    if (!sync_error_.empty()) ever_failed_ = true;
    UpdateError();
}

void LiveCaptureWriter::StartSync() {
    if (fd_ < 0 || !unsynced_) return;
    last_sync_ = clock_ ? clock_() : std::chrono::steady_clock::now();
    synced_once_ = true;
    unsynced_ = false;
    // The syncer gets a descriptor of its own: ours may be closed or reopened meanwhile.
    const int copy = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) {
        sync_error_ = "cannot sync: " + ErrnoText(errno);
        ever_failed_ = true;
        UpdateError();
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
