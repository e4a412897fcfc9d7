// Where the frames of every live source are decoded into the session: at once, or, while a file
// merge runs on the same session, queued and decoded in arrival order once it ends, so that no
// live record lands between a file's records. Frames are recorded by their source at arrival
// either way; only their decoding waits.
//
// Reading a file sets the session's reception time to the file's. So after a hold, each source's
// last reception time decoded is decoded again before its next data frame (not at the release:
// until then the session shows the file), and its live records keep the live stream's time.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <span>
#include <vector>

#include "model/session.h"

namespace okris {

class LiveDecoding {
  public:
    // Decodes one of a source's frames into the session. `added_time_frame`: a reception time
    // the reception wrote before a data frame itself, not a frame the source sent.
    using Decoder = std::function<void(std::span<const std::uint8_t> frame, bool added_time_frame)>;

    explicit LiveDecoding(Session& session);
    LiveDecoding(const LiveDecoding&) = delete;
    LiveDecoding& operator=(const LiveDecoding&) = delete;

    // A live source's reception; the id goes to Take and RemoveReceiver.
    int AddReceiver(Decoder decode);
    // Its frames still queued are left undecoded: their decoder is gone with it.
    void RemoveReceiver(int receiver);

    // Decodes `frame` now, or at the release while held.
    void Take(int receiver, std::span<const std::uint8_t> frame, bool added_time_frame);

    void Hold();
    // Decodes what was queued; a decoder that holds again (a handler that starts a load) leaves
    // the rest queued for the next release.
    void Release();
    bool Held() const { return held_; }
    // Taken but not decoded yet (added time frames included).
    std::int64_t QueuedFrames() const { return static_cast<std::int64_t>(queue_.size()); }

  private:
    struct Receiver {
        Decoder decode;  // empty once removed
        // The last time frame decoded: the stream's reception time, set again after a hold.
        std::vector<std::uint8_t> last_time_frame;
        bool restore_time = false;  // decode last_time_frame again before the next data frame
    };
    struct Queued {
        int receiver = 0;
        std::vector<std::uint8_t> frame;
        bool added_time_frame = false;
    };
    void Decode(int receiver, std::span<const std::uint8_t> frame, bool added_time_frame);

    Session& session_;
    std::deque<Receiver> receivers_;  // stays in place while a decoder adds another
    bool held_ = false;
    std::deque<Queued> queue_;
};

}  // namespace okris
