// What both readers do around a file: read it whole, and name it in the status line and the
// summary when it cannot be read. What the window shows afterwards is the window's business.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "model/session.h"
#include "readers/read_summary.h"

namespace okris {

using InputBytesHandler = std::function<void(std::span<const std::uint8_t>, ReadSummary&)>;

ReadSummary ReadInputFile(Session& session, const std::string& path,
                          const InputBytesHandler& handle);

}  // namespace okris
