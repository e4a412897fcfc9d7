// Plain data for what a live run is doing, read by the window's connection indicator and by
// okris-cli, and the texts the indicator shows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "live/listen_watch.h"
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

// One live audio input: a UDP socket, standard input or a sound card.
struct AudioInputStatus {
    std::string source;  // as the user chose it: "udp:127.0.0.1:7355", a sound card's name
    ListenView view;
    int sample_rate = 0;          // 0 while no sound card was opened yet
    std::int64_t samples = 0;     // received since listening started
    std::string level;            // the signal's level now, "-23 dBFS (good)"; empty: unknown
    std::string recording_path;   // the FLAC kept of it; empty: none
    std::string recording_error;  // why the FLAC is not written in full
};

struct LiveStatus {
    std::vector<LinkStatus> links;
    std::vector<AudioInputStatus> audio_inputs;
    std::string capture_path;
    LiveCounts counts;
    std::int64_t frames_written = 0;     // frames in the capture file
    std::int64_t unwritten_frames = 0;   // kept in memory until writing works again
    std::int64_t unwritten_dropped = 0;  // lost: dropped from memory over the bound
    std::string capture_error;           // why writing/syncing fails now; empty while it works
    bool capture_removed = false;        // nothing was received: the empty capture was removed
};

// The indicator's light: off while off, waiting while connecting or retrying or while a
// connected peer sends only frames too long (or audio is quiet, or its device lost), ok while
// beacons can come, trouble while frames wait to be written or the capture fails.
StatusLight LiveIndicatorLight(const LiveStatus& status);

// The indicator's line: LiveIndicatorText, the frames decoded from audio, the beacons, the frames
// dropped as too long and the frames unwritten, each only while it says something: "connected, 28
// beacons, 29 frames unwritten", "connected, 14 frames dropped", "listening, 3 frames, 2 beacons".
std::string LiveIndicatorLine(const LiveStatus& status);

// Short word for the indicator: "off", "connecting", "connected", "retrying in N s". With several
// links the best state wins: connected > connecting > retrying > off (the soonest retry shown).
// Audio inputs alone: "listening", "no audio for N s" (the shortest) or "device lost", in that
// order of preference.
std::string LiveIndicatorText(const LiveStatus& status);

// Multi-line tooltip: each source with its state and reason (an audio input with its rate, level,
// seconds of audio and FLAC), the capture file, frames, beacons, written, unwritten and dropped
// counts (dropped only when there are any).
std::string LiveIndicatorTooltip(const LiveStatus& status);

// One source's state for a line of text: "connecting to <source>", "connected to <source>",
// "<source>: retrying in N s (<reason>)" or "disconnected from <source>".
std::string ConnectionStateText(const LinkStatus& link);

}  // namespace okris
