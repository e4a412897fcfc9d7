// The live capture writer: a new file for every run, nothing lost while the file cannot be
// written, syncs throttled by an injected clock and run off the caller's thread.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "capture_test_support.h"
#include "live/capture_writer.h"
#include "model/file_bytes.h"
#include "readers/kiss_reader.h"

namespace okris {
namespace {

using namespace test_support;
using Bytes = std::vector<std::uint8_t>;
using std::chrono::milliseconds;

// Reads the file back through the KISS reader into a fresh Session. Records are numbered from 1 up
// to RecordCount, and each record's marker says which test beacon it came from, so the result
// shows both which frames reached the file and in what order.
std::vector<double> MarkersIn(const std::string& path) {
    std::vector<double> markers;
    Session file;
    ReadKissFile(file, path);
    for (std::int64_t n = 1; n <= file.store.RecordCount(); ++n)
        markers.push_back(MarkerOf(file.store[n]));
    return markers;
}

struct NameCase {
    std::uint64_t seconds;
    int number;
    std::string folder;
    std::string expected_path;
};

class LiveCapturePathTest : public testing::TestWithParam<NameCase> {};

// The cases show the naming rules. Number 1 adds no suffix, while 2 and up add "-n". An empty
// folder gives a bare name. A folder is joined with one slash whether or not it already ends in
// one. The seconds are formatted as a UTC date and time.
TEST_P(LiveCapturePathTest, NamesTheStartInUtcAndALaterRunOfTheSameSecond) {
    const NameCase& c = GetParam();
    EXPECT_EQ(LiveCapturePath(c.folder, c.seconds, c.number), c.expected_path);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LiveCapturePathTest,
    testing::Values(NameCase{1714566896, 1, "", "okris-live-20240501-123456.kss"},
                    NameCase{0, 1, "", "okris-live-19700101-000000.kss"},
                    NameCase{1714566896, 2, "", "okris-live-20240501-123456-2.kss"},
                    NameCase{1714566896, 12, "/data/live",
                             "/data/live/okris-live-20240501-123456-12.kss"},
                    NameCase{1714566896, 1, "rel/", "rel/okris-live-20240501-123456.kss"}));

// Files 1 and 2 already exist for this second. Both writers stay open inside the block and claim
// numbers 3 and 4 in turn, so a name claimed by a writer that is still open is skipped as well.
// Closing the block ends both writers before the files are read back. Each of the four files then
// holds only its own beacon, so the existing files were not overwritten.
TEST(LiveCaptureClaimTest, ARunInTheSameSecondGetsTheNextFreeNameAndLeavesTheOthersAlone) {
    TempFolder folder;
    const std::uint64_t start = 1714566896;
    WriteFile(LiveCapturePath(folder.path().string(), start, 1), Kiss({Beacon(1)}));
    WriteFile(LiveCapturePath(folder.path().string(), start, 2), Kiss({Beacon(2)}));
    {
        LiveCaptureWriter third, fourth;
        ASSERT_TRUE(third.CreateIn(folder.path().string(), start)) << third.Error();
        EXPECT_EQ(third.Path(), LiveCapturePath(folder.path().string(), start, 3));
        ASSERT_TRUE(fourth.CreateIn(folder.path().string(), start)) << fourth.Error();
        EXPECT_EQ(fourth.Path(), LiveCapturePath(folder.path().string(), start, 4));
        ASSERT_TRUE(third.Append(Beacon(3)));
        ASSERT_TRUE(fourth.Append(Beacon(4)));
    }
    for (int k = 1; k <= 4; ++k)
        EXPECT_EQ(MarkersIn(LiveCapturePath(folder.path().string(), start, k)),
                  std::vector<double>{double(k)})
            << k;
}

// Create refuses a path that already exists, and the error names that path. An Append after the
// failed Create also returns false, and the existing file still holds its one beacon.
TEST(LiveCaptureClaimTest, AnExistingFileIsNeverOpened) {
    TempFolder folder;
    const std::string path = folder / "t.kss";
    WriteFile(path, Kiss({Beacon(1)}));
    LiveCaptureWriter capture;
    EXPECT_FALSE(capture.Create(path));
    EXPECT_NE(capture.Error().find(path), std::string::npos) << capture.Error();
    EXPECT_FALSE(capture.Append(Beacon(2)));
    EXPECT_EQ(MarkersIn(path), std::vector<double>{1});
}

// The file is claimed at once as an empty file, so the name is taken even before the first frame
// arrives.
TEST(LiveCaptureClaimTest, TheFileExistsFromTheStartBeforeAnyFrame) {
    TempFolder folder;
    LiveCaptureWriter capture;
    ASSERT_TRUE(capture.CreateIn(folder.path().string(), 0));
    EXPECT_TRUE(std::filesystem::exists(capture.Path()));
    EXPECT_EQ(std::filesystem::file_size(capture.Path()), 0u);
}

// CreateIn does not make a missing folder. The system error text is carried in Error.
TEST(LiveCaptureClaimTest, AMissingFolderIsRefusedWithTheReason) {
    TempFolder folder;
    LiveCaptureWriter capture;
    EXPECT_FALSE(capture.CreateIn((folder.path() / "missing").string(), 0));
    EXPECT_NE(capture.Error().find("No such file or directory"), std::string::npos)
        << capture.Error();
}

// A capture in a folder of its own, which a test removes and brings back.
class CaptureOutageTest : public testing::Test {
  protected:
    // The ASSERT inside SetUp ends the test if the capture cannot be created. The folder must
    // exist first, because the capture is made inside it.
    void SetUp() override {
        std::filesystem::create_directories(sub);
        ASSERT_TRUE(capture.Create(path)) << capture.Error();
    }
    // remove_all takes the open capture file with the folder, so later writes fail with "No such
    // file or directory".
    void RemoveFolder() { std::filesystem::remove_all(sub); }
    void BringFolderBack() { std::filesystem::create_directories(sub); }

