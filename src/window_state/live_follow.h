// Following the newest live record: the view moves on to records that arrived since it last did,
// once per refresh rather than once per record.
#pragma once

#include <cstdint>
#include <optional>

namespace okris {

class LiveFollow {
  public:
    // The view shows the store's `record_count` records as they are: nothing has arrived yet.
    void ShownUpTo(std::int64_t record_count) { shown_ = record_count; }
    // The store holds `record_count` records now: when that is not what the view last followed
    // to, the count it had then (the view is due to take in the difference); the new count
    // counts as shown from here on.
    std::optional<std::int64_t> Arrived(std::int64_t record_count);

    std::int64_t Shown() const { return shown_; }

  private:
    std::int64_t shown_ = 0;
};

}  // namespace okris
