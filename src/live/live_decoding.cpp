/*
 * Frames are decoded at once, or queued while held and decoded in order by Release. Receivers are
 * addressed by their index. After a hold, each receiver that had decoded a time frame decodes it
 * again before its next data frame.
 */
#include "live/live_decoding.h"

#include "readers/kiss_reader.h"

namespace okris {

LiveDecoding::LiveDecoding(Session& session) : session_(session) {}

int LiveDecoding::AddReceiver(Decoder decode) {
    // The index is the id. RemoveReceiver blanks an entry instead of erasing it, so later ids stay
    // valid and are never reused.
    receivers_.push_back({std::move(decode), {}, false});
    return static_cast<int>(receivers_.size()) - 1;
}

void LiveDecoding::RemoveReceiver(int receiver) {
    receivers_.at(static_cast<std::size_t>(receiver)) = {};
}

void LiveDecoding::Take(int receiver, std::span<const std::uint8_t> frame, bool added_time_frame) {
    if (held_) {
        // The bytes are copied, so a queued frame does not depend on the caller's buffer after
        // Take returns.
        queue_.push_back({receiver, {frame.begin(), frame.end()}, added_time_frame});
        return;
    }
    Decode(receiver, frame, added_time_frame);
}

void LiveDecoding::Hold() {
    held_ = true;
}

void LiveDecoding::Release() {
    if (!held_) return;
    held_ = false;
    for (Receiver& r : receivers_) r.restore_time = !r.last_time_frame.empty();
    // held_ is checked before each frame: if a decoder calls Hold, the replay stops and the
    // remaining frames stay queued in their order.
    while (!queue_.empty() && !held_) {
        Queued next = std::move(queue_.front());
        queue_.pop_front();
        Decode(next.receiver, next.frame, next.added_time_frame);
    }
}

void LiveDecoding::Decode(int receiver, std::span<const std::uint8_t> frame,
                          bool added_time_frame) {
    Receiver& r = receivers_.at(static_cast<std::size_t>(receiver));
    // A removed receiver's decoder is empty, so its frames are skipped.
    if (!r.decode || frame.empty()) return;
    if (frame[0] == kTimestampFrameType) {
        r.last_time_frame.assign(frame.begin(), frame.end());
        r.restore_time = false;
    } else if (r.restore_time) {
        r.restore_time = false;
        // The summary is thrown away, so the restored time is not counted as a received frame.
        ReadSummary own;  // not a received frame
        HandleKissFrame(session_, r.last_time_frame, own);
    }
    r.decode(frame, added_time_frame);
}

}  // namespace okris
