#include "loading/file_load.h"

#include <memory>
#include <utility>

#include "readers/kiss_reader.h"
#include "readers/satnogs_csv.h"

namespace okris {
namespace {

// The readers stop nowhere of their own; their progress call is where a cancel gets in.
struct LoadCancelled {};

}  // namespace

FileLoad::FileLoad(const Session& start, std::vector<FileToLoad> files, Callbacks callbacks,
                   LoadWorker* worker)
    : files_(std::move(files)), callbacks_(std::move(callbacks)) {
    if (!worker) worker = (own_worker_ = std::make_unique<LoadWorker>()).get();
    // A std::function must be copyable: the reading session goes in a shared pointer.
    worker->Post(
        [this, reading = std::make_shared<std::unique_ptr<Session>>(ReadingSessionFor(start))] {
            Run(std::move(*reading));
            // Under the lock: the destructor cannot go on until this job lets go of it.
            const std::scoped_lock lock(mutex_);
            ended_flag_ = true;
            ended_.notify_all();
        });
}

FileLoad::~FileLoad() {
    Cancel();
    std::unique_lock lock(mutex_);
    ended_.wait(lock, [this] { return ended_flag_; });
}

void FileLoad::Run(std::unique_ptr<Session> reading) {
    bool cancelled = false;
    for (std::size_t k = 0; k < files_.size(); ++k) {
        std::optional<ReadSummary> summary = ReadOne(k, *reading);
        if (!summary) {
            cancelled = true;
            break;
        }
        // The next file carries on from the workspace and texts this one left.
        LoadedFile file{std::move(*summary), ReadingSessionFor(*reading)};
        std::swap(file.session, reading);
        if (callbacks_.file_read) callbacks_.file_read(std::move(file));
    }
    if (callbacks_.finished) callbacks_.finished(cancelled);
}

std::optional<ReadSummary> FileLoad::ReadOne(std::size_t k, Session& reading) {
    if (cancelled_) return std::nullopt;
    const std::string& path = files_[k].path;
    reading.workspace.InputPath = path;
    reading.display.status_line = path;
    LoadStep step{k, files_.size(), path, 0, 0};
    if (callbacks_.reading) callbacks_.reading(step);
    const ReadProgress progress = [this, &step](std::uint64_t done, std::uint64_t total) {
        if (cancelled_) throw LoadCancelled{};
        step.done = done;
        step.total = total;
        if (callbacks_.reading) callbacks_.reading(step);
    };
    try {
        return files_[k].format == FileFormat::KissCapture
                   ? ReadKissFile(reading, path, progress)
                   : ReadSatnogsCsv(reading, path, progress);
    } catch (const LoadCancelled&) {
        return std::nullopt;
    }
}

}  // namespace okris
