#include "model/record_store.h"

namespace okris {

std::string RecordStore::RecordCountText() const {
    return count_ ? std::to_string(*count_) : std::string();
}

TelemetryRecord& RecordStore::Append() {
    const auto index = static_cast<std::size_t>(RecordCount());
    if (index / kBlockSize >= blocks_.size())
        blocks_.push_back(std::make_unique<TelemetryRecord[]>(kBlockSize));
    count_ = RecordCount() + 1;
    return blocks_[index / kBlockSize][index % kBlockSize];
}

const TelemetryRecord* RecordStore::Find(std::int64_t n) const {
    if (n < 1 || n > RecordCount()) return nullptr;
    const auto index = static_cast<std::size_t>(n - 1);
    return &blocks_[index / kBlockSize][index % kBlockSize];
}

void RecordStore::Clear() {
    blocks_.clear();
    count_ = 0;
}

}  // namespace okris
