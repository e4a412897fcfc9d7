/*
 * Runs ReadFileBytes with a callback that passes each piece to the handler along with the summary
 * being built, then records whether the file was readable. On failure the error is stored in the
 * summary before UnreadableFileText builds the status line from it.
 */
#include "readers/input_file.h"

#include <utility>

#include "model/file_bytes.h"

namespace okris {

ReadSummary ReadInputFile(Session& session, const std::string& path,
                          const InputBytesHandler& handle, std::size_t block_bytes) {
    ReadSummary summary;
    summary.path = path;
    FileReadStatus file = ReadFileBytes(
        path, block_bytes, [&](std::span<const std::uint8_t> bytes) { handle(bytes, summary); });
    summary.readable = file.ok;
    if (!file.ok) {
        summary.error = std::move(file.error);
        session.display.status_line = UnreadableFileText(summary);
    }
    return summary;
}

}  // namespace okris
