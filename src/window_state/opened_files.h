// Files named on the command line or dropped on the window, sorted by what reads them.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace okris {

struct OpenedFiles {
    // *.csv, in any case: SatNOGS exports. Their import starts the records over, so it comes
    // first.
    std::vector<std::string> exports;
    // The rest, as KISS captures after the import...
    std::vector<std::string> captures;
    // ...but for recordings (IsAudioRecordingName), decoded into captures of their own.
    std::vector<std::string> recordings;
};

// Each in the order given within its kind.
OpenedFiles SortOpenedFiles(std::span<const std::string> paths);

// Whether the file's name (not its folders') ends in ".csv", in any case.
bool IsSatnogsExportName(std::string_view path);

// Whether the file's name ends in .wav, .flac, .ogg, .oga, .opus, .aiff, .aif or .au, in any
// case: the recordings File > Open audio... lists.
bool IsAudioRecordingName(std::string_view path);

}  // namespace okris
