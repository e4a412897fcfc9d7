// The window's status line, composed from what the session, a running load and the command lock
// have to say.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace okris {

// The session's text, or a long load's progress while there is one; a refusal follows after
// " - ".
std::string StatusLineText(std::string_view session_line, std::string_view load_progress,
                           std::string_view refusal);

// `note` on a line an operation may have written: after what the operation said, else instead of
// the older text that was there `before` it.
std::string WithStatusNote(std::string_view line, std::string_view before, std::string_view note);

// "first; second", or the one of them that is not empty.
std::string JoinedStatus(std::string_view first, std::string_view second);

// A cancelled load: "loading cancelled: <path> left out", and how many files after it were left
// out with it.
std::string LoadCancelledNote(std::string_view path, std::size_t files_after);

}  // namespace okris
