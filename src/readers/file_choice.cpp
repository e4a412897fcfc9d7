/*
 * Converts between chosen full paths and the NUL-separated names text of a multi-select open
 * dialog, and stores a confirmed selection in the session. DialogNamesText writes a single path as
 * it is, or the common folder followed by each name, and PathsFromDialogNames joins them back.
 * DialogResultFromPaths adds the length cap. ChooseInputFiles decodes, sorts with
 * ChosenFilesBefore and stores the paths, for a Confirmed result only.
 */
#include "readers/file_choice.h"

#include <algorithm>
#include <filesystem>

namespace okris {
namespace {

constexpr char kSeparator = static_cast<char>(std::filesystem::path::preferred_separator);

std::string JoinFolder(std::string_view folder, std::string_view name) {
    std::string path(folder);
    if (!path.empty() && path.back() != kSeparator) path.push_back(kSeparator);
    path.append(name);
    return path;
}

// Length of the longest common prefix of all paths that ends just after a separator.
std::size_t CommonFolderPrefix(const std::vector<std::string>& paths) {
    // Shrinks `common` to the match with each path; e.g. "/data/a.kss" and "/data/b.kss" agree on
    // 6 characters, "/data/", and the separator at index 5 gives a prefix of 6.
    std::size_t common = paths.front().size();
    for (const std::string& p : paths) {
        const std::string& first = paths.front();
        std::size_t k = 0;
        while (k < common && k < p.size() && p[k] == first[k]) ++k;
        common = k;
    }
    const std::size_t last_separator =
        paths.front().rfind(kSeparator, common == 0 ? 0 : common - 1);
    if (common == 0 || last_separator == std::string::npos) return 0;
    return last_separator + 1;
}

char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

std::string DialogNamesText(const std::vector<std::string>& full_paths) {
    if (full_paths.size() == 1) return full_paths.front();
    if (full_paths.empty()) return {};
    const std::size_t prefix = CommonFolderPrefix(full_paths);
    // The folder loses its closing separator, except the root folder, which is nothing without it.
    std::string text = full_paths.front().substr(0, prefix > 1 ? prefix - 1 : prefix);
    for (const std::string& p : full_paths) {
        // Every name, the first included, follows a NUL, and none ends the text: "/data" NUL
        // "a.kss" NUL "b.kss".
        text.push_back('\0');
        text.append(p, prefix);
    }
    return text;
}

DialogResult ConfirmedSelection(const std::vector<std::string>& full_paths) {
    if (full_paths.empty()) return {DialogResult::Kind::Cancelled, {}};
    return {DialogResult::Kind::Confirmed, DialogNamesText(full_paths)};
}

DialogResult DialogResultFromPaths(const std::vector<std::string>& full_paths) {
    DialogResult result = ConfirmedSelection(full_paths);
    if (result.returned_names.size() > kMaxDialogNamesLength)
        return {DialogResult::Kind::TooManyNames, {}};
    return result;
}

std::vector<std::string> PathsFromDialogNames(std::string_view names) {
    const std::size_t first_nul = names.find('\0');
    // No NUL means a single full path, the form DialogNamesText writes for one file.
    if (first_nul == std::string_view::npos) return {std::string(names)};
    const std::string_view folder = names.substr(0, first_nul);
    std::vector<std::string> paths;
    std::size_t start = first_nul + 1;
    for (;;) {
        const std::size_t nul = names.find('\0', start);
        // For the last name `nul` is npos, and substr takes the rest of the text.
        paths.push_back(JoinFolder(folder, names.substr(start, nul - start)));
        if (nul == std::string_view::npos) break;
        start = nul + 1;
    }
    return paths;
}

bool ChosenFilesBefore(std::string_view a, std::string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t k = 0; k < n; ++k) {
        const auto x = static_cast<unsigned char>(LowerAscii(a[k]));
        const auto y = static_cast<unsigned char>(LowerAscii(b[k]));
        if (x != y) return x < y;
    }
    // When one is a case-blind prefix of the other, the shorter comes first: "ab" before "ABC".
    if (a.size() != b.size()) return a.size() < b.size();
    return a < b;  // same letters: the byte order decides, so the order never depends on input
}

ChooseOutcome ChooseInputFiles(Session& session, const DialogResult& result) {
    if (result.kind != DialogResult::Kind::Confirmed) return ChooseOutcome::Stop;
    std::vector<std::string> paths = PathsFromDialogNames(result.returned_names);
    std::stable_sort(paths.begin(), paths.end(), [](const std::string& a, const std::string& b) {
        return ChosenFilesBefore(a, b);
    });
    session.display.chosen_files = std::move(paths);
    return ChooseOutcome::GoOn;
}

}  // namespace okris
