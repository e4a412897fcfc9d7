#include "readers/input_file.h"

#include <utility>

#include "model/file_bytes.h"
#include "model/record_browser.h"

namespace okris {

ReadSummary ReadInputFile(Session& session, const std::string& path, UiHost& host,
                          const InputBytesHandler& handle) {
    ReadSummary summary;
    summary.path = path;
    host.SetBusy(true);
    {
        // Scoped so the file's bytes are gone before the window redraws.
        FileBytes file = ReadWholeFile(path);
        summary.readable = file.ok;
        if (file.ok) {
            handle(file.bytes, summary);
        } else {
            summary.error = std::move(file.error);
            session.display.Text4 = UnreadableFileText(summary);
        }
    }
    host.SetBusy(false);
    FinishFileLoad(session, host);
    return summary;
}

}  // namespace okris
