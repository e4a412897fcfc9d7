/*
 * Reads a file through stdio and reports any failure as text in the returned struct.
 * OpenForReading serves both entry points and gives a folder its own message. ReadWholeFile grows
 * one buffer until a read comes up short. ReadFileBytes passes fixed-size blocks to a callback, or
 * with block size 0 reads the whole file and hands it over as one span. FileHandle closes the file
 * on every return path.
 */
#include "model/file_bytes.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>

namespace okris {
namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

std::string ErrnoText(int error) {
    return std::generic_category().message(error);
}

using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

FileHandle OpenForReading(const std::string& path, std::string& error) {
    std::error_code ec;
    // A failed check leaves ec set and returns false, so fopen goes ahead and reports its own
    // error.
    if (std::filesystem::is_directory(path, ec)) {
        error = "is a folder, not a file";
        return nullptr;
    }
    // Cleared so that a stale errno is not reported; when fopen sets none, ENOENT is used instead.
    errno = 0;
    FileHandle file(std::fopen(path.c_str(), "rb"));
    if (!file) error = ErrnoText(errno != 0 ? errno : ENOENT);
    return file;
}

}  // namespace

FileBytes ReadWholeFile(const std::string& path) {
    FileBytes result;
    const FileHandle file = OpenForReading(path, result.error);
    if (!file) return result;
    std::error_code ec;
    // The size is only a hint: the file may change while it is read, so read until EOF.
    const auto hint = std::filesystem::file_size(path, ec);
    // The +1 lets a file of exactly the hinted size end on a short first read: 100 bytes gives
    // capacity 101, fread returns 100 and the loop stops without doubling. With no size known, the
    // buffer starts at 64 KiB.
    std::size_t capacity = ec ? std::size_t{1} << 16 : static_cast<std::size_t>(hint) + 1;
    std::size_t used = 0;
    result.bytes.resize(capacity);
    for (;;) {
        const std::size_t got =
            std::fread(result.bytes.data() + used, 1, result.bytes.size() - used, file.get());
        used += got;
        // A short read means EOF or an error; a full buffer doubles and reading goes on.
        if (used < result.bytes.size()) break;
        result.bytes.resize(result.bytes.size() * 2);
    }
    // Only after the loop is EOF told apart from a read error.
    if (std::ferror(file.get())) {
        result.error = ErrnoText(errno != 0 ? errno : EIO);
        result.bytes.clear();
        return result;
    }
    result.bytes.resize(used);
    result.ok = true;
    return result;
}

FileReadStatus ReadFileBytes(const std::string& path, std::size_t block_bytes,
                             const FileBlockHandler& on_block) {
    FileReadStatus status;
    if (block_bytes == 0) {
        FileBytes whole = ReadWholeFile(path);
        status.ok = whole.ok;
        status.error = std::move(whole.error);
        if (whole.ok) on_block(whole.bytes);
        return status;
    }
    const FileHandle file = OpenForReading(path, status.error);
    if (!file) return status;
    // The block is left uninitialised, since fread overwrites what is handed on.
    const auto block = std::make_unique_for_overwrite<std::uint8_t[]>(block_bytes);
    for (;;) {
        const std::size_t got = std::fread(block.get(), 1, block_bytes, file.get());
        // An empty file, or a final read that returns 0 after an exact multiple, calls nothing.
        if (got > 0) on_block(std::span<const std::uint8_t>(block.get(), got));
        if (got < block_bytes) break;
    }
    if (std::ferror(file.get())) {
        status.error = ErrnoText(errno != 0 ? errno : EIO);
        return status;
    }
    status.ok = true;
    return status;
}

}  // namespace okris
