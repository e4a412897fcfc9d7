// A recording opened in the window's load: decoded on the load's thread into a capture of its
// own in the folder the load names, then read as that capture is. A cancel leaves nothing behind,
// a bad recording is told and the files after it still load.
#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <mutex>
#include <optional>

#include "audio/recording_load.h"
#include "core/capture_test_support.h"
#include "loading/file_load.h"
#include "loading/loaded_file.h"
#include "modulation/audio_files.h"
#include "modulation/modulator.h"
#include "readers/kiss_reader.h"
#include "readers/load_status.h"

namespace okris {
namespace {

using test_support::Beacon;
using test_support::FilesIn;
using test_support::TempFolder;

// A SatNOGS observation's name: the start comes from it, not from the file's age.
constexpr char kRecordingName[] = "satnogs_4242_2021-05-06T07-08-09.wav";

// Beacons 1 to `count` in G3RUH 9600 at 48 kHz, `silence` seconds after them.
void WriteRecording(const std::string& path, int count, double silence = 0.2,
                    modulation::AudioFormat format = modulation::AudioFormat::kWav) {
    // The recording opens with 0.2 s of silence, each beacon is followed by 0.1 s, and `silence`
    // seconds close it. A true result from WriteAudioFile fails the test.
    modulation::ModulatorSettings settings;
    modulation::Modulator modulator(settings);
    modulator.AppendSilence(0.2);
    for (int marker = 1; marker <= count; ++marker) {
        const std::vector<std::uint8_t> frame = Beacon(marker);
        modulator.AppendFrame(std::span(frame).subspan(1));  // no KISS type byte on the air
        modulator.AppendSilence(0.1);
    }
    modulator.AppendSilence(silence);
    ASSERT_FALSE(
        modulation::WriteAudioFile(path, modulator.Samples(), settings.sample_rate, format));
}

// What a load handed over, collected on the test's thread; `cancel_at` cancels the load from
// its own thread once a recording's decoding has told that many seconds.
class Collected {
  public:
    // The callbacks run on the load's thread, so each one takes mutex_. With no load handed to
    // CancelThrough nothing is ever cancelled, whatever `cancel_at` is. The decoder lambda
    // captures the folder by value because it is called after this method has returned.
    FileLoad::Callbacks Callbacks(const std::string& capture_folder, std::uint64_t cancel_at = 0) {
        return {.reading =
                    [this, cancel_at](const LoadStep& step) {
                        const std::scoped_lock lock(mutex_);
                        // Only steps counted in seconds come from a recording being decoded; the
                        // largest count seen is kept.
                        if (step.in_seconds) seconds_told = std::max(seconds_told, step.done);
                        if (load_ && step.in_seconds && step.done >= cancel_at) load_->Cancel();
                    },
                .file_read =
                    [this](LoadedFile file) {
                        const std::scoped_lock lock(mutex_);
                        files.push_back(std::move(file));
                    },
                .finished =
                    [this](bool cancelled) {
                        const std::scoped_lock lock(mutex_);
                        // Holding a value marks the load as over; the value records whether it was
                        // cancelled.
                        finished_ = cancelled;
                        changed_.notify_all();
                    },
                .decode_recording =
                    [capture_folder](const std::string& path, const RecordingGoOn& go_on) {
                        return audio::DecodeRecordingToCapture(path, capture_folder, go_on);
                    }};
    }
    // The pointer is set under the lock so the reading callback on the load's thread sees it, or
    // sees null and does not cancel.
    void CancelThrough(FileLoad& load) {
        const std::scoped_lock lock(mutex_);
        load_ = &load;
    }
    // Blocks until the finished callback has run, then returns its cancel flag. The tests use it
    // both to wait and to check how the load ended.
    bool WaitCancelled() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return finished_.has_value(); });
        return *finished_;
    }
    // The tests read these only after the load's scope has closed.
    std::vector<LoadedFile> files;
    std::uint64_t seconds_told = 0;

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::optional<bool> finished_;
    FileLoad* load_ = nullptr;
};

// Records are numbered from 1 up to RecordCount; the marker is the value of channel 40 that Beacon
// wrote.
std::vector<double> Markers(const Session& session) {
    std::vector<double> markers;
    for (std::int64_t n = 1; n <= session.store.RecordCount(); ++n)
        markers.push_back(test_support::MarkerOf(session.store[n]));
    return markers;
}

