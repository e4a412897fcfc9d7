// The two open commands of the File menu, from the dialog's outcome to the last file read.
#pragma once

#include <cstdint>
#include <vector>

#include "model/session.h"
#include "readers/file_choice.h"
#include "readers/load_observer.h"
#include "readers/read_summary.h"

namespace okris {

struct CommandSummary {
    std::vector<ReadSummary> files;  // in reading order; empty when the command read nothing

    std::int64_t Frames() const;
    std::int64_t TimestampFrames() const;
    std::int64_t Beacons() const;
    std::int64_t ForeignRecords() const;  // see ReadSummary
    std::int64_t ForeignLeftOut() const;
    std::int64_t UnreadableFiles() const;
};

// What the two commands do before their first file is read, for a caller that reads the chosen
// files (session.display.chosen_files) itself. False: there is nothing to read.
bool StartOpenKissFiles(Session& session, const DialogResult& result);
bool StartOpenSatnogsFiles(Session& session, const DialogResult& result);

// "Open Kiss File" after the dialog: channel catalogue and emptied value boxes, the chosen files,
// then every chosen file in their sorted order, each named in the status line before it is read. A
// cancelled dialog changes nothing at all. The status line ends as AfterLoadStatusText says.
// `observer`, when given, hears of each file's progress and end.
CommandSummary OpenKissFiles(Session& session, const DialogResult& result,
                             LoadObserver* observer = nullptr);

// "Open SatNOGS CSV" after the dialog: a confirmed selection starts the records over (store, log
// list, hex dump and identification) and reads every chosen export; a cancelled dialog changes
// nothing. Catalogue and value boxes are left as they are.
CommandSummary OpenSatnogsFiles(Session& session, const DialogResult& result,
                                LoadObserver* observer = nullptr);

}  // namespace okris
