// What happens to every frame that arrives from a live source, in this order: it is appended to
// the live capture (after a reception-time frame, unless the source sent one just before), then it
// is handled exactly as a capture file's frame. So the records of a live pass are those that
// reading its capture file afterwards gives.
//
// Frames longer than kLiveMaxFrameLength are dropped whole (memory stays bounded whatever a
// source sends) and the stream resynchronises at the next FEND; the bytes of a frame still open
// when a source disconnects are dropped. Both are counted, neither is written nor decoded.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "live/capture_writer.h"
#include "model/session.h"
#include "readers/kiss_deframer.h"
#include "readers/read_summary.h"

namespace okris {

inline constexpr std::size_t kLiveMaxFrameLength = std::size_t{1} << 20;

using LiveClock = std::function<std::chrono::system_clock::time_point()>;

// Seconds since 1970 (UTC) by `clock`, or by the system clock when it is empty.
std::uint64_t LiveUnixSeconds(const LiveClock& clock);

struct LiveCounts {
    std::int64_t frames = 0;            // frames received (time frames of the sources included)
    std::int64_t timestamp_frames = 0;  // the sources' own time frames among them
    std::int64_t beacons = 0;           // beacon frames, left out ones included
    std::int64_t foreign_records = 0;   // records whose callsign is not OKRIS-A/B
    std::int64_t foreign_left_out = 0;  // such beacons left out (OKRIS only)
    std::int64_t oversize_dropped = 0;  // frames over the cap
    std::int64_t partial_dropped = 0;   // frames cut off by a disconnect
};

class LiveReception {
  public:
    // Called after each new record with its number.
    using BeaconHandler = std::function<void(std::int64_t record_number)>;

    // `capture` may be null (nothing recorded); `clock` gives the arrival time (empty: the system
    // clock).
    LiveReception(Session& session, LiveCaptureWriter* capture, LiveClock clock);

    // A new source; its id is passed to Push and EndOfStream.
    int AddSource();
    // The next bytes a source sent, in any pieces.
    void Push(int source, std::span<const std::uint8_t> bytes);
    // The source's stream ended (disconnect); a frame in progress is dropped.
    void EndOfStream(int source);

    void SetBeaconHandler(BeaconHandler handler) { on_beacon_ = std::move(handler); }
    // Frames after the `limit`-th beacon are neither recorded nor decoded (okris-cli
    // --stop-after), even when they came in the same read.
    void SetBeaconLimit(std::int64_t limit) { beacon_limit_ = limit; }

    // Totals over all sources; oversize_dropped includes a frame being skipped right now.
    LiveCounts Counts() const;

  private:
    struct Source {
        KissDeframer deframer{kLiveMaxFrameLength};
        std::int64_t partial_dropped = 0;
    };
    void HandleFrame(int source, std::span<const std::uint8_t> frame);

    Session& session_;
    LiveCaptureWriter* capture_;
    LiveClock clock_;
    BeaconHandler on_beacon_;
    std::vector<Source> sources_;
    ReadSummary summary_;
    // The last frame written was a time frame from this source (-1: none).
    int time_frame_from_ = -1;
    std::int64_t beacon_limit_ = -1;
    std::vector<std::uint8_t> time_frame_;
};

}  // namespace okris
