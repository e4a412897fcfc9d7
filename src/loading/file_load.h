// Files read on a worker's thread (a thread of their own when none is given), one after the
// other, each into a session of its own that is handed over whole once the file is read. The caller
// merges them (LoadedFileMerge) in the order they come; a cancelled load hands over nothing of the
// file it was reading.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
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

enum class FileFormat { KissCapture, SatnogsExport, AudioRecording };

struct FileToLoad {
    std::string path;
    FileFormat format = FileFormat::KissCapture;
};

// What decoding a recording into its capture came to.
struct RecordingCaptureResult {
    std::string capture_path;  // empty: no capture (error says why, or it was stopped)
    std::string error;         // why not, or what went wrong with a capture made all the same
    bool stopped = false;      // go_on said no: nothing is left of it
};

// Tells whole seconds of audio decoded and of the recording (0 when unknown); false stops.
using RecordingGoOn = std::function<bool(std::uint64_t done, std::uint64_t total)>;
// Decodes the recording `path` into a new capture in a folder of the caller's (the audio
// library's DecodeRecordingToCapture, given by the caller: the core does not link the demodulator).
using RecordingDecoder =
    std::function<RecordingCaptureResult(const std::string& path, const RecordingGoOn& go_on)>;

class FileLoad {
  public:
    // All run on the load's thread, in this order: reading and file_read for each file, then
    // finished once, also after a cancel.
    struct Callbacks {
        std::function<void(const LoadStep&)> reading;
        std::function<void(LoadedFile)> file_read;
        std::function<void(bool cancelled)> finished;
        // Not a callback of the load's progress: how its recordings are decoded, on its thread.
        // Without it a recording is reported unreadable.
        RecordingDecoder decode_recording;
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
    // Decodes the recording into its capture, then reads that; nothing when cancelled.
    std::optional<ReadSummary> ReadRecording(std::size_t k, Session& reading, LoadStep& step,
                                             const ReadProgress& progress);

    std::vector<FileToLoad> files_;
    Callbacks callbacks_;
    std::atomic<bool> cancelled_{false};
    std::mutex mutex_;
    std::condition_variable ended_;
    bool ended_flag_ = false;  // the reading job is over: this load is no longer touched
    std::unique_ptr<LoadWorker> own_worker_;  // last: its thread starts once the rest is in place
};

}  // namespace okris