    // folder is declared before sub and path, which are built from it, so it is initialised first.
    // capture is declared last, so it is destroyed before the temporary folder.
    TempFolder folder;
    const std::filesystem::path sub = folder.path() / "captures";
    const std::string path = (sub / "t.kss").string();
    LiveCaptureWriter capture;
};

// Frames 1 to 3 are kept while the folder is missing, and RetryUnwritten also fails while it is
// gone. Once the folder is back, Append(4) first writes the kept frames and then frame 4, so the
// file reads 1 to 4 in order. Error clears, but EverFailed stays true.
TEST_F(CaptureOutageTest, FramesThatCannotBeWrittenAreWrittenInOrderBeforeNewerOnes) {
    RemoveFolder();
    for (int k = 1; k <= 3; ++k) EXPECT_FALSE(capture.Append(Beacon(k)));
    EXPECT_EQ(capture.UnwrittenFrames(), 3);
    EXPECT_NE(capture.Error().find("No such file or directory"), std::string::npos)
        << capture.Error();
    EXPECT_FALSE(capture.RetryUnwritten());
    BringFolderBack();
    EXPECT_TRUE(capture.Append(Beacon(4)));
    EXPECT_EQ(capture.UnwrittenFrames(), 0);
    EXPECT_EQ(capture.UnwrittenBytes(), 0u);
    EXPECT_TRUE(capture.Error().empty()) << capture.Error();
    EXPECT_TRUE(capture.EverFailed());
    EXPECT_EQ(capture.FramesWritten(), 4);
    EXPECT_EQ(capture.FramesDropped(), 0);
    EXPECT_EQ(MarkersIn(path), (std::vector<double>{1, 2, 3, 4}));
}

// RetryUnwritten writes the kept beacon 2 without any new Append. The file holds only 2 because
// beacon 1 was in the file that was removed.
TEST_F(CaptureOutageTest, RetryWritesTheUnwrittenWithoutANewFrame) {
    ASSERT_TRUE(capture.Append(Beacon(1)));
    RemoveFolder();
    EXPECT_FALSE(capture.Append(Beacon(2)));
    BringFolderBack();
    EXPECT_TRUE(capture.RetryUnwritten());
    EXPECT_EQ(capture.UnwrittenFrames(), 0);
    // Beacon 1 went with the removed file; what came after is all there.
    EXPECT_EQ(MarkersIn(path), std::vector<double>{2});
}

// No Append failed between the removal and the return of the folder. The test still requires the
// writer to make the file again and to report the loss through EverFailed.
TEST_F(CaptureOutageTest, AFileRemovedAndItsFolderMadeAgainIsMadeAnewAndTheLossReported) {
    ASSERT_TRUE(capture.Append(Beacon(1)));
    RemoveFolder();
    BringFolderBack();
    EXPECT_TRUE(capture.Append(Beacon(2)));
    EXPECT_TRUE(capture.EverFailed());  // beacon 1 went with the removed file
    EXPECT_EQ(MarkersIn(path), std::vector<double>{2});
}

// fit is how many framed 4000-byte beacons fit in kMaxUnwrittenBytes, using integer division, and
// total goes 25 frames past that, so exactly the 25 oldest frames must be dropped. Markers run k %
// 200, so the kept file starts at marker 25, and frame k of the file has marker (k + 25) % 200.
TEST_F(CaptureOutageTest, OverTheBoundTheOldestUnwrittenFramesAreDroppedAndCounted) {
    RemoveFolder();
    const Bytes first = Beacon(0, 4000);
    std::vector<std::uint8_t> framed;
    AppendKissFrame(framed, first);
    const auto fit =
        static_cast<std::int64_t>(LiveCaptureWriter::kMaxUnwrittenBytes / framed.size());
    const std::int64_t total = fit + 25;
    for (std::int64_t k = 0; k < total; ++k) capture.Append(Beacon(k % 200, 4000));
    EXPECT_EQ(capture.FramesDropped(), 25);
    EXPECT_EQ(capture.UnwrittenFrames(), fit);
    EXPECT_LE(capture.UnwrittenBytes(), LiveCaptureWriter::kMaxUnwrittenBytes);
    BringFolderBack();
    EXPECT_TRUE(capture.RetryUnwritten());
    const std::vector<double> markers = MarkersIn(path);
    ASSERT_EQ(static_cast<std::int64_t>(markers.size()), fit);
    for (std::int64_t k = 0; k < fit; ++k)
        ASSERT_EQ(markers[static_cast<std::size_t>(k)], double((k + 25) % 200)) << k;
}

// The size a frame takes once KISS framing is added, which is what counts against the unwritten
// bound.
std::size_t FramedSize(const Bytes& frame) {
    Bytes framed;
    AppendKissFrame(framed, frame);
    return framed.size();
}

// Filled with beacons, each after its time frame, up to the bound; then a beacon that goes over
// it by less than a time frame: what is dropped to make room goes whole, so every beacon written
// at last still follows its own time frame.
TEST_F(CaptureOutageTest, OverTheBoundABeaconIsDroppedWithItsTimeFrame) {
    // The loop appends time and beacon pairs while one more pair plus 1000 bytes would still fit,
    // so no frame is dropped before the final time frame. The beacon length then grows from 270
    // until it just pushes the total over the bound by less than one framed time frame. By bytes
    // alone, dropping one time frame would make room. Dropping whole pairs keeps every beacon
    // after its own time frame, which the alternating check over the file confirms.
    RemoveFolder();
    const Bytes time = TimeFrame("2024-05-01 12:00:00");
    const std::size_t pair = FramedSize(time) + FramedSize(Beacon(0, 2000));
    for (int k = 0; capture.UnwrittenBytes() + pair + 1000 <= LiveCaptureWriter::kMaxUnwrittenBytes;
         ++k) {
        capture.Append(time);
        capture.Append(Beacon(k % 200, 2000));
    }
    capture.Append(time);
    ASSERT_EQ(capture.FramesDropped(), 0);
    // Over the bound by 1 to FramedSize(time) bytes.
    const std::size_t over = LiveCaptureWriter::kMaxUnwrittenBytes + 1 - capture.UnwrittenBytes();
    std::size_t length = 270;
    while (FramedSize(Beacon(7, length)) < over) ++length;
    ASSERT_LT(FramedSize(Beacon(7, length)), over + FramedSize(time));
    capture.Append(Beacon(7, length));
    ASSERT_GT(capture.FramesDropped(), 0);
    BringFolderBack();
    ASSERT_TRUE(capture.Append(time));
    ASSERT_TRUE(capture.Append(Beacon(1)));
    const std::vector<Bytes> frames = SplitKissFrames(ReadWholeFile(path).bytes);
    ASSERT_EQ(static_cast<std::int64_t>(frames.size()), capture.FramesWritten());
    ASSERT_EQ(frames.size() % 2, 0u);
    for (std::size_t k = 0; k < frames.size(); k += 2) {
        ASSERT_EQ(frames[k], time) << k;
        ASSERT_NE(frames[k + 1][0], kTimestampFrameType) << k + 1;
    }
}

// In a process of its own (the file-size limit is the process's): a limit reached in the middle
// of a frame, frames kept while it holds, all written in order once it is lifted.
int WritesAcrossAFileSizeLimit(const std::string& path) {
    std::signal(SIGXFSZ, SIG_IGN);  // as the programs do: EFBIG instead of the signal
    LiveCaptureWriter capture;
    if (!capture.Create(path)) return 10;
    if (!capture.Append(Beacon(1))) return 11;
    // one_frame is the file size after one beacon. The limit is set 100 bytes above it, so the
    // next write can land in part. The test requires the file to be cut back to exactly one_frame
    // and both beacons 2 and 3 to be kept. Each check returns its own exit code, so a failing exit
    // code names the step that failed.
    const auto one_frame = std::filesystem::file_size(path);
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    const rlimit lifted = limit;
    limit.rlim_cur = static_cast<rlim_t>(one_frame + 100);  // the next frame fits in part
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 12;
    if (capture.Append(Beacon(2)) || capture.Append(Beacon(3))) return 13;
    if (capture.Error().find("too large") == std::string::npos) return 14;
    if (std::filesystem::file_size(path) != one_frame) return 15;  // the partial frame cut off
    if (capture.UnwrittenFrames() != 2) return 16;
    // The saved limit is restored. Append(4) then writes the kept 2 and 3 ahead of 4 and clears
    // Error.
    if (setrlimit(RLIMIT_FSIZE, &lifted) != 0) return 17;
    if (!capture.Append(Beacon(4)) || !capture.Error().empty()) return 18;
    if (MarkersIn(path) != std::vector<double>{1, 2, 3, 4}) return 19;
    return 0;
}

TEST(CaptureFileSizeLimitTest, FramesOverTheLimitAreKeptAndWrittenInOrderWhenItIsLifted) {
    // The threadsafe death-test style runs the child by starting the test binary again rather than
    // by a plain fork. The file-size limit and the ignored signal then stay in that child.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TempFolder folder;
    EXPECT_EXIT(std::exit(WritesAcrossAFileSizeLimit(folder / "t.kss")), testing::ExitedWithCode(0),
                "");
}

// As WritesAcrossAFileSizeLimit, with a time frame before each beacon and room left for the
// time frame but not for its beacon: the file must never end with a reception time whose beacon
// it does not hold (a reader would date the next frame written by it), and that time frame must
// stay with its beacon.
int CutsBackToTheLastWholeBeacon(const std::string& path) {
    std::signal(SIGXFSZ, SIG_IGN);
    LiveCaptureWriter capture;
    if (!capture.Create(path)) return 10;
    const Bytes t1 = TimeFrame("2024-05-01 12:00:01"), t2 = TimeFrame("2024-05-01 12:00:02"),
                t3 = TimeFrame("2024-05-01 12:00:03");
    if (!capture.Append(t1) || !capture.Append(Beacon(1))) return 11;
    const auto one_beacon = std::filesystem::file_size(path);
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    const rlimit lifted = limit;
    limit.rlim_cur = static_cast<rlim_t>(one_beacon + 100);  // t2 fits, its beacon does not
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 12;
    // t2 fits under the limit and is written. When beacon 2 fails, the file is cut back to
    // one_beacon, so t2 is removed too. FramesWritten drops back to 2 while t2 and beacon 2 are
    // the two kept frames. After the limit is lifted, all six frames appear in order.
    if (!capture.Append(t2)) return 13;
    if (capture.Append(Beacon(2))) return 14;
    if (std::filesystem::file_size(path) != one_beacon) return 15;
    if (capture.UnwrittenFrames() != 2 || capture.FramesWritten() != 2) return 16;
    if (setrlimit(RLIMIT_FSIZE, &lifted) != 0) return 17;
    if (!capture.Append(t3) || !capture.Append(Beacon(3))) return 18;
    const std::vector<Bytes> expected = {t1, Beacon(1), t2, Beacon(2), t3, Beacon(3)};
    if (SplitKissFrames(ReadWholeFile(path).bytes) != expected) return 19;
    if (capture.FramesWritten() != 6) return 20;
    return 0;
}

TEST(CaptureFileSizeLimitTest, ATimeFrameWhoseBeaconCannotBeWrittenIsCutOffAndKeptWithIt) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TempFolder folder;
    EXPECT_EXIT(std::exit(CutsBackToTheLastWholeBeacon(folder / "t.kss")),
                testing::ExitedWithCode(0), "");
}

// Quitting while the disk is still full: the kept frames, time frames and all, go to a file the
// user picks, never over the capture itself (which would lose what it holds).
int SavesTheKeptFramesElsewhere(const std::filesystem::path& folder) {
    std::signal(SIGXFSZ, SIG_IGN);
    const std::string path = (folder / "t.kss").string();
    LiveCaptureWriter capture;
    if (!capture.Create(path)) return 10;
    const Bytes t1 = TimeFrame("2024-05-01 12:00:01"), t2 = TimeFrame("2024-05-01 12:00:02"),
                t3 = TimeFrame("2024-05-01 12:00:03");
    if (!capture.Append(t1) || !capture.Append(Beacon(1, 4000))) return 11;
    const auto written = std::filesystem::file_size(path);
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    // The limit equals the capture's current size, so no frame can be added to it. The four kept
    // frames are smaller than t1 plus a 4000-byte beacon, so they fit in a file of their own.
    limit.rlim_cur = static_cast<rlim_t>(written);  // the kept frames fit in a file of their own
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 12;
    for (const Bytes& frame : {t2, Beacon(2), t3, Beacon(3)})
        if (capture.Append(frame)) return 13;
    std::filesystem::create_symlink(path, folder / "link.kss");
    std::string error;
    // Both the capture's own path and a symlink to it are refused, so the check looks at the file
    // the path reaches, not at the path text. Neither refusal nor the missing-folder refusal
    // touches the kept frames or the capture.
    for (const std::filesystem::path& same : {folder / "t.kss", folder / "link.kss"}) {
        if (capture.SaveUnwrittenTo(same.string(), error)) return 14;
        if (error.find("the capture itself") == std::string::npos) return 15;
    }
    if (capture.SaveUnwrittenTo((folder / "missing" / "kept.kss").string(), error)) return 16;
    if (error.find("No such file or directory") == std::string::npos) return 17;
    if (capture.UnwrittenFrames() != 4 || std::filesystem::file_size(path) != written) return 18;
    const std::string elsewhere = (folder / "kept.kss").string();
    // A successful save empties the kept frames. The new file holds exactly the four kept frames,
    // and the capture still holds only t1 and its beacon.
    if (!capture.SaveUnwrittenTo(elsewhere, error)) return 19;
    if (capture.UnwrittenFrames() != 0 || capture.UnwrittenBytes() != 0) return 20;
    const std::vector<Bytes> kept = {t2, Beacon(2), t3, Beacon(3)};
    if (SplitKissFrames(ReadWholeFile(elsewhere).bytes) != kept) return 21;
    const std::vector<Bytes> in_capture = {t1, Beacon(1, 4000)};
    if (SplitKissFrames(ReadWholeFile(path).bytes) != in_capture) return 22;
    return 0;
}

TEST(CaptureFileSizeLimitTest, TheKeptFramesAreSavedElsewhereButNeverOverTheCapture) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TempFolder folder;
    EXPECT_EXIT(std::exit(SavesTheKeptFramesElsewhere(folder.path())), testing::ExitedWithCode(0),
                "");
}

