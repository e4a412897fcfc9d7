/*
 * Renders a frame's kept byte copy as hex text, and loads a KISS frame into the shared cells, its
 * length and those bytes.
 */
#include "model/frame_workspace.h"

#include <algorithm>

namespace okris {

void AppendFrameHexText(std::string& out, bool csv_prefix, std::span<const std::uint8_t> bytes) {
    // Three characters per byte; the prefix is counted even when it is left out.
    out.reserve(out.size() + kCsvHexPrefix.size() + 3 * bytes.size());
    if (csv_prefix) out += kCsvHexPrefix;
    for (std::uint8_t b : bytes) {
        AppendHexByte2(out, b);
        out.push_back(' ');
    }
}

std::string FrameWorkspace::FrameHexText() const {
    std::string out;
    AppendFrameHexText(out, FrameHexCsvPrefix, FrameHexBytes);
    return out;
}

void FrameWorkspace::LoadKissFrame(std::span<const std::uint8_t> frame) {
    FrameLength = static_cast<std::int64_t>(frame.size());
    // At most the cell count is copied, while FrameLength and FrameHexBytes keep the whole frame.
    std::copy_n(frame.begin(), std::min(frame.size(), FrameBuffer.size()), FrameBuffer.begin());
    // Skipped when the frame is a view of FrameHexBytes itself.
    if (frame.data() != FrameHexBytes.data()) FrameHexBytes.assign(frame.begin(), frame.end());
    FrameHexCsvPrefix = false;
}

}  // namespace okris
