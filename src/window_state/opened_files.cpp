/*
 * Sorts paths into SatNOGS exports, audio recordings and KISS captures by the extension of the
 * last path component, compared without regard to ASCII case. Each path goes into exactly one list
 * and keeps its order among the paths of its kind.
 */
#include "window_state/opened_files.h"

#include "text/ascii_text.h"

namespace okris {

namespace {

// The extension of the file's name, without its dot; empty when it has none.
std::string_view Extension(std::string_view path) {
    // With no "/", npos + 1 wraps to 0 and the whole path is the name; only the name is searched,
    // so a dot in a folder such as "dir.v2/file" gives no extension.
    const std::string_view name = path.substr(path.find_last_of('/') + 1);
    const std::size_t dot = name.find_last_of('.');
    // A trailing dot gives an empty extension, and a name such as ".csv" counts as having the
    // extension "csv".
    return dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
}

}  // namespace

bool IsSatnogsExportName(std::string_view path) {
    return SameIgnoringAsciiCase(Extension(path), "csv");
}

bool IsAudioRecordingName(std::string_view path) {
    const std::string_view extension = Extension(path);
    for (const std::string_view audio : {"wav", "flac", "ogg", "oga", "opus", "aiff", "aif", "au"})
        if (SameIgnoringAsciiCase(extension, audio)) return true;
    return false;
}

OpenedFiles SortOpenedFiles(std::span<const std::string> paths) {
    OpenedFiles files;
    for (const std::string& path : paths) {
        // Exports are tested first, so no path lands in two lists; a name with no known extension,
        // or with none at all, goes to captures.
        if (IsSatnogsExportName(path))
            files.exports.push_back(path);
        else if (IsAudioRecordingName(path))
            files.recordings.push_back(path);
        else
            files.captures.push_back(path);
    }
    return files;
}

}  // namespace okris
