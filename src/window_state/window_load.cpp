/*
 * Runs a load on the window's thread. Reading, FileRead and ReadingEnded take what the reading
 * thread hands over, and the handed-over files wait in a queue. Step, called once per turn, moves
 * one file at a time from that queue into a LoadedFileMerge and advances it a slice. Once every
 * handed-over file is merged and reading has ended, End writes the status line and releases live
 * decoding, which has been held since construction. After that, ended_ turns later handovers and
 * steps into no-ops.
 */
#include "window_state/window_load.h"

#include <utility>

#include "model/record_browser.h"
#include "readers/load_status.h"
#include "readers/open_commands.h"
#include "window_state/status_line.h"

namespace okris {

WindowLoad::WindowLoad(Session& session, UiHost& host, LiveDecoding* live,
                       std::vector<FileToLoad> files, CapturesAfterImports captures,
                       SteadyClock clock)
    : session_(session),
      host_(host),
      live_(live),
      files_(std::move(files)),
      captures_(std::move(captures)),
      pacer_(std::move(clock)) {
    if (live_) live_->Hold();
}

bool WindowLoad::Reading(const LoadStep& step) {
    if (ended_ || !pacer_.ProgressDue()) return false;
    // For an import, the record counter below counts down: with 10 lines and 3 done it shows "6",
    // and "0" once all are done.
    progress_ = pacer_.ShowsProgress() ? LoadProgressText(step) : std::string(step.path);
    // An import names the line it is about to handle in the record counter: it goes from the
    // last line to the first.
    if (step.file_index < files_.size() &&
        files_[step.file_index].format == FileFormat::SatnogsExport && step.total > 0)
        session_.display.record_counter =
            std::to_string(step.done < step.total ? step.total - 1 - step.done : 0);
    return true;
}

void WindowLoad::FileRead(LoadedFile file) {
    if (!ended_) handed_over_.push_back(std::move(file));
}

void WindowLoad::ReadingEnded(bool cancelled) {
    // Stores the cancelled flag, not whether everything was read: that the optional is set is what
    // lets Step end, and its value tells End whether files were left out.
    read_all_ = cancelled;
}

WindowLoad::StepResult WindowLoad::Step(std::int64_t records) {
    if (ended_) return StepResult::Ended;
    if (!merge_ && !handed_over_.empty()) {
        // The captures' open command starts just before the first capture is merged; with two
        // imports and first_file 2, it runs after files 0 and 1. Zeroing first_file makes this
        // happen once.
        if (captures_.first_file > 0 && files_merged_ == captures_.first_file) {
            StartOpenKissFiles(session_, captures_.selection);
            merged_.clear();  // the captures' command reports on its own files
            captures_.first_file = 0;
        }
        merge_.emplace(session_, std::move(handed_over_.front()));
        handed_over_.pop_front();
    }
    if (merge_) {
        // False means this file still has records to merge.
        if (!merge_->Step(records)) return StepResult::Merging;
        merged_.push_back(merge_->Summary());
        ++files_merged_;
        merge_.reset();
        FinishFileLoad(session_, host_);
        return StepResult::FileMerged;
    }
    // Waiting covers both a file still being read and a thread that has handed over nothing yet.
    if (!read_all_) return StepResult::Waiting;
    End();
    return StepResult::Ended;
}

void WindowLoad::End() {
    ended_ = true;
    progress_.clear();
    std::string line = AfterLoadStatusText(merged_, session_.display.status_line);
    // The files not merged are the cancelled one and those after it.
    if (*read_all_ && files_merged_ < files_.size()) {
        const std::string note =
            LoadCancelledNote(files_[files_merged_].path, files_.size() - files_merged_ - 1);
        // When nothing was merged, the note replaces the line instead of following it.
        line = merged_.empty() ? note : line + "; " + note;
    }
    session_.display.status_line = line;
    if (live_) live_->Release();
}

}  // namespace okris
