/*
 * Implements AtomicFileWriter. The constructor picks the destination: a folder is refused, a
 * special file is opened in place, a symbolic link is resolved so that the link itself survives,
 * and any other path gets a new temporary file beside the target. Write buffers small pieces and
 * writes large ones straight through. The first failure is kept by Fail, and every later write
 * does nothing. Commit flushes, closes and renames. The destructor removes a temporary file that
 * was never committed.
 */
#include "export/atomic_file_writer.h"

#include <cerrno>
#include <filesystem>

#include <fcntl.h>
#include <unistd.h>
#include <random>
#include <system_error>

namespace okris {
namespace {

// A 1 MiB buffer; pieces of 256 KiB or more bypass it.
constexpr std::size_t kFlushBytes = std::size_t{1} << 20;

// fwrite and fclose may fail without setting errno, so a zero errno gives the fallback's message
// instead.
std::string ErrnoText(int error, int fallback) {
    return std::generic_category().message(error != 0 ? error : fallback);
}

std::string TempSuffix(std::mt19937_64& rng) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string suffix = ".";
    std::uint64_t v = rng();
    // Twelve hex digits, one per 4 bits of a random 64-bit value, lowest first.
    for (int k = 0; k < 12; ++k, v >>= 4) suffix.push_back(kDigits[v & 15]);
    return suffix + ".tmp";
}

// A file that did not exist, with the access asked for from its creation on; errno set when none.
std::FILE* OpenNew(const std::string& path, FileAccess access) {
    // The mode is given at creation (less the umask), so an OwnerOnly file is never readable by
    // others, even briefly.
    const mode_t mode = access == FileAccess::OwnerOnly ? 0600 : 0666;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) return nullptr;
    std::FILE* file = ::fdopen(fd, "wb");
    if (!file) {
        const int error = errno;
        ::close(fd);
        // The fd is closed and the new, empty file removed. errno is restored afterwards so the
        // caller sees fdopen's error, not one from close or remove.
        std::remove(path.c_str());
        errno = error;
    }
    return file;
}

}  // namespace

bool IsSpecialFile(const std::string& path) {
    std::error_code ec;
    // status follows symbolic links, so a link to /dev/null counts as special. A path that cannot
    // be examined counts as not special.
    const auto status = std::filesystem::status(path, ec);
    return std::filesystem::exists(status) && !std::filesystem::is_regular_file(status) &&
           !std::filesystem::is_directory(status);
}

AtomicFileWriter::AtomicFileWriter(std::string path, FileAccess access)
    : path_(std::move(path)), target_path_(path_) {
    buffer_.reserve(kFlushBytes + 4096);
    std::error_code ec;
    if (std::filesystem::is_directory(path_, ec)) {
        // With no file open and error_ set, Write does nothing and Commit returns false.
        Fail("is a folder");
        return;
    }
    if (IsSpecialFile(path_)) {
        // Renaming over /dev/null would put a plain file in its place.
        in_place_ = true;
        errno = 0;
        file_.reset(std::fopen(path_.c_str(), "wb"));
        if (!file_) Fail(ErrnoText(errno, EIO));
        return;
    }
    if (std::filesystem::is_symlink(std::filesystem::symlink_status(path_, ec))) {
        const auto resolved = std::filesystem::weakly_canonical(path_, ec);
        // When the link cannot be resolved, target_path_ stays path_, and the rename replaces the
        // link itself.
        if (!ec) target_path_ = resolved.string();
    }
    std::mt19937_64 rng{std::random_device{}()};
    // "x": never reuse a file someone else made; a clash just tries another name.
    for (int attempt = 0; attempt < 16 && !file_; ++attempt) {
        temp_path_ = target_path_ + TempSuffix(rng);
        errno = 0;
        file_.reset(OpenNew(temp_path_, access));
        // Only a name clash (EEXIST) earns another try, up to 16 in all; any other error ends the
        // loop.
        if (!file_ && errno != EEXIST) break;
    }
    if (!file_) {
        const std::string why = ErrnoText(errno, EIO);
        // Cleared so the destructor never removes the last name tried, which may be another
        // process's file.
        temp_path_.clear();
        Fail(why);
    }
}

AtomicFileWriter::~AtomicFileWriter() {
    if (committed_) return;
    file_.reset();
    if (!temp_path_.empty()) std::remove(temp_path_.c_str());
}

void AtomicFileWriter::Fail(std::string error) {
    // Only the first error is kept, since later ones usually follow from it.
    if (error_.empty()) error_ = std::move(error);
}

void AtomicFileWriter::Flush() {
    if (file_ && !buffer_.empty() && error_.empty()) {
        errno = 0;
        if (std::fwrite(buffer_.data(), 1, buffer_.size(), file_.get()) != buffer_.size())
            Fail(ErrnoText(errno, EIO));
    }
    // The buffer is emptied even after a failure, so it never grows once writing has stopped.
    buffer_.clear();
}

void AtomicFileWriter::Write(std::string_view bytes) {
    if (!error_.empty()) return;
    if (bytes.size() >= kFlushBytes / 4) {
        // Large pieces go straight to the file rather than through the buffer.
        Flush();
        if (file_ && error_.empty()) {
            errno = 0;
            if (std::fwrite(bytes.data(), 1, bytes.size(), file_.get()) != bytes.size())
                Fail(ErrnoText(errno, EIO));
        }
        return;
    }
    buffer_.append(bytes);
    if (buffer_.size() >= kFlushBytes) Flush();
}

bool AtomicFileWriter::Commit() {
    // A second Commit reports the first one's outcome and touches nothing.
    if (committed_) return error_.empty();
    Flush();
    if (file_) {
        errno = 0;
        if (std::fflush(file_.get()) != 0) Fail(ErrnoText(errno, EIO));
        errno = 0;
        // release() hands the stream to fclose, so the deleter does not close it a second time.
        // Write errors held back until now, such as a full disk, appear here.
        if (std::fclose(file_.release()) != 0) Fail(ErrnoText(errno, EIO));
    }
    if (!error_.empty()) return false;  // the destructor removes the temporary file
    if (in_place_) {
        committed_ = true;
        return true;
    }
    std::error_code ec;
    // The temporary file lives in the target's folder, so the rename replaces the target in a
    // single step. When it fails, the destructor removes the temporary file.
    std::filesystem::rename(temp_path_, target_path_, ec);
    if (ec) {
        Fail(ec.message());
        return false;
    }
    committed_ = true;
    return true;
}

std::string WrittenText(const std::string& path) {
    return path + " has been written";
}

std::string NotWrittenText(const std::string& path, const std::string& error) {
    return "could not write " + path + ": " + error;
}

bool WriteFileAtomically(const std::string& path, std::string_view bytes, std::string& error,
                         FileAccess access) {
    AtomicFileWriter writer(path, access);
    writer.Write(bytes);
    const bool ok = writer.Commit();
    // Set on success too, where it is empty.
    error = writer.Error();
    return ok;
}

}  // namespace okris