// A steady clock the test moves by hand.
struct ManualClock {
    // The time point sits behind a shared_ptr, so each clock copy that Get hands out shares it
    // with the test, and Advance is seen by the writer. It starts one hour after the steady
    // clock's epoch.
    std::shared_ptr<std::chrono::steady_clock::time_point> now =
        std::make_shared<std::chrono::steady_clock::time_point>(std::chrono::hours(1));
    SteadyClock Get() const {
        return [now = now] { return *now; };
    }
    void Advance(milliseconds by) const { *now += by; }
};

TEST(CaptureSyncTest, SyncsAtMostOncePerIntervalByTheInjectedClock) {
    TempFolder folder;
    ManualClock clock;
    std::atomic<int> syncs{0};
    // The counter is atomic because the injected sync function is called off the test's thread, as
    // the next test checks. Returning 0 reports success.
    LiveCaptureWriter capture(clock.Get(), [&](int) {
        ++syncs;
        return 0;
    });
    ASSERT_TRUE(capture.Create(folder / "t.kss"));
    struct Step {
        milliseconds advance;
        bool sync_starts;
    };
    // Trace: a sync starts at 0 ms. At 100 and 499 ms no sync starts. At 500 ms one does. At 999
    // ms, 499 ms after that sync, none starts. At 1599 ms one does. So a sync starts once 500 ms
    // have passed since the previous one. k is raised inside SCOPED_TRACE, so the beacons appended
    // are 1 to 6.
    const Step steps[] = {{milliseconds(0), true},    {milliseconds(100), false},
                          {milliseconds(399), false}, {milliseconds(1), true},
                          {milliseconds(499), false}, {milliseconds(600), true}};
    int k = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE("step " + std::to_string(k++));
        clock.Advance(step.advance);
        ASSERT_TRUE(capture.Append(Beacon(k)));
        EXPECT_TRUE(capture.SyncIfDue());
        // Unsynced is expected to be false as soon as a sync has started, and true when SyncIfDue
        // skips the sync and leaves the new frame unsynced.
        EXPECT_EQ(capture.Unsynced(), !step.sync_starts);
    }
    EXPECT_TRUE(capture.Sync());
    EXPECT_FALSE(capture.Unsynced());
    // Only at least one call of the injected function is required, not an exact count.
    EXPECT_GE(syncs.load(), 1);
}

