// Where the records in view came from, counted as they come: after each file read, and whenever
// live records may have arrived since (before and after a load, at a connect, at each refresh).
#pragma once

#include <cstdint>
#include <string>

#include "model/record_origins.h"

namespace okris {

class RecordCounter {
  public:
    // The records the store holds beyond those counted came from the file at `path`.
    void CountFile(const std::string& path, std::int64_t record_count);
    // ... came into the live capture at `capture_path`.
    void CountLive(const std::string& capture_path, std::int64_t record_count);
    // ... are counted without an origin: no live run to give them to.
    void CountWithoutOrigin(std::int64_t record_count) { counted_ = record_count; }
    // A SatNOGS import starts the records over.
    void StartOver();

    const RecordOrigins& Origins() const { return origins_; }
    std::int64_t Counted() const { return counted_; }
    // The indicator's tooltip: "N records in view, from:" and the origins.
    std::string Text(std::int64_t record_count) const;

  private:
    RecordOrigins origins_;
    std::int64_t counted_ = 0;  // store records already in origins_
};

}  // namespace okris
