// The multi-select open dialog's outcome and the sorted list of chosen files it leaves.
// The window shows the dialog; everything it decides afterwards lives here.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "model/session.h"

namespace okris {

// The dialog hands back at most this many characters of file names.
inline constexpr std::size_t kMaxDialogNamesLength = 2048;

struct DialogResult {
    enum class Kind { Confirmed, Cancelled, TooManyNames, Failed };
    Kind kind = Kind::Cancelled;
    // One full path, or the folder followed by each chosen name, NUL-separated, no NUL at the end.
    std::string returned_names;
};

// The names text for these paths as the dialog returns it: the path itself for one file, else
// their common folder and the names below it. An empty folder (relative names in the working
// folder) joins as the names alone.
std::string DialogNamesText(const std::vector<std::string>& full_paths);

// What the dialog reports for this selection: Cancelled when nothing was chosen, TooManyNames
// when the names text exceeds kMaxDialogNamesLength.
DialogResult DialogResultFromPaths(const std::vector<std::string>& full_paths);

// A confirmed selection of any size, for callers without a dialog (okris-cli).
DialogResult ConfirmedSelection(const std::vector<std::string>& full_paths);

// The full paths a returned names text stands for, in the text's order.
std::vector<std::string> PathsFromDialogNames(std::string_view names);

// The chosen files' order: letters compared without case (ASCII), ties broken by byte order.
bool ChosenFilesBefore(std::string_view a, std::string_view b);

enum class ChooseOutcome { GoOn, Stop };

// Refreshes the chosen files from a confirmed selection and answers GoOn; too many names, a
// cancelled or a failed dialog answer Stop (the window shows the message box for too many
// names). The chosen files change only on GoOn.
ChooseOutcome ChooseInputFiles(Session& session, const DialogResult& result);

}  // namespace okris
