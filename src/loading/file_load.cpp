#include "loading/file_load.h"

#include <filesystem>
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
        switch (files_[k].format) {
            case FileFormat::KissCapture:
                return ReadKissFile(reading, path, progress);
            case FileFormat::SatnogsExport:
                return ReadSatnogsCsv(reading, path, progress);
            case FileFormat::AudioRecording:
                return ReadRecording(k, reading, step, progress);
        }
    } catch (const LoadCancelled&) {
    }
    return std::nullopt;
}

std::optional<ReadSummary> FileLoad::ReadRecording(std::size_t k, Session& reading, LoadStep& step,
                                                   const ReadProgress& progress) {
    const FileToLoad& file = files_[k];
    ReadSummary unreadable;
    unreadable.path = file.path;
    if (!callbacks_.decode_recording) {
        unreadable.error = "recordings are not decoded here";
        return unreadable;
    }
    step.in_seconds = true;
    const RecordingCaptureResult decoded = callbacks_.decode_recording(
        file.path, [this, &step](std::uint64_t done, std::uint64_t total) {
            if (cancelled_) return false;
            // Asked every block, told every second of audio.
            if (done == step.done && total == step.total) return true;
            step.done = done;
            step.total = total;
            if (callbacks_.reading) callbacks_.reading(step);
            return true;
        });
    step.in_seconds = false;
    if (decoded.stopped) return std::nullopt;
    if (decoded.capture_path.empty()) {
        unreadable.error = decoded.error;
        return unreadable;
    }
    reading.workspace.InputPath = decoded.capture_path;
    ReadSummary summary;
    try {
        summary = ReadKissFile(reading, decoded.capture_path, progress);
    } catch (const LoadCancelled&) {
        // A cancelled recording leaves nothing, wherever the cancel caught it.
        std::error_code ignored;
        std::filesystem::remove(decoded.capture_path, ignored);
        throw;
    }
    // Where the records now are; what cut the recording short is told with the load's end.
    reading.display.status_line = file.path + " decoded into " + decoded.capture_path;
    if (summary.readable) summary.error = decoded.error;
    return summary;
}

}  // namespace okris
