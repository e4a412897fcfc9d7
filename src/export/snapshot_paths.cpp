/*
 * Builds the snapshot's bitmap and PNG paths, the converter's argument list and the status texts
 * shown around saving and converting. FormSnapshotPaths chains SnapshotBitmapPath and
 * SnapshotPngPath. It yields nothing only when the input path is empty or ends in "/".
 */
#include "export/snapshot_paths.h"

#include <utility>

namespace okris {

std::optional<std::string> SnapshotBitmapPath(std::string_view input_path,
                                              std::string_view image_path) {
    const std::size_t slash = input_path.rfind('/');
    const std::string_view file_name =
        slash == std::string_view::npos ? input_path : input_path.substr(slash + 1);
    // An empty input path, or one ending in "/", names no file.
    if (file_name.empty()) return std::nullopt;
    // Only the last extension is cut: "pass.raw.gz" gives "pass.raw". Without a dot, npos keeps
    // the whole name.
    const std::string_view base_name = file_name.substr(0, file_name.rfind('.'));
    std::string path;
    // The 4 extra bytes are exactly those of ".bmp".
    path.reserve(image_path.size() + base_name.size() + 4);
    // ImagePath is used as a prefix exactly as given: "img/" and "/x/pass.raw" give
    // "img/pass.bmp", while "img" would give "imgpass.bmp".
    path.append(image_path).append(base_name).append(".bmp");
    return path;
}

std::string SnapshotPngPath(std::string_view bitmap_path) {
    // Cutting at the last dot of the whole path turns "img/pass.bmp" into "img/pass.png".
    std::string path(bitmap_path.substr(0, bitmap_path.rfind('.')));
    path.append(".png");
    return path;
}

std::optional<SnapshotPaths> FormSnapshotPaths(std::string_view input_path,
                                               std::string_view image_path) {
    auto bitmap = SnapshotBitmapPath(input_path, image_path);
    if (!bitmap) return std::nullopt;
    std::string png = SnapshotPngPath(*bitmap);
    return SnapshotPaths{std::move(*bitmap), std::move(png)};
}

std::vector<std::string> ConverterArguments(std::string_view bitmap_path) {
    // All options come first, and the bitmap path is always the last element.
    return {"-out",   "png", "-transpcolor",          "240", "240", "240", "-colors", "256",
            "-quiet", "-D",  std::string(bitmap_path)};
}

std::string BitmapSavedText(std::string_view bitmap_path) {
    return std::string(bitmap_path) + " saved";
}

std::string BitmapNotSavedText(std::string_view bitmap_path) {
    return std::string(bitmap_path) + " could not be saved";
}

std::string PngConvertedText(std::string_view png_path) {
    return std::string(png_path) + " converted and saved";
}

std::string PngNotConvertedText(std::string_view png_path, std::string_view reason) {
    std::string text(png_path);
    text.append(" could not be converted: ").append(reason);
    return text;
}

std::string ConverterExitReason(int exit_code) {
    return std::string(kConverterProgram) + " exited with status " + std::to_string(exit_code);
}

}  // namespace okris
