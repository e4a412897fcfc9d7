// What both readers do around a file: hourglass, read it (whole or in blocks), name it in the
// status line when it cannot be read, and end on channel 5 and the record under the scroll bar.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "model/session.h"
#include "model/ui_host.h"
#include "readers/read_summary.h"

namespace okris {

using InputBytesHandler = std::function<void(std::span<const std::uint8_t>, ReadSummary&)>;

// `handle` receives the file's bytes in file order, at most `block_bytes` at a time (0: the whole
// file in one piece).
ReadSummary ReadInputFile(Session& session, const std::string& path, UiHost& host,
                          const InputBytesHandler& handle, std::size_t block_bytes = 0);

}  // namespace okris
