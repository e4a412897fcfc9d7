#include "model/record_store.h"

namespace okris {

std::string RecordStore::RecordCountText() const {
    return count_ ? std::to_string(*count_) : std::string();
}

TelemetryRecord& RecordStore::Append() {
    count_ = RecordCount() + 1;
    return records_.emplace_back();
}

const TelemetryRecord* RecordStore::Find(std::int64_t n) const {
    if (n < 1 || n > RecordCount()) return nullptr;
    return &records_[static_cast<std::size_t>(n - 1)];
}

void RecordStore::Clear() {
    records_.clear();
    count_ = 0;
}

}  // namespace okris
