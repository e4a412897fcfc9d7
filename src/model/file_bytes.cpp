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

}  // namespace

FileBytes ReadWholeFile(const std::string& path) {
    FileBytes result;
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
        result.error = "is a folder, not a file";
        return result;
    }
    errno = 0;
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        result.error = ErrnoText(errno != 0 ? errno : ENOENT);
        return result;
    }
    // The size is only a hint: the file may change while it is read, so read until EOF.
    const auto hint = std::filesystem::file_size(path, ec);
    std::size_t capacity = ec ? std::size_t{1} << 16 : static_cast<std::size_t>(hint) + 1;
    std::size_t used = 0;
    result.bytes.resize(capacity);
    for (;;) {
        const std::size_t got =
            std::fread(result.bytes.data() + used, 1, result.bytes.size() - used, file.get());
        used += got;
        if (used < result.bytes.size()) break;
        result.bytes.resize(result.bytes.size() * 2);
    }
    if (std::ferror(file.get())) {
        result.error = ErrnoText(errno != 0 ? errno : EIO);
        result.bytes.clear();
        return result;
    }
    result.bytes.resize(used);
    result.ok = true;
    return result;
}

}  // namespace okris
