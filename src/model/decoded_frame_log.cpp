/*
 * Builds the decoder's log-list and hex-dump text on demand rather than storing it. Append keeps
 * one small Entry per frame in a ChunkedVector, plus a share of the frame archive. Each line is
 * then formed from archive bytes when asked for. A log-line index k splits into frame k /
 * kLogLinesPerFrame and line k % kLogLinesPerFrame. Clear empties the entries and raises the
 * generation so that views can tell a new log from a grown one.
 */
#include "model/decoded_frame_log.h"

#include <charconv>

#include "model/byte_fields.h"
#include "model/frame_workspace.h"

namespace okris {
namespace {

// A 24-character buffer holds any int64, so to_chars always succeeds and its error code is
// ignored.
void AppendDecimal(std::string& out, std::int64_t v) {
    char buf[24];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, end);
}

// Counts digits the same way AppendDecimal writes them, so HexLineLength agrees with the text
// produced.
std::size_t DecimalLength(std::int64_t v) {
    char buf[24];
    return static_cast<std::size_t>(std::to_chars(buf, buf + sizeof buf, v).ptr - buf);
}

}  // namespace

// Compares pointers first, so the shared pointer is copied only when a different archive arrives.
void DecodedFrameLog::Append(const std::shared_ptr<FrameArchive>& archive, const Entry& entry) {
    if (archive_ != archive) archive_ = archive;
    entries_.push_back(entry);
}

void DecodedFrameLog::Clear() {
    entries_.clear();
    archive_.reset();
    ++generation_;
}

void DecodedFrameLog::AppendLogLine(std::string& out, std::size_t k) const {
    const BeaconCells cells = Cells(k / kLogLinesPerFrame);
    const std::size_t line = k % kLogLinesPerFrame;
    switch (line) {
        case 0:
            out += "Timestamp PWR 1: ";
            DecodeOnboardTime(cells, kPwrTime1Cell).AppendText(out);
            out += "  |  Timestamp PWR 2: ";
            DecodeOnboardTime(cells, kPwrTime2Cell).AppendText(out);
            return;
        case 1:
            out += "Timestamp ACB 1: ";
            DecodeOnboardTime(cells, kAcbTime1Cell).AppendText(out);
            out += "  |  Timestamp ACB 2: ";
            DecodeOnboardTime(cells, kAcbTime2Cell).AppendText(out);
            return;
        case 2:
            return;
        case kLogLinesPerFrame - 1:
            out.append(85, '-');
            return;
        default: {
            // Each error entry spans five consecutive cells: a day, three time fields joined by
            // colons, then the error code.
            const std::size_t entry = line - 3;  // 0..6
            const std::uint8_t* b =
                cells.Cells(kErrorLogFirstCell + static_cast<int>(entry * 5), 5).data();
            out += "Error ";
            out.push_back(static_cast<char>('1' + entry));
            out += ": day ";
            AppendDecimal(out, b[0]);
            out.push_back(' ');
            AppendDecimal(out, b[1]);
            out.push_back(':');
            AppendDecimal(out, b[2]);
            out.push_back(':');
            AppendDecimal(out, b[3]);
            out += " error code: ";
            AppendDecimal(out, b[4]);
            return;
        }
    }
}

std::string DecodedFrameLog::LogLine(std::size_t k) const {
    std::string out;
    AppendLogLine(out, k);
    return out;
}

std::span<const std::uint8_t> DecodedFrameLog::HexBytes(std::size_t k) const {
    const Entry& e = entries_[k];
    if (e.hex_count == 0) return {};
    return {archive_->At(e.hex_at), static_cast<std::size_t>(e.hex_count)};
}

// The length is the frame length's digits, plus " | ", plus the optional CSV prefix, plus three
// characters per listed byte.
std::size_t DecodedFrameLog::HexLineLength(std::size_t k) const {
    const Entry& e = entries_[k];
    return DecimalLength(e.frame_length) + 3 + (e.csv_prefix ? kCsvHexPrefix.size() : 0) +
           3 * static_cast<std::size_t>(e.hex_count);
}

void DecodedFrameLog::AppendHexLine(std::string& out, std::size_t k) const {
    const Entry& e = entries_[k];
    // Reserving the reckoned length lets the line be appended without repeated reallocation.
    out.reserve(out.size() + HexLineLength(k));
    AppendDecimal(out, e.frame_length);
    out += " | ";
    AppendFrameHexText(out, e.csv_prefix, HexBytes(k));
}

std::string DecodedFrameLog::HexLine(std::size_t k) const {
    std::string out;
    AppendHexLine(out, k);
    return out;
}

// An empty log gives an empty string.
std::string DecodedFrameLog::HexDumpText() const {
    std::string out;
    for (std::size_t k = 0; k < entries_.size(); ++k) {
        AppendHexLine(out, k);
        out += "\r\n";
    }
    return out;
}

}  // namespace okris
