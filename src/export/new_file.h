// A file made anew, never one that exists already: O_EXCL makes the name ours even against
// another process choosing it at the same moment.
#pragma once

#include <functional>
#include <string>

namespace okris {

// Names tried at most by CreateNumberedFile: a folder holding more is given up on.
inline constexpr int kMaxNumberedNames = 1000;

struct NewFile {
    int fd = -1;       // open, owned by the caller; -1 when no file was made
    std::string path;  // the file made, or the last path tried
    int error = 0;     // errno when no file was made
};

// `name` in `folder`; an empty folder is the current one.
std::string PathInFolder(const std::string& folder, const std::string& name);

// Makes `path`, which must not exist, opened with `flags` (O_WRONLY, O_APPEND...) and `mode`.
NewFile CreateNewFile(const std::string& path, int flags, unsigned mode);

// Makes the first free of name(1), name(2), ... name(kMaxNumberedNames) in `folder` (empty: the
// current folder). An error other than a taken name ends the search.
NewFile CreateNumberedFile(const std::string& folder,
                           const std::function<std::string(int number)>& name, int flags,
                           unsigned mode);

}  // namespace okris
