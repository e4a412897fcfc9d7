#include "model/decoded_frame_log.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "model/byte_fields.h"
#include "model/frame_workspace.h"

namespace okris {
namespace {

void AppendDecimal(std::string& out, std::int64_t v) {
    char buf[24];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, end);
}

std::size_t DecimalLength(std::int64_t v) {
    char buf[24];
    return static_cast<std::size_t>(std::to_chars(buf, buf + sizeof buf, v).ptr - buf);
}

}  // namespace

void DecodedFrameLog::Append(const TelemetryRecord& record,
                             std::span<const std::uint8_t, kErrorLogBytes> errors,
                             std::int64_t frame_length, bool csv_prefix,
                             std::span<const std::uint8_t> hex_bytes) {
    const std::uint64_t n = hex_bytes.size();
    if (blocks_.empty() || last_capacity_ - used_in_last_ < n) {
        last_capacity_ = std::max<std::uint64_t>(kBlockBytes, n);
        blocks_.push_back(std::make_unique_for_overwrite<std::uint8_t[]>(last_capacity_));
        used_in_last_ = 0;
    }
    if (n > 0) std::memcpy(blocks_.back().get() + used_in_last_, hex_bytes.data(), n);
    Entry e{};
    e.pwr_time1 = record.PwrTime1;
    e.pwr_time2 = record.PwrTime2;
    e.acb_time1 = record.AcbTime1;
    e.acb_time2 = record.AcbTime2;
    std::copy(errors.begin(), errors.end(), e.error_log.begin());
    e.csv_prefix = csv_prefix;
    e.frame_length = frame_length;
    e.hex_block = static_cast<std::uint32_t>(blocks_.size() - 1);
    e.hex_offset = used_in_last_;
    e.hex_count = n;
    used_in_last_ += n;
    entries_.push_back(e);
}

void DecodedFrameLog::Clear() {
    entries_.clear();
    blocks_.clear();
    used_in_last_ = last_capacity_ = 0;
    ++generation_;
}

void DecodedFrameLog::AppendLogLine(std::string& out, std::size_t k) const {
    const Entry& e = entries_[k / kLogLinesPerFrame];
    const std::size_t line = k % kLogLinesPerFrame;
    switch (line) {
        case 0:
            out += "Timestamp PWR 1: ";
            e.pwr_time1.AppendText(out);
            out += "  |  Timestamp PWR 2: ";
            e.pwr_time2.AppendText(out);
            return;
        case 1:
            out += "Timestamp ACB 1: ";
            e.acb_time1.AppendText(out);
            out += "  |  Timestamp ACB 2: ";
            e.acb_time2.AppendText(out);
            return;
        case 2:
            return;
        case kLogLinesPerFrame - 1:
            out.append(85, '-');
            return;
        default: {
            const std::size_t entry = line - 3;  // 0..6
            const std::uint8_t* b = &e.error_log[entry * 5];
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
    return {blocks_[e.hex_block].get() + e.hex_offset, static_cast<std::size_t>(e.hex_count)};
}

std::size_t DecodedFrameLog::HexLineLength(std::size_t k) const {
    const Entry& e = entries_[k];
    return DecimalLength(e.frame_length) + 3 + (e.csv_prefix ? kCsvHexPrefix.size() : 0) +
           3 * static_cast<std::size_t>(e.hex_count);
}

void DecodedFrameLog::AppendHexLine(std::string& out, std::size_t k) const {
    const Entry& e = entries_[k];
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

std::string DecodedFrameLog::HexDumpText() const {
    std::string out;
    for (std::size_t k = 0; k < entries_.size(); ++k) {
        AppendHexLine(out, k);
        out += "\r\n";
    }
    return out;
}

}  // namespace okris
