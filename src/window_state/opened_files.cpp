#include "window_state/opened_files.h"

#include "text/ascii_text.h"

namespace okris {

bool IsSatnogsExportName(std::string_view path) {
    const std::string_view name = path.substr(path.find_last_of('/') + 1);
    const std::size_t dot = name.find_last_of('.');
    return dot != std::string_view::npos && SameIgnoringAsciiCase(name.substr(dot + 1), "csv");
}

OpenedFiles SortOpenedFiles(std::span<const std::string> paths) {
    OpenedFiles files;
    for (const std::string& path : paths)
        (IsSatnogsExportName(path) ? files.exports : files.captures).push_back(path);
    return files;
}

}  // namespace okris
