#include "live/capture_writer.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "model/beacon_builder.h"
#include "readers/kiss_reader.h"

#if __has_include(<unistd.h>)
#include <unistd.h>
#define OKRIS_HAVE_FDATASYNC 1
#endif

namespace okris {

std::string LiveCaptureFileName(std::uint64_t unix_seconds) {
    std::string stamp;  // "YYYY-MM-DD hh:mm:ss" -> "YYYYMMDD-HHMMSS"
    for (char c : UtcTimeText(unix_seconds)) {
        if (c == ' ')
            stamp.push_back('-');
        else if (c != '-' && c != ':')
            stamp.push_back(c);
    }
    return "okris-live-" + stamp + ".kss";
}

LiveCaptureWriter::LiveCaptureWriter(std::string path) : path_(std::move(path)) {}

LiveCaptureWriter::~LiveCaptureWriter() {
    Sync();
}

void LiveCaptureWriter::Fail(std::string what) {
    error_ = std::move(what);
    ever_failed_ = true;
}

bool LiveCaptureWriter::Open() {
    file_.reset(std::fopen(path_.c_str(), "ab"));
    if (!file_) {
        Fail(std::strerror(errno));
        return false;
    }
    std::setvbuf(file_.get(), nullptr, _IONBF, 0);  // one write per frame, no stdio buffer
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path_, ec);
    good_size_ = ec ? 0 : size;
    return true;
}

bool LiveCaptureWriter::Append(std::span<const std::uint8_t> frame) {
    buffer_.clear();
    AppendKissFrame(buffer_, frame);
    if (!file_ && !Open()) {
        ++frames_lost_;
        return false;
    }
    errno = 0;
    const std::size_t written = std::fwrite(buffer_.data(), 1, buffer_.size(), file_.get());
    if (written != buffer_.size()) {
        Fail(errno != 0 ? std::strerror(errno) : "write failed");
        file_.reset();
        // A partial frame at the end would run into the next one: cut it off.
        std::error_code ec;
        std::filesystem::resize_file(path_, good_size_, ec);
        ++frames_lost_;
        return false;
    }
    good_size_ += written;
    unsynced_ = true;
    error_.clear();
    ++frames_written_;
    return true;
}

bool LiveCaptureWriter::Flush() {
    if (!file_ || !unsynced_) return error_.empty();
    // A disk sync costs milliseconds: at most twice a second, or a fast source would outrun it.
    if (std::chrono::steady_clock::now() - last_sync_ < kSyncInterval) return true;
    return Sync();
}

bool LiveCaptureWriter::Sync() {
    if (!file_ || !unsynced_) return error_.empty();
    last_sync_ = std::chrono::steady_clock::now();
    unsynced_ = false;
#ifdef OKRIS_HAVE_FDATASYNC
    if (::fdatasync(::fileno(file_.get())) != 0 && errno != EINVAL) {
        Fail(std::strerror(errno));
        return false;
    }
#endif
    return true;
}

}  // namespace okris