// Three beacons are decoded into a capture in a separate folder. The records merged into the
// window must match, time by time and cell by cell, those read back from that capture file.
TEST(RecordingLoad, GivesTheRecordsOfTheCaptureItMadeInTheFolderGiven) {
    TempFolder folder;
    const std::string recording = folder / kRecordingName;
    WriteRecording(recording, 3);
    const std::string captures = folder / "captures";
    std::filesystem::create_directory(captures);

    Session window;
    Collected collected;
    {
        FileLoad load(window, {{recording, FileFormat::AudioRecording}},
                      collected.Callbacks(captures));
        // The load is destroyed at the brace, before any of its results are checked.
        EXPECT_FALSE(collected.WaitCancelled());
    }
    ASSERT_EQ(collected.files.size(), 1u);
    EXPECT_TRUE(collected.files[0].summary.readable) << collected.files[0].summary.error;
    const std::string capture = captures + "/satnogs_4242_2021-05-06T07-08-09.kss";
    EXPECT_EQ(FilesIn(captures), std::vector<std::string>{"satnogs_4242_2021-05-06T07-08-09.kss"});
    EXPECT_EQ(collected.files[0].summary.path, capture);

    LoadedFileMerge merge(window, std::move(collected.files[0]));
    // Step returns true once the whole file has been merged; 1 << 20 is the budget of each step.
    while (!merge.Step(1 << 20)) {
    }
    Session read;
    ReadKissFile(read, capture);
    EXPECT_EQ(Markers(window), (std::vector<double>{1, 2, 3}));
    ASSERT_EQ(window.store.RecordCount(), read.store.RecordCount());
    for (std::int64_t n = 1; n <= read.store.RecordCount(); ++n) {
        EXPECT_EQ(window.store.CaptureTime(n), read.store.CaptureTime(n)) << "record " << n;
        EXPECT_TRUE(std::ranges::equal(window.store.Cells(n).All(), read.store.Cells(n).All()));
    }
    // Dated from the name's start, a fraction of a second of audio in.
    EXPECT_EQ(read.store.CaptureTime(1).substr(0, 16), "2021-05-06 07:08");
    EXPECT_EQ(window.workspace.InputPath, capture);
    EXPECT_EQ(window.display.status_line, recording + " decoded into " + capture);
}

// The capture goes next to the recording here, where pass.kss already exists, so it gets the
// number 2 and the existing file is untouched.
TEST(RecordingLoad, ATakenCaptureNameIsNumbered) {
    TempFolder folder;
    WriteRecording(folder / "pass.wav", 1);
    test_support::WriteFile(folder / "pass.kss", std::string_view("kept"));
    Session window;
    Collected collected;
    {
        FileLoad load(window, {{folder / "pass.wav", FileFormat::AudioRecording}},
                      collected.Callbacks(folder.path().string()));
        // Only the wait matters here; whether the load was cancelled is not checked.
        collected.WaitCancelled();
    }
    ASSERT_EQ(collected.files.size(), 1u);
    EXPECT_EQ(std::filesystem::path(collected.files[0].summary.path).filename(), "pass-2.kss");
    EXPECT_EQ(test_support::ReadFile(folder / "pass.kss"), "kept");
}

// The 4 s of trailing silence lets decoding report at least one second. The cancel then comes in
// the middle of the first recording, so the second entry, which is the same recording again, is
// never reached.
TEST(RecordingLoad, ACancelLeavesNoCaptureAndNoRecords) {
    TempFolder folder;
    const std::string recording = folder / kRecordingName;
    WriteRecording(recording, 2, 4.0);  // long enough to be told a second of it
    const std::string captures = folder / "captures";
    std::filesystem::create_directory(captures);
    Session window;
    Collected collected;
    LoadWorker worker;
    // The worker waits until the test holds the load: the cancel cannot come too late.
    std::promise<void> held;
    // The worker's first task blocks until the promise is set. That happens only after
    // CancelThrough, so the load cannot report its first second before the cancel target is in
    // place. A shared_future keeps the lambda copyable.
    worker.Post([ready = held.get_future().share()] { ready.wait(); });
    {
        FileLoad load(
            window,
            {{recording, FileFormat::AudioRecording}, {recording, FileFormat::AudioRecording}},
            collected.Callbacks(captures, 1), &worker);
        collected.CancelThrough(load);
        held.set_value();
        EXPECT_TRUE(collected.WaitCancelled());
    }
    EXPECT_GE(collected.seconds_told, 1u);
    // After a cancel nothing is handed over, and the partly written capture is removed from the
    // folder.
    EXPECT_TRUE(collected.files.empty());
    EXPECT_TRUE(FilesIn(captures).empty());
}

