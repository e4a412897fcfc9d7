/*
 * Builds status texts from parts, joining them with " - " or "; " and leaving out empty parts so
 * no separator dangles.
 */
#include "window_state/status_line.h"

namespace okris {

std::string StatusLineText(std::string_view session_line, std::string_view load_progress,
                           std::string_view refusal) {
    // A running load's progress replaces the session's line entirely; a refusal "x" after "a"
    // gives "a - x", and just "x" when both texts are empty.
    std::string text(load_progress.empty() ? session_line : load_progress);
    if (!refusal.empty()) {
        if (!text.empty()) text += " - ";
        text += refusal;
    }
    return text;
}

std::string WithStatusNote(std::string_view line, std::string_view before, std::string_view note) {
    // What the operation itself said stays; an older text gives way.
    if (line == before || line.empty()) return std::string(note);
    std::string text(line);
    text += "; ";
    text += note;
    return text;
}

std::string JoinedStatus(std::string_view first, std::string_view second) {
    if (first.empty()) return std::string(second);
    if (second.empty()) return std::string(first);
    std::string text(first);
    text += "; ";
    text += second;
    return text;
}

std::string LoadCancelledNote(std::string_view path, std::size_t files_after) {
    std::string note = "loading cancelled: ";
    note += path;
    note += " left out";
    // 0 adds nothing, 1 gives "with the file after it" and 3 gives "with the 3 files after it".
    if (files_after == 1) note += " with the file after it";
    if (files_after > 1) note += " with the " + std::to_string(files_after) + " files after it";
    return note;
}

}  // namespace okris
