// The frame being handled, shared by the readers and the decoder, and the run's input settings.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/byte_fields.h"

namespace okris {

// FrameHexText: "00 00 " for SatNOGS input, then HexByte2 and a blank for each listed byte.
inline constexpr std::string_view kCsvHexPrefix = "00 00 ";
void AppendFrameHexText(std::string& out, bool csv_prefix, std::span<const std::uint8_t> bytes);

struct FrameWorkspace {
    // Cells are overwritten frame by frame and never cleared: cells past the current frame keep
    // bytes of earlier frames.
    FrameCells FrameBuffer{};
    // Bytes of the current frame, type byte included; may exceed the 513 cells.
    std::int64_t FrameLength = 0;
    // FrameHexText is "HexByte2 + blank" of each of these bytes, after "00 00 " for SatNOGS input.
    // Kept as bytes so that frames that are never shown cost no text.
    std::vector<std::uint8_t> FrameHexBytes;
    bool FrameHexCsvPrefix = false;
    // Reception time most recently read from the input (Windows-1252 text).
    std::string CaptureTimeText;
    // Paths are in the file system's own encoding (UTF-8 here).
    std::string InputPath;
    std::string ImagePath;
    // ImagePath is the default folder in the user's pictures: the snapshot makes it when missing.
    bool CreateImageFolder = false;
    int SelectedChannel = 0;

    std::string FrameHexText() const;

    // A KISS frame (type byte first) into the cells, with its length and hex text.
    void LoadKissFrame(std::span<const std::uint8_t> frame);
};

}  // namespace okris
