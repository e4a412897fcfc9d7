// What reading one capture file gave: counts for the command-line summary, and a failure as data.
#pragma once

#include <cstdint>
#include <string>

namespace okris {

struct ReadSummary {
    std::string path;
    bool readable = false;
    // Why the file could not be read (UTF-8); for a recording that was read, what cut it short
    // (its records are in all the same); else empty.
    std::string error;
    std::int64_t frames = 0;            // KISS frames, or SatNOGS lines
    std::int64_t timestamp_frames = 0;  // KISS type-9 frames
    std::int64_t beacons = 0;           // frames of beacon length
    std::int64_t foreign_records = 0;   // records of beacons whose callsign is not OKRIS-A/B
    std::int64_t foreign_left_out = 0;  // such beacons left out by the OKRIS-only filter
};

// Adds the counts of `part` (not its path or error) to `total`: files and live sources together.
inline void AddCounts(ReadSummary& total, const ReadSummary& part) {
    total.frames += part.frames;
    total.timestamp_frames += part.timestamp_frames;
    total.beacons += part.beacons;
    total.foreign_records += part.foreign_records;
    total.foreign_left_out += part.foreign_left_out;
}

// The status-line text for a file that could not be read.
inline std::string UnreadableFileText(const ReadSummary& summary) {
    return "could not read " + summary.path + ": " + summary.error;
}

}  // namespace okris