// The 100 bytes cut from the end come out of the 2 s of trailing silence, so the three beacons
// before it still decode. The file stays readable, yet its error reports the cut.
TEST(RecordingLoad, ACutShortRecordingKeepsItsRecordsAndIsTold) {
    TempFolder folder;
    const std::string recording = folder / "pass.flac";
    WriteRecording(recording, 3, 2.0, modulation::AudioFormat::kFlac);
    // Some of the silence at the end is gone; the header still promises it.
    std::filesystem::resize_file(recording, std::filesystem::file_size(recording) - 100);
    Session window;
    Collected collected;
    {
        FileLoad load(window, {{recording, FileFormat::AudioRecording}},
                      collected.Callbacks(folder.path().string()));
        EXPECT_FALSE(collected.WaitCancelled());
    }
    ASSERT_EQ(collected.files.size(), 1u);
    const ReadSummary& read = collected.files[0].summary;
    EXPECT_TRUE(read.readable);
    EXPECT_EQ(Markers(*collected.files[0].session), (std::vector<double>{1, 2, 3}));
    EXPECT_NE(read.error.find(recording + " is cut short"), std::string::npos) << read.error;
    // For a single file, the status after the load is exactly that file's error text.
    EXPECT_EQ(AfterLoadStatusText(std::span(&read, 1), "shown"), read.error);
}

// A case either writes `bytes` as bad.wav or, when the rate is set, one second of silence (as many
// zero samples as the rate).
struct BadCase {
    const char* name;
    std::string_view bytes;  // of "bad.wav"...
    int silent_wav_rate;     // ...or, when not 0, a second of silence at this rate
    const char* says;        // the reason given
};

class BadRecording : public ::testing::TestWithParam<BadCase> {};

// The bad recording is listed first, so the test also shows that its failure does not stop the
// load. Only the good recording leaves a capture in the folder.
TEST_P(BadRecording, IsToldAndTheNextFileStillLoads) {
    TempFolder folder;
    const std::string bad = folder / "bad.wav";
    if (GetParam().silent_wav_rate > 0) {
        const std::vector<float> silence(static_cast<std::size_t>(GetParam().silent_wav_rate));
        ASSERT_FALSE(modulation::WriteAudioFile(bad, silence, GetParam().silent_wav_rate,
                                                modulation::AudioFormat::kWav));
    } else {
        test_support::WriteFile(bad, GetParam().bytes);
    }
    WriteRecording(folder / kRecordingName, 2);
    const std::string captures = folder / "captures";
    std::filesystem::create_directory(captures);
    Session window;
    Collected collected;
    {
        FileLoad load(window,
                      {{bad, FileFormat::AudioRecording},
                       {folder / kRecordingName, FileFormat::AudioRecording}},
                      collected.Callbacks(captures));
        EXPECT_FALSE(collected.WaitCancelled());
    }
    ASSERT_EQ(collected.files.size(), 2u);
    const ReadSummary& told = collected.files[0].summary;
    EXPECT_FALSE(told.readable);
    EXPECT_EQ(told.path, bad);
    // UnreadableFileText joins "could not read", the path and the reason given by the decoder.
    EXPECT_EQ(UnreadableFileText(told), "could not read " + bad + ": " + GetParam().says);
    EXPECT_EQ(collected.files[0].session->store.RecordCount(), 0);
    EXPECT_TRUE(collected.files[1].summary.readable);
    EXPECT_EQ(Markers(*collected.files[1].session), (std::vector<double>{1, 2}));
    EXPECT_EQ(FilesIn(captures), std::vector<std::string>{"satnogs_4242_2021-05-06T07-08-09.kss"});
}

// Text and an empty file are refused as unknown formats; a 4000 Hz WAV falls below the 8000 to
// 192000 Hz range that is accepted.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadRecording,
    ::testing::Values(BadCase{"not_audio", "these are not samples", 0, "Format not recognised."},
                      BadCase{"empty", "", 0, "Format not recognised."},
                      BadCase{"rate_too_low", "", 4000,
                              "sample rate 4000 Hz is outside 8000 to 192000 Hz"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace okris
