#include "trend/reception_time_column.h"

#include <algorithm>
#include <limits>

#include "model/utc_time_argument.h"

namespace okris {

void ReceptionTimeColumn::Update(const RecordStore& store, std::int64_t row_count) {
    if (store.Generation() != generation_ || row_count < size()) {
        seconds_.clear();
        generation_ = store.Generation();
    }
    // Grown by half again at least, so live records do not move a million times each.
    const auto wanted = static_cast<std::size_t>(row_count);
    if (wanted > seconds_.capacity())
        seconds_.reserve(std::max(wanted, seconds_.capacity() + seconds_.capacity() / 2));
    for (std::int64_t row = size() + 1; row <= row_count; ++row) {
        const auto time = ParseReceptionTime(store.CaptureTime(row));
        seconds_.push_back(time ? static_cast<double>(time->time_since_epoch().count())
                                : std::numeric_limits<double>::quiet_NaN());
    }
}

}  // namespace okris
