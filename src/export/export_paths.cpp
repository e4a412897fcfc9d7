/*
 * Derives export file names from the input path: everything before the first dot of the file name,
 * plus a fixed suffix.
 */
#include "export/export_paths.h"

#include <filesystem>

namespace okris {

std::string ExportStem(std::string_view input_path) {
    constexpr char kSeparator = static_cast<char>(std::filesystem::path::preferred_separator);
    const std::size_t last_separator = input_path.rfind(kSeparator);
    const std::size_t name_start =
        last_separator == std::string_view::npos ? 0 : last_separator + 1;
    // The search starts at the file name, so "/data/old.captures/pass.raw.gz" gives
    // "/data/old.captures/pass". Without a dot, npos keeps the whole path.
    const std::size_t dot = input_path.find('.', name_start);
    return std::string(input_path.substr(0, dot));
}

std::string ChannelTablePath(std::string_view input_path) {
    return ExportStem(input_path) + "_beacon.csv";
}

std::string TelemetryReportPath(std::string_view input_path) {
    return ExportStem(input_path) + ".tlm";
}

}  // namespace okris
