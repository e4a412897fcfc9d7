// A load as the window runs it: files handed over in the order read are merged in that order, a
// cancel leaves the cancelled file and those after it out and keeps those before, and the status
// line says so; live decoding waits for the end of the merge.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "capture_test_support.h"
#include "loading/loaded_file.h"
#include "readers/file_choice.h"
#include "readers/kiss_reader.h"
#include "readers/satnogs_csv.h"
#include "window_state/status_line.h"
#include "window_state/window_load.h"

namespace okris {
namespace {

using namespace test_support;

// The file at `path` read apart from `target`, as the load's thread hands it over.
LoadedFile ReadApart(const Session& target, const FileToLoad& file) {
    LoadedFile loaded{{}, ReadingSessionFor(target)};
    loaded.session->workspace.InputPath = file.path;
    loaded.session->display.status_line = file.path;
    loaded.summary = file.format == FileFormat::KissCapture
                         ? ReadKissFile(*loaded.session, file.path)
                         : ReadSatnogsCsv(*loaded.session, file.path);
    return loaded;
}

std::vector<double> Markers(const Session& session) {
    std::vector<double> markers;
    for (std::int64_t n = 1; n <= session.store.RecordCount(); ++n)
        markers.push_back(MarkerOf(session.store[n]));
    return markers;
}

struct LoadCase {
    const char* name;
    std::size_t handed_over;  // files read before the load's thread ended
    bool cancelled;
    std::vector<double> markers;
    // The status line: the path of this file (-1: none), then the cancel note for the file
    // handed_over when cancelled.
    int status_path;
};

// Three captures: a.kss with beacons 1 and 2, b.kss with 3 to 5, c.kss with 6.
class WindowLoadTest : public testing::TestWithParam<LoadCase> {
  protected:
    WindowLoadTest() {
        const std::vector<std::vector<std::int64_t>> beacons = {{1, 2}, {3, 4, 5}, {6}};
        for (std::size_t k = 0; k < beacons.size(); ++k) {
            std::vector<std::vector<std::uint8_t>> frames = {TimeFrame("2024-01-02 03:04:05")};
            for (const std::int64_t marker : beacons[k]) frames.push_back(Beacon(marker));
            const std::string path = folder / (std::string(1, static_cast<char>('a' + k)) + ".kss");
            WriteFile(path, Kiss(frames));
            files.push_back({path, FileFormat::KissCapture});
        }
    }

