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
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "model/session.h"
#include "readers/kiss_deframer.h"
#include "readers/load_observer.h"
#include "readers/read_summary.h"

namespace okris {

inline constexpr std::uint8_t kTimestampFrameType = 9;
inline constexpr std::size_t kCaptureTimeLength = 19;
// Capture files are read in blocks of this many bytes, never whole.
inline constexpr std::size_t kKissReadBlockBytes = std::size_t{1} << 20;

// Convenience for tests and tools: every frame as its own vector.
std::vector<std::vector<std::uint8_t>> SplitKissFrames(std::span<const std::uint8_t> bytes);

// Seconds since 1970 (UTC) as "YYYY-MM-DD hh:mm:ss", the form of a reception time: the
// ReceptionTimeText of a clock counted unsigned.
std::string UtcTimeText(std::uint64_t seconds);

// The reception time written as "YYYY-MM-DD hh:mm:ss" when `payload` (the bytes after the type
// byte) is the binary form: exactly 8 bytes, one of them below 0x20, giving a year up to 9999.
std::optional<std::string> BinaryCaptureTime(std::span<const std::uint8_t> payload);

// Sets CaptureTimeText from the timestamp frame in the workspace.
void TakeCaptureTime(Session& session);

// Handles one unstuffed frame as a capture file's frame: workspace, then time or beacon.
void HandleKissFrame(Session& session, std::span<const std::uint8_t> frame, ReadSummary& summary);

// Bytes handed to the deframer between two progress calls when a capture is read from memory.
inline constexpr std::size_t kKissProgressBytes = std::size_t{64} << 10;

// All frames of a capture held in memory (no file). `progress` hears of every
// kKissProgressBytes, counted in bytes, and of the end.
void ReadKissBytes(Session& session, std::span<const std::uint8_t> bytes, ReadSummary& summary,
                   const ReadProgress& progress = {});

// Reads the capture file in blocks through one deframer and handles its frames; `progress` hears
// of every block and of the end. A file that cannot be read is named in the status line and in
// the summary.
ReadSummary ReadKissFile(Session& session, const std::string& path,
                         const ReadProgress& progress = {});

}  // namespace okris
