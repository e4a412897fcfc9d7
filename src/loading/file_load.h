// Files read on a thread of their own, one after the other, each into a session of its own that
// is handed over whole once the file is read. The caller merges them (LoadedFileMerge) in the
// order they come; a cancelled load hands over nothing of the file it was reading.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "loading/loaded_file.h"
#include "model/session.h"
#include "readers/load_observer.h"

namespace okris {

enum class FileFormat { KissCapture, SatnogsExport };

struct FileToLoad {
    std::string path;
    FileFormat format = FileFormat::KissCapture;
};

class FileLoad {
  public:
    // All run on the load's thread, in this order: reading and file_read for each file, then
    // finished once, also after a cancel.
    struct Callbacks {
        std::function<void(const LoadStep&)> reading;
        std::function<void(LoadedFile)> file_read;
        std::function<void(bool cancelled)> finished;
    };

    // Starts reading at once, from `start`'s workspace and texts (ReadingSessionFor).
    FileLoad(const Session& start, std::vector<FileToLoad> files, Callbacks callbacks);
    // Cancels what is left and waits for the thread.
    ~FileLoad();
    FileLoad(const FileLoad&) = delete;
    FileLoad& operator=(const FileLoad&) = delete;

    // The file being read is dropped at its next progress step, and no later file is begun.
    void Cancel() { cancelled_ = true; }

  private:
    void Run(std::unique_ptr<Session> reading);
    // Nothing when cancelled.
    std::optional<ReadSummary> ReadOne(std::size_t k, Session& reading);

    std::vector<FileToLoad> files_;
    Callbacks callbacks_;
    std::atomic<bool> cancelled_{false};
    std::thread thread_;  // last: started once the rest is in place
};

}  // namespace okris
