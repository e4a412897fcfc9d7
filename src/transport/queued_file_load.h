// A FileLoad whose callbacks run on the thread of a Qt object (the window's), in the order the
// load made them. Gone with this object: the load is cancelled and waited for, and whatever it
// had posted but not delivered yet is dropped.
#pragma once

#include <QObject>

#include <memory>
#include <vector>

#include "loading/file_load.h"

namespace okris {

class QueuedFileLoad {
  public:
    // `worker`: as FileLoad takes it.
    QueuedFileLoad(const Session& start, std::vector<FileToLoad> files,
                   FileLoad::Callbacks on_this_thread, LoadWorker* worker = nullptr);
    ~QueuedFileLoad();
    QueuedFileLoad(const QueuedFileLoad&) = delete;
    QueuedFileLoad& operator=(const QueuedFileLoad&) = delete;

    void Cancel() { load_->Cancel(); }

  private:
    std::unique_ptr<QObject> receiver_;  // lives on the constructing thread
    FileLoad::Callbacks callbacks_;
    std::unique_ptr<FileLoad> load_;  // last: its thread posts to the two above
};

}  // namespace okris
