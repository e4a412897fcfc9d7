/*
 * Each Push skips the bytes before a source's first FEND and deframes the rest. HandleFrame then
 * checks the beacon limit, writes a reception-time frame unless the same source's previous frame
 * was one, appends the frame to the capture and hands it to Take. Take goes through the shared
 * LiveDecoding when there is one, and otherwise calls Decode directly. Decode applies added time
 * frames with a summary it throws away; other frames are counted in summary_, and on_beacon_ fires
 * when the record count grew.
 */
#include "live/live_reception.h"

#include <algorithm>

#include "model/beacon_decoder.h"
#include "readers/kiss_reader.h"

namespace okris {

std::uint64_t LiveUnixSeconds(const LiveClock& clock) {
    const auto now = clock ? clock() : std::chrono::system_clock::now();
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count());
}

LiveReception::LiveReception(Session& session, LiveCaptureWriter* capture, LiveClock clock,
                             LiveDecoding* decoding)
    : session_(session), capture_(capture), clock_(std::move(clock)), decoding_(decoding) {
    // The destructor removes this receiver, so frames still queued are not decoded through a
    // destroyed reception.
    if (decoding_)
        receiver_ = decoding_->AddReceiver(
            [this](std::span<const std::uint8_t> frame, bool own) { Decode(frame, own); });
}

LiveReception::~LiveReception() {
    if (decoding_) decoding_->RemoveReceiver(receiver_);
}

int LiveReception::AddSource() {
    sources_.emplace_back();
    return static_cast<int>(sources_.size()) - 1;
}

void LiveReception::Push(int source, std::span<const std::uint8_t> bytes) {
    Source& s = sources_.at(static_cast<std::size_t>(source));
    if (!s.synchronised) {
        // Joined mid-stream: up to the first FEND is the tail of a frame whose start never came.
        const auto fend = std::find(bytes.begin(), bytes.end(), kFend);
        const auto skipped = static_cast<std::size_t>(fend - bytes.begin());
        s.leading_bytes += static_cast<std::int64_t>(skipped);
        bytes = bytes.subspan(skipped);
        // Only a chunk that still has bytes, starting at its FEND, synchronises the source.
        s.synchronised = !bytes.empty();
    }
    s.deframer.Push(bytes,
                    [&](std::span<const std::uint8_t> frame) { HandleFrame(source, frame); });
    // Writes happen per frame; the sync to disk is throttled by the writer.
    if (capture_) capture_->SyncIfDue();
}

void LiveReception::EndOfStream(int source) {
    Source& s = sources_.at(static_cast<std::size_t>(source));
    // Only a frame with bytes pending counts as partial. One being skipped for its size is already
    // counted as oversize.
    if (!s.deframer.Dropping() && s.deframer.PendingLength() != 0) ++s.partial_dropped;
    s.deframer.Reset();
    s.synchronised = false;
    // The reconnected source's next frame gets a time frame of its own arrival.
    if (time_frame_from_ == source) time_frame_from_ = -1;
}

void LiveReception::HandleFrame(int source, std::span<const std::uint8_t> frame) {
    // With a limit set (-1 means none), nothing more is taken once it is reached, not even time
    // frames.
    if (beacon_limit_ >= 0 && beacons_taken_ >= beacon_limit_) return;
    const bool is_time_frame = frame[0] == kTimestampFrameType;
    // time_frame_from_ is reset after every data frame, so a data frame gets an added time frame
    // unless the same source's time frame came right before it.
    if (!is_time_frame && time_frame_from_ != source) {
        const std::string text = UtcTimeText(LiveUnixSeconds(clock_));
        time_frame_.assign(1, kTimestampFrameType);
        time_frame_.insert(time_frame_.end(), text.begin(), text.end());
        // Written to the capture ahead of the data frame, so reading the capture back dates the
        // frame the same way.
        if (capture_) capture_->Append(time_frame_);
        Take(time_frame_, true);
    }
    if (capture_) capture_->Append(frame);
    time_frame_from_ = is_time_frame ? source : -1;
    // Only frames of at least kMinBeaconFrameLength count toward the limit. The oversize total is
    // noted here for oversize_since_beacon.
    if (!is_time_frame && static_cast<std::int64_t>(frame.size()) >= kMinBeaconFrameLength) {
        ++beacons_taken_;
        oversize_at_beacon_ = OversizeDropped();
    }
    Take(frame, false);
}

void LiveReception::Take(std::span<const std::uint8_t> frame, bool own_time_frame) {
    if (decoding_)
        decoding_->Take(receiver_, frame, own_time_frame);
    else
        Decode(frame, own_time_frame);
}

void LiveReception::Decode(std::span<const std::uint8_t> frame, bool own_time_frame) {
    if (own_time_frame) {
        // Decoded as well, so that the record carries what its capture says; not counted as a
        // received frame.
        ReadSummary own;
        HandleKissFrame(session_, frame, own);
        return;
    }
    // A beacon left out by the OKRIS-only filter adds no record, so there is nothing to announce.
    const std::int64_t records_before = session_.store.RecordCount();
    HandleKissFrame(session_, frame, summary_);
    // Compares record counts, since the summary alone does not say whether a record was added.
    if (session_.store.RecordCount() != records_before && on_beacon_)
        on_beacon_(session_.store.RecordCount());
}

std::int64_t LiveReception::OversizeDropped() const {
    std::int64_t dropped = 0;
    for (const Source& s : sources_)
        dropped += s.deframer.DroppedFrameCount() + (s.deframer.Dropping() ? 1 : 0);
    return dropped;
}

LiveCounts LiveReception::Counts() const {
    LiveCounts counts;
    counts.received = summary_;
    for (const Source& s : sources_) {
        counts.partial_dropped += s.partial_dropped;
        counts.leading_bytes_discarded += s.leading_bytes;
    }
    counts.oversize_dropped = OversizeDropped();
    // For example, 5 dropped in all and 3 when the last beacon came gives 2.
    counts.oversize_since_beacon = counts.oversize_dropped - oversize_at_beacon_;
    return counts;
}

}  // namespace okris
