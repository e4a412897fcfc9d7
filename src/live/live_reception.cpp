#include "live/live_reception.h"

#include "readers/kiss_reader.h"

namespace okris {

std::uint64_t LiveUnixSeconds(const LiveClock& clock) {
    const auto now = clock ? clock() : std::chrono::system_clock::now();
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count());
}

LiveReception::LiveReception(Session& session, LiveCaptureWriter* capture, LiveClock clock)
    : session_(session), capture_(capture), clock_(std::move(clock)) {}

int LiveReception::AddSource() {
    sources_.emplace_back();
    return static_cast<int>(sources_.size()) - 1;
}

void LiveReception::Push(int source, std::span<const std::uint8_t> bytes) {
    sources_.at(static_cast<std::size_t>(source))
        .deframer.Push(bytes,
                       [&](std::span<const std::uint8_t> frame) { HandleFrame(source, frame); });
    if (capture_) capture_->Flush();
}

void LiveReception::EndOfStream(int source) {
    Source& s = sources_.at(static_cast<std::size_t>(source));
    if (!s.deframer.Dropping() && s.deframer.PendingLength() != 0) ++s.partial_dropped;
    s.deframer.Reset();
}

void LiveReception::HandleFrame(int source, std::span<const std::uint8_t> frame) {
    if (beacon_limit_ >= 0 && summary_.beacons >= beacon_limit_) return;
    const bool is_time_frame = frame[0] == kTimestampFrameType;
    if (!is_time_frame && time_frame_from_ != source) {
        const std::string text = UtcTimeText(LiveUnixSeconds(clock_));
        time_frame_.assign(1, kTimestampFrameType);
        time_frame_.insert(time_frame_.end(), text.begin(), text.end());
        if (capture_) capture_->Append(time_frame_);
        // Decoded as well, so that the record carries what its capture says; not counted as a
        // received frame.
        ReadSummary own;
        HandleKissFrame(session_, time_frame_, own);
    }
    if (capture_) capture_->Append(frame);
    time_frame_from_ = is_time_frame ? source : -1;
    // A beacon left out by the OKRIS-only filter adds no record, so there is nothing to announce.
    const std::int64_t records_before = session_.store.RecordCount();
    HandleKissFrame(session_, frame, summary_);
    if (session_.store.RecordCount() != records_before && on_beacon_)
        on_beacon_(session_.store.RecordCount());
}

LiveCounts LiveReception::Counts() const {
    LiveCounts counts;
    counts.frames = summary_.frames;
    counts.timestamp_frames = summary_.timestamp_frames;
    counts.beacons = summary_.beacons;
    counts.foreign_records = summary_.foreign_records;
    counts.foreign_left_out = summary_.foreign_left_out;
    for (const Source& s : sources_) {
        counts.partial_dropped += s.partial_dropped;
        counts.oversize_dropped += s.deframer.DroppedFrameCount() + (s.deframer.Dropping() ? 1 : 0);
    }
    return counts;
}

}  // namespace okris
