#include "model/record_store.h"

namespace okris {

std::string RecordStore::RecordCountText() const {
    return count_ ? std::to_string(*count_) : std::string();
}

void RecordStore::Append(std::string_view capture_time, FrameArchive::Position cells_at) {
    count_ = RecordCount() + 1;
    records_.emplace_back(Entry{CaptureStamp(capture_time), cells_at});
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
    ++generation_;
}

}  // namespace okris
