// What the decoder adds to the log list (11 lines per frame) and to the hex-dump pane (one line
// per frame). Lines are formed on demand from the frame bytes in the archive (shared with the
// record store), so a million frames cost a few dozen bytes each beyond their frame bytes, and
// the window can show any line in constant time.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "model/beacon_cells.h"
#include "model/chunked_vector.h"
#include "model/frame_archive.h"

namespace okris {

inline constexpr std::size_t kLogLinesPerFrame = 11;

class DecodedFrameLog {
  public:
    struct Entry {
        FrameArchive::Position hex_at;  // the bytes the hex line lists
        std::uint64_t hex_count;
        std::int64_t frame_length;
        FrameArchive::Position cells_at;  // cell 8 of the decoded beacon
        bool csv_prefix;                  // the hex text starts with "00 00 " (SatNOGS input)
    };

    // Records one decoded frame whose bytes `archive` holds. Taken as the store holds it, so a
    // beacon makes no temporary share; the log takes one only of an archive new to it.
    void Append(const std::shared_ptr<FrameArchive>& archive, const Entry& entry);

    std::size_t FrameCount() const { return entries_.size(); }
    const Entry& At(std::size_t k) const { return entries_[k]; }

    // Forgets every frame; views compare Generation() to tell a new log from a grown one.
    void Clear();
    std::uint64_t Generation() const { return generation_; }

    // The log list: kLogLinesPerFrame lines per frame.
    std::size_t LogLineCount() const { return entries_.size() * kLogLinesPerFrame; }
    std::string LogLine(std::size_t k) const;
    void AppendLogLine(std::string& out, std::size_t k) const;

    // The hex dump: one line per frame, "<FrameLength> | <FrameHexText>", without the line end.
    std::size_t HexLineCount() const { return entries_.size(); }
    std::string HexLine(std::size_t k) const;
    void AppendHexLine(std::string& out, std::size_t k) const;
    std::size_t HexLineLength(std::size_t k) const;
    // The whole pane: every line followed by CR LF.
    std::string HexDumpText() const;

    // The bytes a hex line lists (for views that render them without building text).
    std::span<const std::uint8_t> HexBytes(std::size_t k) const;
    // The cells frame k was decoded from.
    BeaconCells Cells(std::size_t k) const {
        return BeaconCells(archive_->At(entries_[k].cells_at));
    }

  private:
    ChunkedVector<Entry, 16384> entries_;
    std::shared_ptr<const FrameArchive> archive_;
    std::uint64_t generation_ = 0;
};

}  // namespace okris
