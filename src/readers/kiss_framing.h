// KISS framing, the inverse of KissDeframer: how the live capture writes each frame, and how the
// sample generator, tests and benchmarks build captures.
//
// Wire format: FEND (C0), the frame with every data byte C0 written as FESC TFEND (DB DC) and
// every data byte DB as FESC TFESC (DB DD), FEND. The frame starts with its type byte (9: a
// reception-time frame; anything else: a data frame). A FEND on both sides lets a reader that
// joined mid-stream, or a capture cut off after a partial frame, find the next frame's start.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace okris {

// Appends `frame` (unstuffed, type byte first) to `out`, stuffed and between two FENDs.
void AppendKissFrame(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> frame);

}  // namespace okris
