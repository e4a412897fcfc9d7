// Plain data for what a live run is doing, read by the window's connection indicator and by
// okris-cli, and the texts the indicator shows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/status_light.h"
#include "readers/read_summary.h"

namespace okris {

enum class LinkState { Off, Connecting, Connected, Retrying };

struct LinkStatus {
    std::string source;  // LiveSource::Text()
    LinkState state = LinkState::Off;
    int retry_in_seconds = 0;  // while Retrying
    std::string reason;        // why the last attempt failed / the link was lost
};

// One connect command (one LiveRun, one LiveReception).
struct LiveCounts {
    ReadSummary received;                      // frames, time frames, beacons, foreign records
    std::int64_t oversize_dropped = 0;         // frames over kLiveMaxFrameLength
    std::int64_t oversize_since_beacon = 0;    // of those, the ones after the last beacon
    std::int64_t partial_dropped = 0;          // frames cut off by a disconnect
    std::int64_t leading_bytes_discarded = 0;  // bytes before the first FEND of a connection
};

struct LiveStatus {
    std::vector<LinkStatus> links;
    std::string capture_path;
    LiveCounts counts;
    std::int64_t frames_written = 0;     // frames in the capture file
    std::int64_t unwritten_frames = 0;   // kept in memory until writing works again
    std::int64_t unwritten_dropped = 0;  // lost: dropped from memory over the bound
    std::string capture_error;           // why writing/syncing fails now; empty while it works
    bool capture_removed = false;        // nothing was received: the empty capture was removed
};

// The indicator's light: off while off, waiting while connecting or retrying or while a
// connected peer sends only frames too long, ok while beacons can come, trouble while frames wait
// to be written or the capture fails.
StatusLight LiveIndicatorLight(const LiveStatus& status);

// The indicator's line: LiveIndicatorText, the beacons, the frames dropped as too long and the
// frames unwritten, each only while it says something: "connected, 28 beacons, 29 frames
// unwritten", "connected, 14 frames dropped".
std::string LiveIndicatorLine(const LiveStatus& status);

// Short word for the indicator: "off", "connecting", "connected", "retrying in N s". With several
// links the best state wins: connected > connecting > retrying > off (the soonest retry shown).
std::string LiveIndicatorText(const LiveStatus& status);

// Multi-line tooltip: each source with its state and reason, the capture file, frames, beacons,
// written, unwritten and dropped counts (dropped only when there are any).
std::string LiveIndicatorTooltip(const LiveStatus& status);

// One source's state for a line of text: "connecting to <source>", "connected to <source>",
// "<source>: retrying in N s (<reason>)" or "disconnected from <source>".
std::string ConnectionStateText(const LinkStatus& link);

}  // namespace okris
