#include "readers/input_file.h"

#include <utility>

#include "readers/file_bytes.h"

namespace okris {

ReadSummary ReadInputFile(Session& session, const std::string& path,
                          const InputBytesHandler& handle) {
    ReadSummary summary;
    summary.path = path;
    // The file's bytes are gone once the file is handled, before anything is drawn.
    FileBytes file = ReadWholeFile(path);
    summary.readable = file.ok;
    if (file.ok) {
        handle(file.bytes, summary);
    } else {
        summary.error = std::move(file.error);
        session.display.Text4 = UnreadableFileText(summary);
    }
    return summary;
}

}  // namespace okris
