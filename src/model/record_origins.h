// Where the records in view came from: the files opened and the captures of connects, in the
// order they added records. Records accumulate over both until a SatNOGS import starts over, so
// the indicator's tooltip names them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace okris {

struct RecordOrigin {
    std::string path;
    std::int64_t records = 0;
    bool live = false;  // a connect's capture, still growing while connected
};

class RecordOrigins {
  public:
    // A file read: one line each time, as its records were added each time.
    void AddFile(const std::string& path, std::int64_t records);
    // Records received into a connect's capture: one line per capture, growing.
    void AddLive(const std::string& capture_path, std::int64_t records);
    // A SatNOGS import starts the records over.
    void Clear() { origins_.clear(); }
    const std::vector<RecordOrigin>& All() const { return origins_; }

  private:
    std::vector<RecordOrigin> origins_;
};

// "N records in view, from:" and one line per origin (the newest kMaxLines, then how many more).
std::string RecordOriginsText(std::int64_t record_count, const std::vector<RecordOrigin>& origins);

inline constexpr std::size_t kMaxOriginLines = 12;

}  // namespace okris
