// All records decoded in this run, numbered from 1 without limit. A record is what its beacon
// carried: the reception time and the beacon's cells 8 to 263, kept in the frame archive (where
// the log finds the same bytes). Values, on-board times and whole records are decoded from those
// bytes when asked for, with the decoder's own arithmetic.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "model/beacon_cells.h"
#include "model/chunked_vector.h"
#include "model/frame_archive.h"
#include "model/telemetry_record.h"

namespace okris {

class RecordStore {
  public:
    RecordStore() : archive_(std::make_shared<FrameArchive>()) {}

    // RecordCount; 0 while it has no value yet.
    std::int64_t RecordCount() const { return count_.value_or(0); }
    // False from start-up until the first decode (or an import resets the store).
    bool HasRecordCount() const { return count_.has_value(); }
    // The count as the window writes it: empty while there is no value yet.
    std::string RecordCountText() const;

    // Raises RecordCount with a record whose cells are already in the archive at `cells_at`.
    void Append(std::string_view capture_time, FrameArchive::Position cells_at);
    // Raises RecordCount with a record of these cells (copied into the archive).
    void Append(std::string_view capture_time, BeaconCells cells);

    bool Holds(std::int64_t n) const { return n >= 1 && n <= RecordCount(); }
    // Record n (1-based) must be held.
    BeaconCells Cells(std::int64_t n) const { return BeaconCells(archive_->At(At(n).cells_at)); }
    std::string_view CaptureTime(std::int64_t n) const { return At(n).capture_time.view(); }
    // Where record n's cells lie in the archive.
    FrameArchive::Position CellsAt(std::int64_t n) const { return At(n).cells_at; }
    double Value(std::int64_t n, ChannelIndex channel) const {
        return DecodeChannel(Cells(n), channel);
    }
    void Values(std::int64_t n, std::span<double, kChannelCount> values) const {
        DecodeChannels(Cells(n), values);
    }
    // Record n as a whole, or nothing outside 1..RecordCount.
    std::optional<TelemetryRecord> Find(std::int64_t n) const;
    TelemetryRecord operator[](std::int64_t n) const { return *Find(n); }

    // RecordCount becomes 0 and every record is dropped; their bytes stay for the log.
    void Clear();
    // The records with the earliest and the latest full reception time (the first of equals), 0
    // when none has one. Kept as records are appended: they come in any order (an older capture
    // may follow live records), and a chart at a million records must not read them all again.
    struct TimeExtent {
        std::int64_t earliest = 0, latest = 0;
    };
    TimeExtent ReceptionTimeExtent() const { return extent_; }

    // Raised by every Clear: between two equal generations records were only appended, so a
    // view of the first N records is still a view of the same records.
    std::uint64_t Generation() const { return generation_; }

    // Where records and the log keep frame bytes.
    FrameArchive& Archive() { return *archive_; }
    const std::shared_ptr<FrameArchive>& SharedArchive() const { return archive_; }

  private:
    struct Entry {
        CaptureStamp capture_time;
        FrameArchive::Position cells_at;  // cell 8
    };
    const Entry& At(std::int64_t n) const { return records_[static_cast<std::size_t>(n - 1)]; }

    std::shared_ptr<FrameArchive> archive_;
    ChunkedVector<Entry, 16384> records_;
    std::optional<std::int64_t> count_;
    std::uint64_t generation_ = 0;
    TimeExtent extent_;
    std::chrono::sys_seconds earliest_time_{}, latest_time_{};
};

}  // namespace okris
