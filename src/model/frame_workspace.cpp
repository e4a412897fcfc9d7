#include "model/frame_workspace.h"

#include <algorithm>

namespace okris {

std::string FrameWorkspace::FrameHexText() const {
    std::string out;
    out.reserve(6 + 3 * FrameHexBytes.size());
    if (FrameHexCsvPrefix) out += "00 00 ";
    for (std::uint8_t b : FrameHexBytes) {
        AppendHexByte2(out, b);
        out.push_back(' ');
    }
    return out;
}

void FrameWorkspace::LoadKissFrame(std::span<const std::uint8_t> frame) {
    FrameLength = static_cast<std::int64_t>(frame.size());
    std::copy_n(frame.begin(), std::min(frame.size(), FrameBuffer.size()), FrameBuffer.begin());
    if (frame.data() != FrameHexBytes.data()) FrameHexBytes.assign(frame.begin(), frame.end());
    FrameHexCsvPrefix = false;
}

}  // namespace okris
