/*
 * Builds a session that starts with a target's workspace, texts and options but no records, and
 * merges a read file back into a target in slices. The constructor adopts the file's whole frame
 * archive at once and keeps the returned shift. Every later record's cells and every log entry's
 * offsets are moved by that shift. Step advances one index through records and log frames
 * together, and only when it completes does it copy the workspace and texts across.
 */
#include "loading/loaded_file.h"

#include <algorithm>
#include <utility>

namespace okris {

std::unique_ptr<Session> ReadingSessionFor(const Session& target) {
    auto reading = std::make_unique<Session>();
    reading->workspace = target.workspace;
    reading->display.satellite_identification = target.display.satellite_identification;
    reading->display.record_counter = target.display.record_counter;
    reading->display.status_line = target.display.status_line;
    reading->decimal_separator = target.decimal_separator;
    reading->okris_only = target.okris_only;
    return reading;
}

LoadedFileMerge::LoadedFileMerge(Session& into, LoadedFile file)
    : into_(into), file_(std::move(file)) {
    shift_ = into_.store.Archive().Adopt(std::move(file_.session->store.Archive()));
}

std::int64_t LoadedFileMerge::RecordsLeft() const {
    const std::int64_t records = file_.session->store.RecordCount();
    // next_ runs up to the larger of the record and frame counts, so min keeps the result at zero
    // instead of negative.
    return records - std::min(next_, records);
}

bool LoadedFileMerge::Step(std::int64_t records) {
    const Session& from = *file_.session;
    const auto frames = static_cast<std::int64_t>(from.display.log.FrameCount());
    const std::int64_t total = std::max(from.store.RecordCount(), frames);
    const std::int64_t end = std::min(total, next_ + records);
    for (; next_ < end; ++next_) {
        if (next_ < from.store.RecordCount())
            into_.store.Append(from.store.CaptureTime(next_ + 1),
                               from.store.CellsAt(next_ + 1) + shift_);
        if (next_ < frames) {
            DecodedFrameLog::Entry entry = from.display.log.At(static_cast<std::size_t>(next_));
            entry.hex_at += shift_;
            entry.cells_at += shift_;
            into_.display.log.Append(into_.store.SharedArchive(), entry);
        }
    }
    // A partial step leaves the target's workspace and texts untouched, so they change only once,
    // at the end.
    if (next_ < total) return false;
    into_.workspace = from.workspace;
    into_.display.satellite_identification = from.display.satellite_identification;
    into_.display.record_counter = from.display.record_counter;
    into_.display.status_line = from.display.status_line;
    return true;
}

}  // namespace okris
