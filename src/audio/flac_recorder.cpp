/*
 * The output file is created exclusively, and its descriptor is handed to libsndfile without
 * ownership. Samples are written as 16-bit FLAC through sf_write_short. Finish closes the
 * libsndfile handle, then syncs and closes the descriptor itself. Only the first error is kept,
 * and writing stops after it.
 */
#include "audio/flac_recorder.h"

#include <fcntl.h>
#include <sndfile.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace okris::audio {

// Closes the file even when Finish was not called. A second Finish does nothing, since handle_ and
// fd_ are reset.
FlacRecorder::~FlacRecorder() {
    Finish();
}

bool FlacRecorder::Create(const std::string& path, int sample_rate) {
    path_ = path;
    // O_EXCL fails when the path exists, so an earlier recording is never overwritten.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        error_ = "cannot create " + path + ": " + std::strerror(errno);
        return false;
    }
    SF_INFO info{};
    info.samplerate = sample_rate;
    info.channels = 1;
    info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
    // The descriptor stays ours: closed once, whatever libsndfile did with it.
    SNDFILE* file = sf_open_fd(fd, SFM_WRITE, &info, SF_FALSE);
    if (!file) {
        error_ = "cannot write FLAC to " + path + ": " + sf_strerror(nullptr);
        ::close(fd);
        std::error_code ignored;
        // Removes the empty file just created, since libsndfile could not take it.
        std::filesystem::remove(path, ignored);
        return false;
    }
    handle_ = file;
    fd_ = fd;
    return true;
}

void FlacRecorder::Write(std::span<const std::int16_t> samples) {
    if (!handle_ || !error_.empty() || samples.empty()) return;
    auto* file = static_cast<SNDFILE*>(handle_);
    const auto count = static_cast<sf_count_t>(samples.size());
    const sf_count_t done = sf_write_short(file, samples.data(), count);
    // Counts what libsndfile accepted, even on a short write.
    written_ += done;
    if (done != count) error_ = "writing " + path_ + " failed: " + sf_strerror(file);
}

bool FlacRecorder::Finish() {
    if (handle_) {
        auto* file = static_cast<SNDFILE*>(handle_);
        // Cleared before closing, so a repeated Finish never closes it twice.
        handle_ = nullptr;
        if (sf_close(file) != 0 && error_.empty()) error_ = "closing " + path_ + " failed";
    }
    if (fd_ >= 0) {
        // The sync comes before the close, so success is reported only once the data reached the
        // disk.
        if ((::fsync(fd_) != 0 || ::close(fd_) != 0) && error_.empty())
            error_ = "writing " + path_ + " failed: " + std::strerror(errno);
        fd_ = -1;
    }
    return error_.empty();
}

std::string AudioPathBeside(const std::string& capture_path) {
    return std::filesystem::path(capture_path).replace_extension(".flac").string();
}

}  // namespace okris::audio
