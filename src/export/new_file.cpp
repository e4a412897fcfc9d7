/*
 * Creates files only when they do not yet exist, using open with O_CREAT | O_EXCL, and returns
 * either the descriptor or the errno in a NewFile. CreateNumberedFile tries successive names for
 * as long as the failure is EEXIST.
 */
#include "export/new_file.h"

#include <cerrno>
#include <filesystem>

#include <fcntl.h>
#include <sys/types.h>

namespace okris {

std::string PathInFolder(const std::string& folder, const std::string& name) {
    return folder.empty() ? name : (std::filesystem::path(folder) / name).string();
}

NewFile CreateNewFile(const std::string& path, int flags, unsigned mode) {
    const int fd =
        ::open(path.c_str(), flags | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode));
    // errno is read straight after the failed open, before any other call can change it.
    return NewFile{fd, path, fd >= 0 ? 0 : errno};
}

NewFile CreateNumberedFile(const std::string& folder,
                           const std::function<std::string(int number)>& name, int flags,
                           unsigned mode) {
    NewFile file;
    for (int number = 1; number <= kMaxNumberedNames; ++number) {
        file = CreateNewFile(PathInFolder(folder, name(number)), flags, mode);
        // A success or any other error ends the loop. When every name is taken, the last path
        // tried and its EEXIST are returned.
        if (file.error != EEXIST) break;
    }
    return file;
}

}  // namespace okris
