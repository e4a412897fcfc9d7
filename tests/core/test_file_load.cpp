// Files read on the load's own thread and merged afterwards give the session exactly what reading
// them into it directly gives; a cancel drops the file being read and keeps the ones before.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <optional>

#include "capture_test_support.h"
#include "loading/file_load.h"
#include "loading/loaded_file.h"
#include "readers/kiss_reader.h"
#include "readers/satnogs_csv.h"

namespace okris {
namespace {

using test_support::Beacon;
using test_support::Kiss;
using test_support::TempFolder;
using test_support::TimeFrame;

// What a load handed over, collected on the test's thread.
class Collected {
  public:
    // All three callbacks run on the load's thread and funnel into the mutex-guarded members
    // below. No recording decoder is given.
    FileLoad::Callbacks Callbacks() {
        return {.reading = [this](const LoadStep& step) { Note(step); },
                .file_read = [this](LoadedFile file) { Take(std::move(file)); },
                .finished = [this](bool cancelled) { Finish(cancelled); },
                .decode_recording = {}};
    }
    // Waits for the end of the load: whether it was cancelled.
    bool WaitCancelled() {
        std::unique_lock lock(mutex_);
        // The predicate covers spurious wake-ups and a finish reported before the wait began.
        changed_.wait(lock, [this] { return finished_.has_value(); });
        return *finished_;
    }
    // Waits until `count` files were handed over.
    void WaitFiles(std::size_t count) {
        std::unique_lock lock(mutex_);
        // Also returns once the load has finished, so a load that ends with fewer files does not
        // hang the test.
        changed_.wait(lock, [&] { return files.size() >= count || finished_.has_value(); });
    }
    // These are written under the mutex by the callbacks. The tests read them only after the load
    // has reported its end.
    std::vector<LoadedFile> files;
    std::vector<std::string> steps;  // "k/n path done/total"