    TempFolder folder;
    std::vector<FileToLoad> files;
    Session session;
    UiHost host;
};

TEST_P(WindowLoadTest, MergesInOrderAndTellsWhatCameOfTheFiles) {
    const LoadCase& c = GetParam();
    WindowLoad load(session, host, nullptr, files);
    std::size_t files_merged = 0;
    for (std::size_t k = 0; k < c.handed_over; ++k) {
        load.FileRead(ReadApart(session, files[k]));
        // Small slices: a file takes several turns.
        for (;;) {
            const WindowLoad::StepResult step = load.Step(1);
            ASSERT_NE(step, WindowLoad::StepResult::Ended);
            if (step == WindowLoad::StepResult::Waiting) break;
            if (step != WindowLoad::StepResult::FileMerged) continue;
            ++files_merged;
            EXPECT_EQ(load.LastMerged().path, files[k].path);
        }
    }
    EXPECT_EQ(files_merged, c.handed_over);
    EXPECT_FALSE(load.Ended());
    load.ReadingEnded(c.cancelled);
    EXPECT_EQ(load.Step(1), WindowLoad::StepResult::Ended);
    EXPECT_TRUE(load.Ended());

    EXPECT_EQ(Markers(session), c.markers);
    std::string status =
        c.status_path >= 0 ? files[static_cast<std::size_t>(c.status_path)].path : std::string();
    if (c.cancelled) {
        const std::string note =
            LoadCancelledNote(files[c.handed_over].path, files.size() - c.handed_over - 1);
        status = status.empty() ? note : status + "; " + note;
    }
    EXPECT_EQ(session.display.status_line, status);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WindowLoadTest,
    testing::Values(LoadCase{"AllRead", 3, false, {1, 2, 3, 4, 5, 6}, 2},
                    LoadCase{"CancelledInTheLast", 2, true, {1, 2, 3, 4, 5}, 1},
                    LoadCase{"CancelledInTheSecond", 1, true, {1, 2}, 0},
                    LoadCase{"CancelledInTheFirst", 0, true, {}, -1}),
    [](const testing::TestParamInfo<LoadCase>& info) { return info.param.name; });

TEST_F(WindowLoadTest, FilesHandedOverWhileOneMergesFollowItInOrder) {
    WindowLoad load(session, host, nullptr, files);
    for (const FileToLoad& file : files) load.FileRead(ReadApart(session, file));
    load.ReadingEnded(false);
    std::vector<std::string> merged;
    for (int turns = 0; turns < 100; ++turns) {
        const WindowLoad::StepResult step = load.Step(2);
        if (step == WindowLoad::StepResult::FileMerged) merged.push_back(load.LastMerged().path);
        if (step == WindowLoad::StepResult::Ended) break;
    }
    EXPECT_TRUE(load.Ended());
    EXPECT_EQ(merged, (std::vector<std::string>{files[0].path, files[1].path, files[2].path}));
    EXPECT_EQ(Markers(session), (std::vector<double>{1, 2, 3, 4, 5, 6}));
}

// Imports, then captures: the status line reports on the captures' command alone, which starts
// where their merge begins.
TEST_F(WindowLoadTest, TheCapturesAfterAnImportReportOnTheirOwnFiles) {
    const FileToLoad missing_import{folder / "gone.csv", FileFormat::SatnogsExport};
    const std::vector<FileToLoad> load_files = {missing_import, files[0], files[1]};
    const DialogResult captures = ConfirmedSelection({files[0].path, files[1].path});
    WindowLoad load(session, host, nullptr, load_files, {1, captures});
    for (const FileToLoad& file : load_files) load.FileRead(ReadApart(session, file));
    load.ReadingEnded(false);
    for (int turns = 0; turns < 100 && load.Step(100) != WindowLoad::StepResult::Ended; ++turns) {
    }
    ASSERT_TRUE(load.Ended());
    EXPECT_EQ(session.display.chosen_files,
              (std::vector<std::string>{files[0].path, files[1].path}));
    EXPECT_EQ(session.display.status_line, files[1].path);
    EXPECT_EQ(Markers(session), (std::vector<double>{1, 2, 3, 4, 5}));
}

// Live frames taken during the load are decoded once it ended, after the files' records.
TEST_F(WindowLoadTest, LiveDecodingIsHeldFromTheStartToTheEnd) {
    LiveDecoding live(session);
    std::vector<double> decoded_after;  // records in the session when each live frame came
    const int receiver = live.AddReceiver([&](std::span<const std::uint8_t>, bool) {
        decoded_after.push_back(static_cast<double>(session.store.RecordCount()));
    });
    {
        WindowLoad load(session, host, &live, {files[0]});
        EXPECT_TRUE(live.Held());
        live.Take(receiver, Beacon(50), false);
        load.FileRead(ReadApart(session, files[0]));
        while (load.Step(1) != WindowLoad::StepResult::Waiting) {
        }
        live.Take(receiver, Beacon(51), false);
        EXPECT_TRUE(decoded_after.empty());
        load.ReadingEnded(false);
        EXPECT_EQ(load.Step(1), WindowLoad::StepResult::Ended);
        EXPECT_FALSE(live.Held());
    }
    EXPECT_EQ(decoded_after, (std::vector<double>{2, 2}));
}

// While reading: shown at most every LoadPacer::kProgressInterval, the path alone until the load
// has taken a while; an import names the line it is about to handle in the record counter, from
// the last to the first, a capture leaves the counter alone.
struct ProgressCase {
    FileFormat format;
    int elapsed_ms;
    std::uint64_t done, total;
    bool due;
    std::string progress;
    std::string counter;  // "-": untouched
};

class LoadProgressShownTest : public testing::TestWithParam<ProgressCase> {};

TEST_P(LoadProgressShownTest, PacedAndNamed) {
    const ProgressCase& c = GetParam();
    Session session;
    UiHost host;
    session.display.record_counter = "-";
    auto now = std::make_shared<std::chrono::steady_clock::time_point>();
    WindowLoad load(session, host, nullptr, {{"x", c.format}}, {}, [now] { return *now; });
    *now += std::chrono::milliseconds(c.elapsed_ms);
    EXPECT_EQ(load.Reading({0, 1, "x", c.done, c.total}), c.due);
    EXPECT_EQ(load.ProgressText(), c.progress);
    EXPECT_EQ(session.display.record_counter, c.counter);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, LoadProgressShownTest,
    testing::Values(ProgressCase{FileFormat::SatnogsExport, 10, 0, 10, false, "", "-"},
                    ProgressCase{FileFormat::SatnogsExport, 60, 0, 10, true, "x", "9"},
                    ProgressCase{FileFormat::SatnogsExport, 60, 9, 10, true, "x", "0"},
                    ProgressCase{FileFormat::SatnogsExport, 60, 10, 10, true, "x", "0"},
                    ProgressCase{FileFormat::SatnogsExport, 60, 0, 0, true, "x", "-"},
                    ProgressCase{FileFormat::KissCapture, 60, 3, 10, true, "x", "-"},
                    ProgressCase{FileFormat::KissCapture, 600, 3, 10, true, "x (file 1 of 1, 30 %)",
                                 "-"}));

}  // namespace
}  // namespace okris
