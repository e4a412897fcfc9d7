// A load as the window runs it: the files its thread reads are handed over in order, merged into
// the session a slice at a time on the window's thread (one slice per turn of the event loop),
// and the status line says at the end what came of them. Live decoding is held from the start to
// the end, so that no live record lands between a file's records.
//
// The window only forwards what the load's thread hands over, runs Step while it asks for another
// turn, and shows the state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "live/live_decoding.h"
#include "loading/file_load.h"
#include "loading/loaded_file.h"
#include "model/session.h"
#include "model/steady_clock.h"
#include "model/ui_host.h"
#include "readers/file_choice.h"
#include "readers/load_observer.h"
#include "readers/load_progress.h"
#include "readers/read_summary.h"

namespace okris {

// In a load of imports and then captures: the captures' open command starts where their merge
// begins, as it would after reading the imports.
struct CapturesAfterImports {
    std::size_t first_file = 0;  // 0: no such switch
    DialogResult selection;
};

class WindowLoad {
  public:
    enum class StepResult {
        Waiting,     // nothing handed over to merge yet: wait for the load's thread
        Merging,     // a slice merged: step again on the next turn
        FileMerged,  // a whole file is in (LastMerged()): show it, then step again
        Ended,       // all read is merged: the status line says so, live decoding goes on
    };

    // `live` may be null (no live run) and must outlive the load.
    WindowLoad(Session& session, UiHost& host, LiveDecoding* live, std::vector<FileToLoad> files,
               CapturesAfterImports captures = {}, SteadyClock clock = {});
    WindowLoad(const WindowLoad&) = delete;
    WindowLoad& operator=(const WindowLoad&) = delete;

    const std::vector<FileToLoad>& Files() const { return files_; }

    // What the load's thread hands over, in its order.
    // True when the progress is due to be shown now (ProgressText(), and an import's counter).
    bool Reading(const LoadStep& step);
    void FileRead(LoadedFile file);
    void ReadingEnded(bool cancelled);

    // Merges up to `records` more; see StepResult.
    StepResult Step(std::int64_t records);

    // The file being read and how far, once the load has taken a while; empty before.
    const std::string& ProgressText() const { return progress_; }
    const ReadSummary& LastMerged() const { return merged_.back(); }
    std::size_t FilesMerged() const { return files_merged_; }
    bool Ended() const { return ended_; }

  private:
    void End();

    Session& session_;
    UiHost& host_;
    LiveDecoding* live_;
    std::vector<FileToLoad> files_;
    CapturesAfterImports captures_;
    LoadPacer pacer_;
    std::string progress_;
    std::deque<LoadedFile> handed_over_;  // waiting for the merge
    std::optional<LoadedFileMerge> merge_;
    std::vector<ReadSummary> merged_;  // of the open command the status line reports on
    std::size_t files_merged_ = 0;
    std::optional<bool> read_all_;  // set once the thread has read all it will: cancelled or not
    bool ended_ = false;
};

}  // namespace okris
