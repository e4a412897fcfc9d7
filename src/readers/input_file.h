// What both readers do around a file: read it (whole or in blocks), and name it in the status
// line and the summary when it cannot be read. What the window shows afterwards is its business.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "model/session.h"
#include "readers/read_summary.h"

namespace okris {

using InputBytesHandler = std::function<void(std::span<const std::uint8_t>, ReadSummary&)>;

// `handle` receives the file's bytes in file order, at most `block_bytes` at a time (0: the whole
// file in one piece).
ReadSummary ReadInputFile(Session& session, const std::string& path,
                          const InputBytesHandler& handle, std::size_t block_bytes = 0);

}  // namespace okris
