// KISS capture files (*.kss).
//
// Wire format: a byte stream with no header or trailer. FEND (C0) separates frames. Inside a
// frame FESC (DB) starts an escape: DB DC stands for a data byte C0, DB DD for a data byte DB;
// every other byte stands for itself. The first byte of a frame is its type byte: 9 marks a
// reception-time frame, anything else a data frame carrying an AX.25 frame from its second byte.
//
// Reading rules, chosen to match the captures our users hold:
// - Every non-empty piece that a FEND closes is a frame, including the bytes before the first
//   FEND; the bytes after the last FEND never form a frame; FEND FEND delimits nothing.
// - Unstuffing is one left-to-right pass: DB DC -> C0, DB DD -> DB, DB followed by any other byte
//   is copied and scanning resumes at that byte (which may start an escape), a DB that ends the
//   piece is copied.
// - A type-9 frame gives the reception time of the frames after it: its first 19 characters, or,
//   when its payload is exactly 8 bytes with one below 0x20, a big-endian count of milliseconds
//   since 1970 (UTC), as another widely used decoder writes it.
// - A data frame of kMinBeaconFrameLength bytes or more, type byte included, is decoded
//   (TakeBeaconFrame: whatever its callsign, unless the OKRIS-only filter is on).
#pragma once

#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "model/session.h"
#include "readers/load_observer.h"
#include "readers/read_summary.h"

namespace okris {

inline constexpr std::uint8_t kFend = 0xC0;
inline constexpr std::uint8_t kFesc = 0xDB;
inline constexpr std::uint8_t kTfend = 0xDC;
inline constexpr std::uint8_t kTfesc = 0xDD;
inline constexpr std::uint8_t kTimestampFrameType = 9;
inline constexpr std::size_t kCaptureTimeLength = 19;

namespace kiss_detail {
// True when one of the eight bytes of `w` is FEND or FESC (the usual "has zero byte" test).
constexpr bool HasFendOrFesc(std::uint64_t w) {
    constexpr std::uint64_t kOnes = 0x0101010101010101u, kHighs = 0x8080808080808080u;
    const std::uint64_t fend = w ^ (kOnes * kFend), fesc = w ^ (kOnes * kFesc);
    return (((fend - kOnes) & ~fend) | ((fesc - kOnes) & ~fesc)) & kHighs;
}
}  // namespace kiss_detail

// Splits and unstuffs `bytes` in one pass, calling on_frame(std::span<const std::uint8_t>) for
// every frame in file order; the span is valid only during the call. `scratch` holds the frame
// being unstuffed and keeps its capacity for the next call. Returns the number of frames.
template <typename OnFrame>
std::int64_t ForEachKissFrame(std::span<const std::uint8_t> bytes,
                              std::vector<std::uint8_t>& scratch, OnFrame&& on_frame) {
    if (scratch.size() < 1024) scratch.resize(1024);
    std::uint8_t* out = scratch.data();
    std::uint8_t* out_end = out + scratch.size();
    std::int64_t frames = 0;
    bool after_fesc = false;
    const std::uint8_t* p = bytes.data();
    const std::uint8_t* const end = p + bytes.size();
    while (p != end) {
        // Room for eight plain bytes, or for the two a kept FESC and the byte after it give.
        if (out_end - out < 8) {
            const auto used = out - scratch.data();
            scratch.resize(scratch.size() * 2);
            out = scratch.data() + used;
            out_end = scratch.data() + scratch.size();
        }
        // Eight plain bytes at a time: most of a capture is neither FEND nor FESC.
        if (!after_fesc && end - p >= 8) {
            std::uint64_t word;
            std::memcpy(&word, p, 8);
            if (!kiss_detail::HasFendOrFesc(word)) {
                std::memcpy(out, p, 8);
                out += 8;
                p += 8;
                continue;
            }
        }
        const std::uint8_t b = *p++;
        if (after_fesc) {
            after_fesc = false;
            if (b == kTfend) {
                *out++ = kFend;
                continue;
            }
            if (b == kTfesc) {
                *out++ = kFesc;
                continue;
            }
            *out++ = kFesc;  // not an escape: the FESC stands for itself, `b` is read afresh
        }
        if (b == kFend) {
            if (out != scratch.data()) {
                ++frames;
                on_frame(std::span<const std::uint8_t>(
                    scratch.data(), static_cast<std::size_t>(out - scratch.data())));
                out = scratch.data();
            }
        } else if (b == kFesc) {
            after_fesc = true;
        } else {
            *out++ = b;
        }
    }
    return frames;
}

// Convenience for tests and tools: every frame as its own vector.
std::vector<std::vector<std::uint8_t>> SplitKissFrames(std::span<const std::uint8_t> bytes);

// The reception time written as "YYYY-MM-DD hh:mm:ss" when `payload` (the bytes after the type
// byte) is the binary form: exactly 8 bytes, one of them below 0x20, giving a year up to 9999.
std::optional<std::string> BinaryCaptureTime(std::span<const std::uint8_t> payload);

// Sets CaptureTimeText from the timestamp frame in the workspace.
void TakeCaptureTime(Session& session);

// Handles one unstuffed frame as a capture file's frame: workspace, then time or beacon.
void HandleKissFrame(Session& session, std::span<const std::uint8_t> frame, ReadSummary& summary);

// Bytes handed to the frame handler between two progress calls.
inline constexpr std::size_t kKissProgressBytes = std::size_t{64} << 10;

// All frames of a capture held in memory. `progress` hears of every kKissProgressBytes or so,
// counted in bytes, and of the end.
void ReadKissBytes(Session& session, std::span<const std::uint8_t> bytes, ReadSummary& summary,
                   std::vector<std::uint8_t>& scratch, const ReadProgress& progress = {});

// Reads the capture file whole and handles its frames. A file that cannot be read is named in
// the status line and in the summary.
ReadSummary ReadKissFile(Session& session, const std::string& path,
                         const ReadProgress& progress = {});

}  // namespace okris
