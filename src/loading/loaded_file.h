// A file read apart from the session it is meant for, and how its records join that session: the
// frame bytes change hands whole, the records and log lines follow a slice at a time, so a window
// merging a million records still answers between two slices.
#pragma once

#include <cstdint>
#include <memory>

#include "model/frame_archive.h"
#include "model/session.h"
#include "readers/read_summary.h"

namespace okris {

struct LoadedFile {
    ReadSummary summary;
    // The file's records and log alone, and the workspace and texts reading left behind.
    std::unique_ptr<Session> session;
};

// A session to read into on behalf of `target`: empty records and log, the same workspace (a
// capture's first beacons take the reception time read last), texts and reading options.
std::unique_ptr<Session> ReadingSessionFor(const Session& target);

class LoadedFileMerge {
  public:
    // Takes the file's frame bytes into `into` at once; `into` must outlive the merge.
    LoadedFileMerge(Session& into, LoadedFile file);

    // Appends up to `records` more of the file's records (and as many log frames); true once all
    // are in, and then the workspace and the texts are as reading left them.
    bool Step(std::int64_t records);
    const ReadSummary& Summary() const { return file_.summary; }
    // The file's records not merged yet.
    std::int64_t RecordsLeft() const;

  private:
    Session& into_;
    LoadedFile file_;
    FrameArchive::Position shift_ = 0;
    std::int64_t next_ = 0;  // records and log frames merged so far
};

}  // namespace okris