  private:
    // Progress lines only accumulate. No waiter depends on them, so nothing is notified.
    void Note(const LoadStep& step) {
        const std::scoped_lock lock(mutex_);
        steps.push_back(std::to_string(step.file_index) + "/" + std::to_string(step.file_count) +
                        " " + std::string(step.path) + " " + std::to_string(step.done) + "/" +
                        std::to_string(step.total));
    }
    void Take(LoadedFile file) {
        const std::scoped_lock lock(mutex_);
        files.push_back(std::move(file));
        changed_.notify_all();
    }
    void Finish(bool cancelled) {
        const std::scoped_lock lock(mutex_);
        finished_ = cancelled;
        changed_.notify_all();
    }
    std::mutex mutex_;
    std::condition_variable changed_;
    // Empty until the load ends; it then holds whether the load was cancelled.
    std::optional<bool> finished_;
};

// Merges the handed-over files in order into the target, one slice per Step call. Step returns
// true once that file is fully merged.
void MergeAll(Session& into, std::vector<LoadedFile>& files, std::int64_t slice) {
    for (LoadedFile& file : files) {
        LoadedFileMerge merge(into, std::move(file));
        int steps = 0;
        while (!merge.Step(slice)) ++steps;
        // Counts the Step calls that returned false. Once the merge ends, more than 1000 of them
        // fails the test, even at a slice of 1.
        EXPECT_LE(steps, 1000);
    }
}

// Records, log and what reading leaves behind, as compared between two sessions.
void ExpectSameAsRead(const Session& merged, const Session& read) {
    // Record counts are asserted first, since records are indexed from 1 through the count below.
    ASSERT_EQ(merged.store.RecordCount(), read.store.RecordCount());
    EXPECT_EQ(merged.store.HasRecordCount(), read.store.HasRecordCount());
    for (std::int64_t n = 1; n <= read.store.RecordCount(); ++n) {
        EXPECT_EQ(merged.store.CaptureTime(n), read.store.CaptureTime(n)) << "record " << n;
        EXPECT_EQ(merged.store.Cells(n).All().size(), read.store.Cells(n).All().size());
        EXPECT_TRUE(std::ranges::equal(merged.store.Cells(n).All(), read.store.Cells(n).All()))
            << "record " << n;
    }
    EXPECT_EQ(merged.store.ReceptionTimeExtent().earliest,
              read.store.ReceptionTimeExtent().earliest);
    EXPECT_EQ(merged.store.ReceptionTimeExtent().latest, read.store.ReceptionTimeExtent().latest);
    // Frame counts are asserted before the log lines are compared one by one.
    ASSERT_EQ(merged.display.log.FrameCount(), read.display.log.FrameCount());
    EXPECT_EQ(merged.display.log.HexDumpText(), read.display.log.HexDumpText());
    for (std::size_t k = 0; k < read.display.log.LogLineCount(); ++k)
        EXPECT_EQ(merged.display.log.LogLine(k), read.display.log.LogLine(k)) << "line " << k;
    // The workspace and display fields reading leaves behind must also match, so the merge has to
    // set them as the last file read directly would.
    EXPECT_EQ(merged.workspace.CaptureTimeText, read.workspace.CaptureTimeText);
    EXPECT_EQ(merged.workspace.InputPath, read.workspace.InputPath);
    EXPECT_EQ(merged.workspace.FrameHexBytes, read.workspace.FrameHexBytes);
    EXPECT_EQ(merged.display.satellite_identification, read.display.satellite_identification);
    EXPECT_EQ(merged.display.record_counter, read.display.record_counter);
    EXPECT_EQ(merged.display.status_line, read.display.status_line);
}

struct LoadCase {
    const char* name;
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> files;  // name, bytes
    // Set on both sessions before anything is read into them.
    bool okris_only = false;
    // The slice handed to each merge step, large by default. SmallSlices uses 1 to push the merge
    // through the most steps.
    std::int64_t slice = 1 << 20;
};

// The bytes of a text, for the CSV case.
std::vector<std::uint8_t> Text(std::string_view text) {
    return {text.begin(), text.end()};
}

std::vector<LoadCase> LoadCases() {
    const auto capture = Kiss({TimeFrame("2020-01-02 03:04:05"), Beacon(1), Beacon(2),
                               TimeFrame("2020-01-02 03:04:07"), Beacon(3)});
    // No time frame of its own: its beacons take the time the file before left.
    const auto untimed = Kiss({Beacon(4), Beacon(5, 270, "DL0ABC")});
    // Two SatNOGS export lines, each ended by CRLF.
    const std::string csv =
        test_support::SatnogsExportLine("2021-05-06 07:08:09", Beacon(6)) + "\r\n" +
        test_support::SatnogsExportLine("2021-05-06 07:08:10", Beacon(7)) + "\r\n";
    // UnreadableBetween's name ends in a slash, so the test writes no file there and reading it
    // fails between two good files. EmptyCapture is zero bytes long. OkrisOnly reads the untimed
    // file first with the flag set.
    return {
        {"OneCapture", {{"a.kss", capture}}},
        {"TimeCarriesToTheNextFile", {{"a.kss", capture}, {"b.kss", untimed}}},
        {"SmallSlices", {{"a.kss", capture}, {"b.kss", untimed}}, false, 1},
        {"OkrisOnly", {{"b.kss", untimed}, {"a.kss", capture}}, true},
        {"SatnogsExport", {{"x.csv", Text(csv)}}},
        {"EmptyCapture", {{"empty.kss", {}}}},
        {"UnreadableBetween", {{"a.kss", capture}, {"missing/", {}}, {"b.kss", untimed}}},
    };
}

class FileLoadTest : public testing::TestWithParam<LoadCase> {
  protected:
    // Records already there, as live records would be.
    static void Prefill(Session& session) {
        ReadSummary summary;
        // Both sessions hold this one record before the load, so merged records must land after
        // existing ones.
        ReadKissBytes(session, Kiss({TimeFrame("2019-12-31 23:59:59"), Beacon(9)}), summary);
    }
    TempFolder folder;
};

TEST_P(FileLoadTest, MergedLoadEqualsReadingInPlace) {
    std::vector<FileToLoad> files;
    for (const auto& [name, bytes] : GetParam().files) {
        const std::string path = folder / name;
        // Names ending in a slash are never written.
        if (name.back() != '/') test_support::WriteFile(path, bytes);
        // Only a .csv name selects the SatNOGS format; every other name is read as a KISS capture.
        const bool csv = name.ends_with(".csv");
        files.push_back({path, csv ? FileFormat::SatnogsExport : FileFormat::KissCapture});
    }
    Session direct;
    Session merged;
    // Both sessions start alike: the same flag and the same prefilled record.
    for (Session* s : {&direct, &merged}) {
        s->okris_only = GetParam().okris_only;
        Prefill(*s);
    }
    // This is the reference: each file is read straight into the session, with input path and
    // status line set to the file first.
    for (const FileToLoad& file : files) {
        direct.workspace.InputPath = file.path;
        direct.display.status_line = file.path;
        if (file.format == FileFormat::KissCapture)
            ReadKissFile(direct, file.path);
        else
            ReadSatnogsCsv(direct, file.path);
    }

    Collected collected;
    {
        // The load reads on its own thread and reports through the callbacks. It lives only in
        // this block, so it is gone before its files are merged.
        FileLoad load(merged, files, collected.Callbacks());
        EXPECT_FALSE(collected.WaitCancelled());
    }
    // Even the unreadable file hands over a LoadedFile, in the order given.
    ASSERT_EQ(collected.files.size(), files.size());
    for (std::size_t k = 0; k < files.size(); ++k)
        EXPECT_EQ(collected.files[k].summary.path, files[k].path);
    // Nothing reaches the target before the merge.
    EXPECT_EQ(merged.store.RecordCount(), 1);
    MergeAll(merged, collected.files, GetParam().slice);
    ExpectSameAsRead(merged, direct);
}

INSTANTIATE_TEST_SUITE_P(Files, FileLoadTest, testing::ValuesIn(LoadCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FileLoadProgress, NamesEachFileFromItsStartToItsEnd) {
    TempFolder folder;
    const std::string a = folder / "a.kss", b = folder / "b.kss";
    test_support::WriteFile(a, Kiss({Beacon(1)}));
    test_support::WriteFile(b, Kiss({Beacon(2), Beacon(3)}));
    Session session;
    Collected collected;
    {
        FileLoad load(session, {{a}, {b}}, collected.Callbacks());
        collected.WaitCancelled();
    }
    const std::string size_a = std::to_string(Kiss({Beacon(1)}).size());
    const std::string size_b = std::to_string(Kiss({Beacon(2), Beacon(3)}).size());
    ASSERT_FALSE(collected.steps.empty());
    // The first step names file 0 of 2 with done and total both 0. A later step must show all of
    // a.kss's bytes done.
    EXPECT_EQ(collected.steps.front(), "0/2 " + a + " 0/0");
    EXPECT_NE(std::ranges::find(collected.steps, "0/2 " + a + " " + size_a + "/" + size_a),
              collected.steps.end());
    EXPECT_NE(std::ranges::find(collected.steps, "1/2 " + b + " 0/0"), collected.steps.end());
    // b.kss also starts at 0/0, and the load's very last step is b.kss fully read.
    EXPECT_EQ(collected.steps.back(), "1/2 " + b + " " + size_b + "/" + size_b);
}

// A FIFO keeps the second file's reading open for as long as the test holds its writing end.
TEST(FileLoadCancel, DropsTheFileBeingReadAndKeepsTheOnesBefore) {
    TempFolder folder;
    const std::string a = folder / "a.kss", held = folder / "held.kss", c = folder / "c.kss";
    test_support::WriteFile(a, Kiss({TimeFrame("2020-01-02 03:04:05"), Beacon(1)}));
    test_support::WriteFile(c, Kiss({Beacon(3)}));
    ASSERT_EQ(mkfifo(held.c_str(), 0600), 0);

    Session session;
    Collected collected;
    // The load starts at once. It reads a.kss first and only then opens the FIFO.
    FileLoad load(session, {{a}, {held}, {c}}, collected.Callbacks());
    // Under POSIX, opening a FIFO for writing blocks until a reader opens it.
    std::FILE* writer = std::fopen(held.c_str(), "wb");  // waits for the load to open it
    ASSERT_NE(writer, nullptr);
    // One beacon's bytes go in, but no end of file, so reading held.kss has begun and cannot
    // finish.
    const auto part = Kiss({Beacon(2)});
    std::fwrite(part.data(), 1, part.size(), writer);
    std::fflush(writer);
    // Cancelling only after a.kss was handed over makes exactly one file precede the cancel.
    collected.WaitFiles(1);
    load.Cancel();
    std::fclose(writer);  // the read returns, and its progress call sees the cancel
    EXPECT_TRUE(collected.WaitCancelled());

    // held.kss is dropped and c.kss is never read, leaving a.kss alone.
    ASSERT_EQ(collected.files.size(), 1u);
    EXPECT_EQ(collected.files[0].summary.path, a);
    MergeAll(session, collected.files, 100);
    ASSERT_EQ(session.store.RecordCount(), 1);
    // The one record takes a.kss's own time frame.
    EXPECT_EQ(session.store.CaptureTime(1), "2020-01-02 03:04:05");
    EXPECT_EQ(session.display.log.FrameCount(), 1u);
    EXPECT_EQ(session.workspace.InputPath, a);
}

TEST(FrameArchiveAdopt, PositionsOfTheAdoptedArchiveMoveByTheShift) {
    FrameArchive into, from;
    const std::vector<std::uint8_t> own{1, 2, 3}, theirs{7, 8, 9, 10};
    // Append returns the position of the first appended byte, and At gives a pointer to that byte.
    const FrameArchive::Position own_at = into.Append(own);
    const FrameArchive::Position their_at = from.Append(theirs);
    // Adopt puts from's bytes after into's own and returns the shift. A position from the adopted
    // archive, plus the shift, finds the same bytes in into.
    const FrameArchive::Position shift = into.Adopt(std::move(from));
    // into's own bytes stay at their old position.
    EXPECT_EQ(std::vector<std::uint8_t>(into.At(own_at), into.At(own_at) + 3), own);
    EXPECT_EQ(std::vector<std::uint8_t>(into.At(their_at + shift), into.At(their_at + shift) + 4),
              theirs);
    // Appending goes on after the adopted bytes, not over them.
    const std::vector<std::uint8_t> next{5};
    const FrameArchive::Position next_at = into.Append(next);
    EXPECT_EQ(*into.At(next_at), 5);
    EXPECT_EQ(std::vector<std::uint8_t>(into.At(their_at + shift), into.At(their_at + shift) + 4),
              theirs);
    // An empty archive adds nothing.
    FrameArchive none;
    into.Adopt(std::move(none));
    // Append returns the new byte's position, and the byte just before it is the 5 appended
    // earlier. So adopting an empty archive put nothing between the two appends.
    EXPECT_EQ(*into.At(into.Append(next) - 1), 5);
}

}  // namespace
}  // namespace okris
