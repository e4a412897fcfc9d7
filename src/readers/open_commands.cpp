/*
 * Runs the two open commands. A start step prepares the session and takes the dialog's choice.
 * ReadChosenFiles then reads each chosen file with the matching reader, tells an optional
 * LoadObserver of each file and its progress, and writes the final status line. CommandSummary
 * totals the per-file counts. The KISS start resets the channel values, while the SatNOGS start
 * clears the store, log and satellite identification, and only after a choice was made.
 */
#include "readers/open_commands.h"

#include <numeric>
#include <string>

#include "model/display_state.h"
#include "readers/kiss_reader.h"
#include "readers/load_status.h"
#include "readers/satnogs_csv.h"

namespace okris {
namespace {

template <typename Field>
std::int64_t Sum(const std::vector<ReadSummary>& files, Field field) {
    return std::accumulate(
        files.begin(), files.end(), std::int64_t{0},
        [&](std::int64_t total, const ReadSummary& s) { return total + field(s); });
}

using FileReader = ReadSummary (*)(Session&, const std::string&, const ReadProgress&);

CommandSummary ReadChosenFiles(Session& session, LoadObserver* observer, FileReader read) {
    CommandSummary summary;
    // Copied, so the list being read stays fixed whatever a reader does to session.display.
    const std::vector<std::string> chosen = session.display.chosen_files;
    for (std::size_t k = 0; k < chosen.size(); ++k) {
        const std::string& path = chosen[k];
        session.workspace.InputPath = path;
        // The status line starts as the path. A reader may replace it, as ReadInputFile does for
        // an unreadable file, and whatever is left last becomes `shown` in the final text.
        session.display.status_line = path;
        ReadProgress progress;
        if (observer) {
            LoadStep step{k, chosen.size(), path, 0, 0};
            observer->Reading(step);
            // The lambda keeps its own copy of `step` and fills in only done and total; the
            // observer must outlive the read.
            progress = [observer, step](std::uint64_t done, std::uint64_t total) mutable {
                step.done = done;
                step.total = total;
                observer->Reading(step);
            };
        }
        // `progress` stays empty without an observer, so ReadKissFile then makes no progress
        // calls.
        summary.files.push_back(read(session, path, progress));
        if (observer) observer->FileRead(summary.files.back());
    }
    session.display.status_line = AfterLoadStatusText(summary.files, session.display.status_line);
    return summary;
}

}  // namespace

std::int64_t CommandSummary::Frames() const {
    return Sum(files, [](const ReadSummary& s) { return s.frames; });
}
std::int64_t CommandSummary::TimestampFrames() const {
    return Sum(files, [](const ReadSummary& s) { return s.timestamp_frames; });
}
std::int64_t CommandSummary::Beacons() const {
    return Sum(files, [](const ReadSummary& s) { return s.beacons; });
}
std::int64_t CommandSummary::ForeignRecords() const {
    return Sum(files, [](const ReadSummary& s) { return s.foreign_records; });
}
std::int64_t CommandSummary::ForeignLeftOut() const {
    return Sum(files, [](const ReadSummary& s) { return s.foreign_left_out; });
}
std::int64_t CommandSummary::UnreadableFiles() const {
    return Sum(files, [](const ReadSummary& s) -> std::int64_t { return s.readable ? 0 : 1; });
}

bool StartOpenKissFiles(Session& session, const DialogResult& result) {
    // Re-reading the previous selection on cancel appended its records a second time.
    if (result.kind == DialogResult::Kind::Cancelled) return false;
    // Only Cancelled returns before this point; TooManyNames and Failed still reset the catalogue
    // and clear the channel values before ChooseInputFiles answers Stop.
    InitChannelCatalogue(session.display);
    for (ChannelControls& c : session.display.channels) c.value.clear();
    return ChooseInputFiles(session, result) != ChooseOutcome::Stop;
}

bool StartOpenSatnogsFiles(Session& session, const DialogResult& result) {
    if (ChooseInputFiles(session, result) == ChooseOutcome::Stop) return false;
    // Cleared, not just counted back: a record slot reused by the import must not keep fields
    // that the new frame leaves undecoded. What describes the old frames goes with them.
    session.store.Clear();
    session.display.log.Clear();
    session.display.satellite_identification.clear();
    return true;
}

CommandSummary OpenKissFiles(Session& session, const DialogResult& result, LoadObserver* observer) {
    // A start that stops reads nothing and returns an empty summary.
    if (!StartOpenKissFiles(session, result)) return {};
    return ReadChosenFiles(session, observer, &ReadKissFile);
}

CommandSummary OpenSatnogsFiles(Session& session, const DialogResult& result,
                                LoadObserver* observer) {
    if (!StartOpenSatnogsFiles(session, result)) return {};
    return ReadChosenFiles(session, observer, &ReadSatnogsCsv);
}

}  // namespace okris
