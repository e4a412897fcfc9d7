/*
 * Writes a capture of KISS frames beside a recording. Create opens a newly numbered file in the
 * folder. Each Append adds a timestamp frame and then the AX.25 frame as a data frame, buffering
 * them and flushing past about 64 KiB. Finish writes the rest, syncs the file, closes it and
 * reports the first error. Errors stick: once error_ is set, later flushes write nothing. The
 * destructor closes a file that Finish did not.
 */
#include "audio/recording_capture.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "export/new_file.h"
#include "readers/kiss_framing.h"
#include "readers/kiss_reader.h"

namespace okris::audio {

namespace {

// Written out in pieces of about this size: a long recording never waits whole in memory.
constexpr std::size_t kFlushBytes = std::size_t{1} << 16;

std::string ErrnoText(int error) {
    return std::strerror(error);
}

}  // namespace

// For "/x/pass.wav", number 1 gives "pass.kss" and number 2 gives "pass-2.kss"; a path without a
// stem uses "recording".
std::string RecordingCaptureName(const std::string& recording_path, int number) {
    std::string stem = std::filesystem::path(recording_path).stem().string();
    if (stem.empty()) stem = "recording";
    if (number > 1) stem += "-" + std::to_string(number);
    return stem + ".kss";
}

RecordingCapture::~RecordingCapture() {
    if (fd_ >= 0) ::close(fd_);
}

bool RecordingCapture::Create(const std::string& folder, const std::string& recording_path) {
    const NewFile file = CreateNumberedFile(
        folder, [&](int number) { return RecordingCaptureName(recording_path, number); },
        O_WRONLY | O_CLOEXEC, 0644);
    path_ = file.path;
    // path_ is set even on failure, so later messages can still name the file.
    if (file.fd < 0) {
        error_ = "cannot create the capture " + file.path + ": " + ErrnoText(file.error);
        return false;
    }
    fd_ = file.fd;
    return true;
}

void RecordingCapture::Append(std::span<const std::uint8_t> ax25, Milliseconds received) {
    // The time is floored to whole seconds, and anything before the epoch is clamped to 0.
    const std::string text = UtcTimeText(static_cast<std::uint64_t>(std::max<std::int64_t>(
        0, std::chrono::floor<std::chrono::seconds>(received).time_since_epoch().count())));
    // The timestamp frame goes first, just before the frame it dates.
    std::vector<std::uint8_t> frame(1, kTimestampFrameType);
    frame.insert(frame.end(), text.begin(), text.end());
    AppendKissFrame(pending_, frame);
    // Type byte 0 marks a KISS data frame.
    frame.assign(1, 0x00);
    frame.insert(frame.end(), ax25.begin(), ax25.end());
    AppendKissFrame(pending_, frame);
    ++frames_;
    if (pending_.size() >= kFlushBytes) Flush();
}

void RecordingCapture::Flush() {
    std::size_t done = 0;
    // Partial writes continue where they stopped and EINTR retries. A write that returns zero is
    // reported as EIO, so the loop cannot spin.
    while (fd_ >= 0 && error_.empty() && done < pending_.size()) {
        const ssize_t n = ::write(fd_, pending_.data() + done, pending_.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error_ = "cannot write the capture " + path_ + ": " + ErrnoText(n < 0 ? errno : EIO);
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    // The buffer is cleared even after an error, so it cannot keep growing.
    pending_.clear();
}

bool RecordingCapture::Finish() {
    Flush();
    if (fd_ >= 0) {
        // Sync only when everything before it succeeded. The close below always runs, but its
        // error is kept only if none came earlier.
        if (error_.empty() && ::fdatasync(fd_) != 0)
            error_ = "cannot keep the capture " + path_ + " on the disk: " + ErrnoText(errno);
        if (::close(fd_) != 0 && error_.empty())
            error_ = "cannot close the capture " + path_ + ": " + ErrnoText(errno);
        fd_ = -1;
    }
    return error_.empty();
}

}  // namespace okris::audio
