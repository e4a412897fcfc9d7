// What happens to every frame that arrives from a live source, in this order: it is appended to
// the live capture (after a reception-time frame, unless the source sent one just before), then it
// is handled exactly as a capture file's frame. So the records of a live pass are those that
// reading its capture file afterwards gives.
//
// Every new connection starts mid-stream: the bytes before its first FEND (the tail of a frame
// the connection joined) are counted and discarded. Frames longer than kLiveMaxFrameLength are
// dropped whole and the stream resynchronises at the next FEND; the bytes of a frame still open
// when a source disconnects are dropped. All three are counted, none is written nor decoded.
//
// Decoding goes through the session's LiveDecoding when one is given, which holds it while a file
// merge runs; frames are written to the capture at arrival either way.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "live/capture_writer.h"
#include "live/live_decoding.h"
#include "live/live_status.h"
#include "model/session.h"
#include "readers/kiss_deframer.h"
#include "readers/read_summary.h"

namespace okris {

// A real TNC never sends more: Dire Wolf drops frames over 2,123 bytes. A beacon is 270 bytes, so
// a junk frame costs at most about 15 beacons of memory and disk, whatever a peer sends.
inline constexpr std::size_t kLiveMaxFrameLength = 4096;

using LiveClock = std::function<std::chrono::system_clock::time_point()>;

// Seconds since 1970 (UTC) by `clock`, or by the system clock when it is empty.
std::uint64_t LiveUnixSeconds(const LiveClock& clock);

class LiveReception {
  public:
    // Called after each new record with its number.
    using BeaconHandler = std::function<void(std::int64_t record_number)>;

    // `capture` may be null (nothing recorded); `clock` gives the arrival time (empty: the system
    // clock); `decoding` null: every frame is decoded at arrival. Both must outlive the reception.
    LiveReception(Session& session, LiveCaptureWriter* capture, LiveClock clock,
                  LiveDecoding* decoding = nullptr);
    ~LiveReception();
    LiveReception(const LiveReception&) = delete;
    LiveReception& operator=(const LiveReception&) = delete;

    // A new source, unsynchronised until its first FEND; its id is passed to Push and EndOfStream.
    int AddSource();
    // The next bytes a source sent, in any pieces.
    void Push(int source, std::span<const std::uint8_t> bytes);
    // The source's stream ended (disconnect): a frame in progress is dropped, and the next bytes
    // (a reconnect) start unsynchronised again.
    void EndOfStream(int source);

    void SetBeaconHandler(BeaconHandler handler) { on_beacon_ = std::move(handler); }
    // Frames after the `limit`-th beacon are neither recorded nor decoded (okris-cli
    // --stop-after), even when they came in the same read.
    void SetBeaconLimit(std::int64_t limit) { beacon_limit_ = limit; }
    // Beacons taken in (recorded), decoded or still waiting for their decoding.
    std::int64_t BeaconsTaken() const { return beacons_taken_; }

    // Totals over all sources; oversize_dropped includes a frame being skipped right now.
    LiveCounts Counts() const;

  private:
    struct Source {
        KissDeframer deframer{kLiveMaxFrameLength};
        bool synchronised = false;  // a FEND came since the connection started
        std::int64_t partial_dropped = 0;
        std::int64_t leading_bytes = 0;
    };
    void HandleFrame(int source, std::span<const std::uint8_t> frame);
    std::int64_t OversizeDropped() const;
    // Now or through decoding_.
    void Take(std::span<const std::uint8_t> frame, bool own_time_frame);
    void Decode(std::span<const std::uint8_t> frame, bool own_time_frame);

    Session& session_;
    LiveCaptureWriter* capture_;
    LiveClock clock_;
    BeaconHandler on_beacon_;
    std::vector<Source> sources_;
    ReadSummary summary_;
    // The last frame written was a time frame from this source (-1: none).
    int time_frame_from_ = -1;
    std::int64_t beacon_limit_ = -1;
    std::int64_t beacons_taken_ = 0;
    std::int64_t oversize_at_beacon_ = 0;  // OversizeDropped() when the last beacon came
    std::vector<std::uint8_t> time_frame_;
    LiveDecoding* decoding_;
    int receiver_ = -1;  // in decoding_
};

}  // namespace okris
