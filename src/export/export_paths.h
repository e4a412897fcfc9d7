// Where the exports land: beside the input file, named after it.
#pragma once

#include <string>
#include <string_view>

namespace okris {

// Status text of an export or snapshot while no file has been read: it has no name to take.
inline constexpr std::string_view kNoInputFileText = "no input file";

// The input path up to the first "." of its file name; a file name without "." keeps the whole
// path. Dots in folder names do not count: a folder like old.captures keeps its files.
std::string ExportStem(std::string_view input_path);

std::string ChannelTablePath(std::string_view input_path);     // stem + "_beacon.csv"
std::string TelemetryReportPath(std::string_view input_path);  // stem + ".tlm"

}  // namespace okris
