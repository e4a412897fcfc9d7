/*
 * Keeps one entry per record, numbered from 1, and moves the reception-time extent on each append
 * so it never needs a scan. Find decodes a whole record from the archived cells on demand.
 */
#include "model/record_store.h"

#include "model/utc_time_argument.h"

namespace okris {

std::string RecordStore::RecordCountText() const {
    return count_ ? std::to_string(*count_) : std::string();
}

void RecordStore::Append(std::string_view capture_time, FrameArchive::Position cells_at) {
    // The first append turns the empty count into 1, and entry n always sits at index n-1, as At
    // expects.
    count_ = RecordCount() + 1;
    records_.emplace_back(Entry{CaptureStamp(capture_time), cells_at});
    const auto time = ParseReceptionTime(capture_time);
    if (!time) return;
    // The zero index is tested first, so after a Clear the old earliest_time_ and latest_time_ are
    // never compared.
    if (extent_.earliest == 0 || *time < earliest_time_) {
        extent_.earliest = *count_;
        earliest_time_ = *time;
    }
    if (extent_.latest == 0 || *time > latest_time_) {
        extent_.latest = *count_;
        latest_time_ = *time;
    }
}

void RecordStore::Append(std::string_view capture_time, BeaconCells cells) {
    Append(capture_time, archive_->Append(cells.All()));
}

std::optional<TelemetryRecord> RecordStore::Find(std::int64_t n) const {
    if (!Holds(n)) return std::nullopt;
    const BeaconCells cells = Cells(n);
    TelemetryRecord record;
    record.CaptureTime.Assign(CaptureTime(n));
    record.PwrTime1 = DecodeOnboardTime(cells, kPwrTime1Cell);
    record.PwrTime2 = DecodeOnboardTime(cells, kPwrTime2Cell);
    record.AcbTime1 = DecodeOnboardTime(cells, kAcbTime1Cell);
    record.AcbTime2 = DecodeOnboardTime(cells, kAcbTime2Cell);
    DecodeChannels(cells, record.Values);
    return record;
}

void RecordStore::Clear() {
    records_.clear();
    count_ = 0;
    extent_ = {};
    ++generation_;
}

}  // namespace okris
