#include "live/capture_folder.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace okris {

std::string PrepareCaptureFolder(const std::string& folder) {
    namespace fs = std::filesystem;
    const fs::path path = folder.empty() ? fs::path(".") : fs::path(folder);
    const std::string shown = folder.empty() ? "the current folder" : folder;
    std::error_code ec;
    // create_directories fails on a file in the folder's place (or in a parent's), with the
    // parent that could not be made in the error; is_directory tells the two apart.
    fs::create_directories(path, ec);
    if (ec || !fs::is_directory(path)) {
        const bool file_in_place = fs::exists(path) && !fs::is_directory(path);
        return "cannot create the capture folder " + shown + ": " +
               (file_in_place ? std::string("a file of that name is in its place")
                : ec          ? ec.message()
                              : std::string("it is not a folder"));
    }
    // Permissions say too little (root, read-only mounts, ACLs): try a file.
    std::random_device seed;
    const fs::path probe = path / (".okris-write-test-" + std::to_string(seed()));
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return "cannot write to the capture folder " + shown + ": " + std::strerror(errno);
    ::close(fd);
    fs::remove(probe, ec);
    return {};
}

}  // namespace okris
