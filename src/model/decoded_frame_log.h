// What the decoder adds to the log list (11 lines per frame) and to the hex-dump pane (one line
// per frame). Lines are formed on demand from compact entries, so a million frames cost a few
// dozen bytes each beyond their frame bytes, and the window can show any line in constant time.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "model/chunked_vector.h"
#include "model/telemetry_record.h"

namespace okris {

inline constexpr std::size_t kLogLinesPerFrame = 11;
inline constexpr int kErrorLogFirstCell = 229;
inline constexpr std::size_t kErrorLogBytes = 35;  // seven entries of five bytes

class DecodedFrameLog {
  public:
    struct Entry {
        OnboardTime pwr_time1, pwr_time2, acb_time1, acb_time2;
        std::array<std::uint8_t, kErrorLogBytes> error_log;
        bool csv_prefix;  // the hex text starts with "00 00 " (SatNOGS input)
        std::int64_t frame_length;
        std::uint32_t hex_block;  // where the listed bytes are kept
        std::uint64_t hex_offset;
        std::uint64_t hex_count;
    };

    // Records one decoded frame. `hex_bytes` are the bytes its hex text lists.
    void Append(const TelemetryRecord& record, std::span<const std::uint8_t, kErrorLogBytes> errors,
                std::int64_t frame_length, bool csv_prefix,
                std::span<const std::uint8_t> hex_bytes);

    std::size_t FrameCount() const { return entries_.size(); }

    // Forgets every frame; views compare Generation() to tell a new log from a grown one.
    void Clear();
    std::uint64_t Generation() const { return generation_; }

    // List5: kLogLinesPerFrame lines per frame.
    std::size_t LogLineCount() const { return entries_.size() * kLogLinesPerFrame; }
    std::string LogLine(std::size_t k) const;
    void AppendLogLine(std::string& out, std::size_t k) const;

    // Text5: one line per frame, "<FrameLength> | <FrameHexText>", without the line end.
    std::size_t HexLineCount() const { return entries_.size(); }
    std::string HexLine(std::size_t k) const;
    void AppendHexLine(std::string& out, std::size_t k) const;
    std::size_t HexLineLength(std::size_t k) const;
    // The whole pane: every line followed by CR LF.
    std::string HexDumpText() const;

    // The bytes a hex line lists (for views that render them without building text).
    std::span<const std::uint8_t> HexBytes(std::size_t k) const;
    const Entry& EntryAt(std::size_t k) const { return entries_[k]; }

  private:
    ChunkedVector<Entry, 4096> entries_;
    // Frame bytes in large blocks; a frame never straddles two blocks.
    static constexpr std::size_t kBlockBytes = std::size_t{4} << 20;
    std::vector<std::unique_ptr<std::uint8_t[]>> blocks_;
    std::uint64_t used_in_last_ = 0, last_capacity_ = 0;
    std::uint64_t generation_ = 0;
};

}  // namespace okris
