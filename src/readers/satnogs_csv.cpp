/*
 * Reads a SatNOGS export held in memory. SplitSatnogsLines cuts the text into lines, and
 * ReadSatnogsText walks them from last to first. For each line, HandleSatnogsLine fills the
 * session's workspace with the time and, through LoadSatnogsFrame, the frame bytes, then passes
 * long enough frames to TakeBeaconFrame. Counts go into the ReadSummary that ReadSatnogsCsv gets
 * from ReadInputFile.
 */
#include "readers/satnogs_csv.h"

#include <algorithm>
#include <charconv>

#include "model/beacon_decoder.h"
#include "model/byte_order_mark.h"
#include "readers/beacon_intake.h"
#include "readers/input_file.h"

namespace okris {
namespace {

constexpr std::size_t kTimeLength = 19;
constexpr std::size_t kHexStart = 20;  // character 21
// At most 512 bytes are stored; a longer frame keeps its full FrameLength.
constexpr std::int64_t kLastCell = 512;

std::string_view WithoutTrailingCr(std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

}  // namespace

std::vector<std::string_view> SplitSatnogsLines(std::string_view text) {
    // Kept, a spreadsheet's byte-order mark would shift the first line's time and frame by three
    // characters and lose that frame.
    text = WithoutByteOrderMark(text);
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    // Empty lines inside the text are kept, and each is counted as a frame with no digits; only an
    // empty last piece is dropped.
    for (std::size_t nl = text.find('\n'); nl != std::string_view::npos;
         nl = text.find('\n', start)) {
        lines.push_back(WithoutTrailingCr(text.substr(start, nl - start)));
        start = nl + 1;
    }
    // A last line without its line end (a CR left by a cut CR LF counts as one).
    if (start < text.size()) {
        const std::string_view last = WithoutTrailingCr(text.substr(start));
        if (!last.empty()) lines.push_back(last);
    }
    return lines;
}

SatnogsLine ParseSatnogsLine(std::string_view line) {
    SatnogsLine parsed;
    parsed.time = line.substr(0, kTimeLength);
    if (line.size() > kHexStart) {
        std::string_view hex = line.substr(kHexStart);
        // With no "|", npos makes substr keep the rest of the line.
        parsed.hex = hex.substr(0, hex.find('|'));
    }
    return parsed;
}

std::int64_t SatnogsFrameLength(std::size_t digits) {
    const auto half = static_cast<std::int64_t>(digits / 2);
    const bool odd = digits % 2 != 0;
    // 73 digits give 36 bytes: half is 36, which is even, so the odd digit is dropped.
    return odd && half % 2 != 0 ? half + 1 : half;
}

void LoadSatnogsFrame(FrameWorkspace& ws, std::string_view hex) {
    ws.FrameLength = SatnogsFrameLength(hex.size());
    ws.FrameHexCsvPrefix = true;
    ws.FrameHexBytes.clear();
    // FrameBuffer is not cleared, so cells past this frame keep the previous line's bytes.
    const std::int64_t stored = std::min(ws.FrameLength, kLastCell);
    for (std::int64_t i = 1; i <= stored; ++i) {
        // For 75 digits, byte 38 starts at character 74, so it is read from the one digit left.
        const auto at = static_cast<std::size_t>(2 * (i - 1));
        const auto byte = static_cast<std::uint8_t>(ParseHexText(hex.substr(at, 2)));
        ws.FrameBuffer[static_cast<std::size_t>(i)] = byte;
        ws.FrameHexBytes.push_back(byte);
    }
}

void HandleSatnogsLine(Session& session, std::string_view line, ReadSummary& summary) {
    const SatnogsLine parsed = ParseSatnogsLine(line);
    FrameWorkspace& ws = session.workspace;
    // Copied because parsed.time views the file's text.
    ws.CaptureTimeText.assign(parsed.time);
    LoadSatnogsFrame(ws, parsed.hex);
    ++summary.frames;
    // Shorter frames are counted only in summary.frames.
    if (ws.FrameLength >= kMinSatnogsBeaconLength) {
        TakeBeaconFrame(session, summary);
    }
}

void ReadSatnogsText(Session& session, std::string_view text, ReadSummary& summary,
                     const ReadProgress& progress) {
    const std::vector<std::string_view> lines = SplitSatnogsLines(text);
    const std::uint64_t total = lines.size();
    // k counts down to 0, so the record counter shows each line's 0-based position.
    for (std::size_t k = lines.size(); k-- > 0;) {
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, k).ptr;
        session.display.record_counter.assign(digits, end);
        // For 200 lines, progress is called at 0, 64, 128 and 192 lines done, then once with (200,
        // 200).
        const std::uint64_t done = total - 1 - k;
        if (progress && done % kSatnogsProgressLines == 0) progress(done, total);
        HandleSatnogsLine(session, lines[k], summary);
    }
    // Also called as (0, 0) when the text holds no lines.
    if (progress) progress(total, total);
}

ReadSummary ReadSatnogsCsv(Session& session, const std::string& path,
                           const ReadProgress& progress) {
    return ReadInputFile(
        session, path, [&](std::span<const std::uint8_t> bytes, ReadSummary& summary) {
            const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
            ReadSatnogsText(session, text, summary, progress);
        });
}

}  // namespace okris
