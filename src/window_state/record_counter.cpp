/*
 * Credits the growth of the store's record count since the last call to a file or a live capture,
 * and keeps the count already credited in counted_.
 */
#include "window_state/record_counter.h"

namespace okris {

void RecordCounter::CountFile(const std::string& path, std::int64_t record_count) {
    // Only growth is credited; a smaller count (5 after 8) adds nothing but still lowers counted_,
    // so a later 7 credits just 2.
    if (record_count > counted_) origins_.AddFile(path, record_count - counted_);
    counted_ = record_count;
}

void RecordCounter::CountLive(const std::string& capture_path, std::int64_t record_count) {
    if (record_count > counted_) origins_.AddLive(capture_path, record_count - counted_);
    counted_ = record_count;
}

void RecordCounter::StartOver() {
    origins_.Clear();
    counted_ = 0;
}

std::string RecordCounter::Text(std::int64_t record_count) const {
    return RecordOriginsText(record_count, origins_.All());
}

}  // namespace okris
