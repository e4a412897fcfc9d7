// The channel table: every record of the store as one semicolon-separated line.
//
// Windows-1252 bytes, CR LF after every line. Header "time;" and the 101 captions, each followed
// by ";"; then per record its reception time and its 101 values in the general number form with
// the session's decimal separator, each followed by ";".
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "export/byte_sink.h"
#include "model/session.h"

namespace okris {

// The cell separator and line end of the table, and of every table shaped like it.
inline constexpr char kTableSeparator = ';';
inline constexpr std::string_view kTableLineEnd = "\r\n";

// The table's bytes into a sink, in pieces.
void WriteChannelTableBytes(const Session& session, ByteSink& sink);
// The table of only these records (numbers held by the store, ascending), as a store of just
// those would give it: okris-cli's --from/--to.
void WriteChannelTableBytes(const Session& session, ByteSink& sink,
                            std::span<const std::int64_t> records);

// The table into `path`, replacing it only once complete. Sets the status line to the path followed
// by " has been written", or to what went wrong (the earlier file is then unchanged).
bool WriteChannelTableTo(Session& session, const std::string& path);
bool WriteChannelTableTo(Session& session, const std::string& path,
                         std::span<const std::int64_t> records);

// "Write CSV File": the table beside the input file (stem + "_beacon.csv"); "no input file" in
// the status line when no file was read.
bool WriteChannelTable(Session& session);

}  // namespace okris
