// What a load tells whoever shows it: how far it has got and when a file is done. The window
// paces its event pump and progress on these calls; okris-cli passes none.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "readers/read_summary.h"

namespace okris {

// Called every few frames or lines of the file being read, and once when it is all read:
// `done` of `total` units (bytes for captures, lines for SatNOGS exports).
using ReadProgress = std::function<void(std::uint64_t done, std::uint64_t total)>;

// Where a load stands: file `file_index` (from 0) of `file_count`, `done` of its `total` units
// read (both 0 before the file's bytes are in).
struct LoadStep {
    std::size_t file_index = 0;
    std::size_t file_count = 0;
    std::string_view path;
    std::uint64_t done = 0;
    std::uint64_t total = 0;
    bool in_seconds = false;  // a recording's decoding: seconds of audio, not bytes or lines
};

class LoadObserver {
  public:
    virtual ~LoadObserver() = default;
    // Before each file (its path is in the status line) and as it is read.
    virtual void Reading(const LoadStep& /*step*/) {}
    // After each file, also one that could not be read.
    virtual void FileRead(const ReadSummary& /*file*/) {}
};

}  // namespace okris
