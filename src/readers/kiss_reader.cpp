/*
 * Reads KISS captures through one KissDeframer per file or memory buffer and hands each unstuffed
 * frame to HandleKissFrame. That loads the frame into the workspace and goes by its type byte. A
 * type-9 frame sets the capture time text, in binary or text form. A data frame long enough for a
 * beacon goes to TakeBeaconFrame, and any record that adds is announced through kiss_record_added.
 * Both readers report progress in bytes and finish with done equal to total.
 */
#include "readers/kiss_reader.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <system_error>

#include "model/beacon_decoder.h"
#include "model/utc_time_argument.h"
#include "readers/beacon_intake.h"
#include "readers/input_file.h"

namespace okris {
namespace {

// The last day the 19-character form "YYYY-MM-DD hh:mm:ss" can hold, in days since 1970-01-01.
constexpr std::uint64_t kLastFourDigitDay = static_cast<std::uint64_t>(
    std::chrono::sys_days{std::chrono::year{9999} / 12 / 31}.time_since_epoch().count());

}  // namespace

std::vector<std::vector<std::uint8_t>> SplitKissFrames(std::span<const std::uint8_t> bytes) {
    std::vector<std::vector<std::uint8_t>> frames;
    KissDeframer deframer;
    deframer.Push(bytes, [&](std::span<const std::uint8_t> frame) {
        frames.emplace_back(frame.begin(), frame.end());
    });
    return frames;
}

std::string UtcTimeText(std::uint64_t seconds) {
    using Seconds = std::chrono::seconds;
    return ReceptionTimeText(std::chrono::sys_seconds{Seconds{static_cast<Seconds::rep>(seconds)}});
}

std::optional<std::string> BinaryCaptureTime(std::span<const std::uint8_t> payload) {
    if (payload.size() != 8) return std::nullopt;
    // A text time is printable, so eight bytes with none below 0x20 are left to the text form.
    if (std::none_of(payload.begin(), payload.end(), [](std::uint8_t b) { return b < 0x20; }))
        return std::nullopt;
    std::uint64_t ms = 0;
    // Big-endian: 00 00 00 00 00 00 03 E8 gives 1000 ms, which is 1 second after the epoch.
    for (std::uint8_t b : payload) ms = ms << 8 | b;
    const std::uint64_t seconds = ms / 1000;
    // No room for a fifth year digit in the 19-character form.
    if (seconds / 86400 > kLastFourDigitDay) return std::nullopt;
    return UtcTimeText(seconds);
}

void TakeCaptureTime(Session& session) {
    FrameWorkspace& ws = session.workspace;
    // The payload is the bytes after the type byte, with its length clamped to 0..512, so a
    // one-byte frame gives an empty payload.
    const auto payload_length =
        static_cast<std::size_t>(std::clamp<std::int64_t>(ws.FrameLength - 1, 0, 512));
    const std::span<const std::uint8_t> payload(ws.FrameBuffer.data() + 1, payload_length);
    if (auto binary = BinaryCaptureTime(payload)) {
        ws.CaptureTimeText = std::move(*binary);
        return;
    }
    const std::size_t n = std::min(payload.size(), kCaptureTimeLength);
    ws.CaptureTimeText.assign(reinterpret_cast<const char*>(payload.data()), n);
}

void HandleKissFrame(Session& session, std::span<const std::uint8_t> frame, ReadSummary& summary) {
    FrameWorkspace& ws = session.workspace;
    ws.LoadKissFrame(frame);
    ++summary.frames;
    if (ws.FrameBuffer[0] == kTimestampFrameType) {
        ++summary.timestamp_frames;
        TakeCaptureTime(session);
    } else if (ws.FrameLength >= kMinBeaconFrameLength) {
        // The OKRIS-only filter may leave the frame out: then no record is announced.
        const std::int64_t records_before = session.store.RecordCount();
        TakeBeaconFrame(session, summary);
        // Compared with the count from before, since the filter may add no record; the callback is
        // optional.
        if (session.kiss_record_added && session.store.RecordCount() != records_before)
            session.kiss_record_added(session.store.RecordCount());
    }
}

void ReadKissBytes(Session& session, std::span<const std::uint8_t> bytes, ReadSummary& summary,
                   const ReadProgress& progress) {
    KissDeframer deframer;
    const auto handle = [&](std::span<const std::uint8_t> frame) {
        HandleKissFrame(session, frame, summary);
    };
    if (!progress) {
        deframer.Push(bytes, handle);
        return;
    }
    // The deframer joins frames across pieces, so pieces may end anywhere.
    for (std::size_t at = 0; at < bytes.size(); at += kKissProgressBytes) {
        progress(at, bytes.size());
        deframer.Push(bytes.subspan(at, std::min(kKissProgressBytes, bytes.size() - at)), handle);
    }
    // The closing call comes even for empty input, as (0, 0).
    progress(bytes.size(), bytes.size());
}

ReadSummary ReadKissFile(Session& session, const std::string& path, const ReadProgress& progress) {
    std::error_code size_error;
    const std::uintmax_t size = std::filesystem::file_size(path, size_error);
    // Uses the non-throwing file_size; when the size cannot be found, the total is 0.
    const std::uint64_t total = size_error ? 0 : size;
    std::uint64_t done = 0;
    if (progress) progress(0, total);
    // One deframer for the whole file: a frame may run across any number of blocks.
    KissDeframer deframer;
    ReadSummary summary = ReadInputFile(
        session, path,
        [&](std::span<const std::uint8_t> block, ReadSummary& file) {
            deframer.Push(block, [&](std::span<const std::uint8_t> frame) {
                HandleKissFrame(session, frame, file);
            });
            done += block.size();
            // max keeps done within total when the size was unknown or the file grew during the
            // read.
            if (progress) progress(done, std::max(done, total));
        },
        kKissReadBlockBytes);
    if (progress) progress(done, done);
    return summary;
}

}  // namespace okris
