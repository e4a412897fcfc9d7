// Files read on a worker's thread (a thread of their own when none is given), one after the
// other, each into a session of its own that is handed over whole once the file is read. The caller
// merges them (LoadedFileMerge) in the order they come; a cancelled load hands over nothing of the
// file it was reading.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "loading/load_worker.h"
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

    // Starts reading at once (after the worker's earlier loads), from `start`'s workspace and
    // texts (ReadingSessionFor). `worker` null: on a thread of the load's own; else it must
    // outlive the load.
    FileLoad(const Session& start, std::vector<FileToLoad> files, Callbacks callbacks,
             LoadWorker* worker = nullptr);
    // Cancels what is left and waits for the end of the reading.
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
    std::mutex mutex_;
    std::condition_variable ended_;
    bool ended_flag_ = false;  // the reading job is over: this load is no longer touched
    std::unique_ptr<LoadWorker> own_worker_;  // last: its thread starts once the rest is in place
};

}  // namespace okris