TEST(CaptureSyncTest, SyncRunsOffTheCallersThread) {
    TempFolder folder;
    std::mutex mutex;
    std::vector<std::thread::id> threads;
    LiveCaptureWriter capture({}, [&](int) {
        std::lock_guard lock(mutex);
        threads.push_back(std::this_thread::get_id());
        return 0;
    });
    ASSERT_TRUE(capture.Create(folder / "t.kss"));
    ASSERT_TRUE(capture.Append(Beacon(1)));
    EXPECT_TRUE(capture.SyncIfDue());
    ASSERT_TRUE(capture.Append(Beacon(2)));
    EXPECT_TRUE(capture.Sync());
    std::lock_guard lock(mutex);
    ASSERT_FALSE(threads.empty());
    // Every thread that ran the sync function, whether through SyncIfDue or through Sync, must
    // differ from the test's own thread.
    for (const std::thread::id id : threads) EXPECT_NE(id, std::this_thread::get_id());
}

TEST(CaptureSyncTest, AFailedSyncShowsInTheErrorUntilASyncWorksAgain) {
    TempFolder folder;
    std::atomic<bool> failing{true};
    // While failing is set, the sync function reports EIO, which shows in Error as the system
    // text. A later successful Append does not clear that error. Only a working Sync clears it,
    // and EverFailed stays true afterwards.
    LiveCaptureWriter capture({}, [&](int) { return failing ? EIO : 0; });
    ASSERT_TRUE(capture.Create(folder / "t.kss"));
    ASSERT_TRUE(capture.Append(Beacon(1)));
    EXPECT_FALSE(capture.Sync());
    EXPECT_NE(capture.Error().find("Input/output error"), std::string::npos) << capture.Error();
    EXPECT_TRUE(capture.EverFailed());
    // A frame written does not say the earlier ones are on the disk.
    ASSERT_TRUE(capture.Append(Beacon(2)));
    EXPECT_FALSE(capture.Error().empty());
    failing = false;
    EXPECT_TRUE(capture.Sync());
    EXPECT_TRUE(capture.Error().empty()) << capture.Error();
    EXPECT_TRUE(capture.EverFailed());
}

TEST(CaptureSyncTest, NothingUnsyncedEvenRightAfterTheLastSync) {
    TempFolder folder;
    LiveCaptureWriter capture;
    ASSERT_TRUE(capture.Create(folder / "t.kss"));
    EXPECT_FALSE(capture.Unsynced());
    // The second round appends right after a sync. The frame still makes Unsynced true, and the
    // next Sync clears it again.
    for (int k = 1; k <= 2; ++k) {
        ASSERT_TRUE(capture.Append(Beacon(k)));
        EXPECT_TRUE(capture.Unsynced());
        EXPECT_TRUE(capture.Sync());
        EXPECT_FALSE(capture.Unsynced()) << "sync " << k;
    }
}

}  // namespace
}  // namespace okris
