// SatNOGS frame exports (*.csv): one received frame per line,
// "YYYY-MM-DD hh:mm:ss|HEXFRAME", newer exports with more "|" fields after the frame.
//
// Reading rules: a UTF-8 byte-order mark at the start is dropped; lines end at CR LF or a lone LF,
// and a non-empty last line without a line end is read; no header line is skipped. Characters 1
// to 19 are the reception time, character 20 is not examined, and the frame's hex digits run from
// character 21 to the next "|" or the line end. The frame starts with the AX.25 frame (no KISS
// type byte), so it lands in FrameBuffer cells 1 on. Lines are handled from the last to the first.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/frame_workspace.h"
#include "model/session.h"
#include "readers/load_observer.h"
#include "readers/read_summary.h"

namespace okris {

// An AX.25 frame of this many bytes covers every cell a beacon uses (cells 1 to 263 and beyond).
inline constexpr std::int64_t kMinSatnogsBeaconLength = 269;

struct SatnogsLine {
    std::string_view time;  // up to 19 characters
    std::string_view hex;   // the frame's digits, possibly empty
};

std::vector<std::string_view> SplitSatnogsLines(std::string_view text);
SatnogsLine ParseSatnogsLine(std::string_view line);

// Bytes in a frame of `digits` hex digits: half of them, a half going to the even neighbour, so
// 75 digits give 38 bytes (the last from one digit) and 77 give 38 too.
std::int64_t SatnogsFrameLength(std::size_t digits);

// The frame into cells 1 on (cell 0 untouched), with its length and "00 00 "-prefixed hex text.
void LoadSatnogsFrame(FrameWorkspace& workspace, std::string_view hex);

// One line: reception time, frame, and the beacon decoder for frames long enough.
void HandleSatnogsLine(Session& session, std::string_view line, ReadSummary& summary);

// Lines handled between two progress calls.
inline constexpr std::uint64_t kSatnogsProgressLines = 64;

// All lines of an export held in memory, last to first, with the line position in the record
// counter. `progress` hears of every kSatnogsProgressLines lines, counted in lines, and of the end.
void ReadSatnogsText(Session& session, std::string_view text, ReadSummary& summary,
                     const ReadProgress& progress = {});

// Reads the export whole and handles its lines; a file that cannot be read is named in the
// status line and in the summary.
ReadSummary ReadSatnogsCsv(Session& session, const std::string& path,
                           const ReadProgress& progress = {});

}  // namespace okris
