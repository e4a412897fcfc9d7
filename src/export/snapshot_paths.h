// Names, converter arguments and status texts of the window snapshot.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "export/export_paths.h"

namespace okris {

inline constexpr std::string_view kConverterProgram = "nconvert";
inline constexpr std::string_view kConverterNotFoundText = "nconvert.exe not found";
inline constexpr std::string_view kConverterNotFoundCaption = "Error";
inline constexpr std::string_view kConverterBusyText =
    "snapshot not taken: the previous one is still being converted";
// Why a PNG is missing, after "<png> could not be converted: ".
inline constexpr std::string_view kConverterNotStartedReason = "nconvert could not be started";
inline constexpr std::string_view kConverterCrashedReason = "nconvert crashed";
inline constexpr std::string_view kConverterWroteNoPngReason = "nconvert wrote no PNG";

struct SnapshotPaths {
    std::string bitmap;
    std::string png;
};

// The bitmap is named after the input file: ImagePath (a plain prefix, no separator added), the
// file name after the last "/" without its last "." part, then ".bmp". Nothing when the input
// path names no file.
std::optional<std::string> SnapshotBitmapPath(std::string_view input_path,
                                              std::string_view image_path);

// Only the extension changes; folder names that happen to contain "bmp" stay as they are.
std::string SnapshotPngPath(std::string_view bitmap_path);

std::optional<SnapshotPaths> FormSnapshotPaths(std::string_view input_path,
                                               std::string_view image_path);

// One argument per element: handed to the process starter as a list, never through a shell,
// so blanks in the path need no quoting. The window's background colour becomes transparent.
std::vector<std::string> ConverterArguments(std::string_view bitmap_path);

std::string BitmapSavedText(std::string_view bitmap_path);
std::string BitmapNotSavedText(std::string_view bitmap_path);
std::string PngConvertedText(std::string_view png_path);
std::string PngNotConvertedText(std::string_view png_path, std::string_view reason);
// "nconvert exited with status 3"
std::string ConverterExitReason(int exit_code);

}  // namespace okris
