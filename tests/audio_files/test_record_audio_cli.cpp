// okris-cli --record-audio at its edges: a folder it cannot write and a FLAC it cannot create
// fail at the start with the reason and exit status 1, leaving nothing behind; audio in which
// nothing decoded is kept while its empty capture goes.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "audio_files/cli_run.h"

namespace okris {
namespace {

namespace fs = std::filesystem;
using test_support::Quoted;
using test_support::TempFolder;

// A second of silence (48,000 samples) piped into okris-cli --audio - --record-audio --record
// `folder`, run as `user` (empty: as the test runs).
test_support::CliRun RecordSilence(const TempFolder& home, const fs::path& folder,
                                   const std::string& as_user) {
    const std::string command = "cd " + Quoted(home.path().string()) +
                                " && head -c 96000 /dev/zero | env LC_ALL=C " + as_user + " " +
                                Quoted(OKRIS_BIN_DIR "/okris-cli") +
                                " --audio - --record-audio --record " + Quoted(folder.string()) +
                                " >" + Quoted(home / ".stdout") + " 2>" + Quoted(home / ".stderr");
    const int status = std::system(command.c_str());
    test_support::CliRun run;
    run.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.err = test_support::ReadFile(home / ".stderr");
    return run;
}

std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string LiveName(std::time_t at, const char* extension) {
    std::tm utc{};
    gmtime_r(&at, &utc);
    char name[64];
    std::strftime(name, sizeof name, "okris-live-%Y%m%d-%H%M%S", &utc);
    return std::string(name) + extension;
}

TEST(RecordAudioCliTest, AFolderItCannotWriteFailsBeforeAnything) {
    TempFolder home;
    const fs::path folder = home / "read-only";
    fs::create_directory(folder);
    ::chmod(folder.c_str(), 0555);
    // Root writes anywhere: the run is then made as nobody.
    std::string as_user;
    if (::geteuid() == 0) {
        if (std::system("command -v setpriv >/dev/null") != 0)
            GTEST_SKIP() << "running as root without setpriv to run okris-cli as another user";
        as_user = "setpriv --reuid=65534 --regid=65534 --clear-groups";
        ::chmod(home.path().c_str(), 0755);
    }
    const test_support::CliRun run = RecordSilence(home, folder, as_user);
    EXPECT_EQ(run.exit_status, 1) << run.err;
    EXPECT_NE(run.err.find("okris-cli: cannot write to the capture folder " + folder.string()),
              std::string::npos)
        << run.err;
    EXPECT_TRUE(Names(folder).empty());
}

TEST(RecordAudioCliTest, AFlacItCannotCreateFailsAndLeavesNoCapture) {
    TempFolder home;
    const fs::path folder = home / "caps";
    fs::create_directory(folder);
    // Folders in the way of the FLAC of every capture name of the next two minutes: a bound for
    // a slow start, not a guess at its speed.
    const std::time_t now = std::time(nullptr);
    std::vector<std::string> in_the_way;
    for (std::time_t t = now; t < now + 120; ++t) {
        in_the_way.push_back(LiveName(t, ".flac"));
        fs::create_directory(folder / in_the_way.back());
    }
    std::sort(in_the_way.begin(), in_the_way.end());
    const test_support::CliRun run = RecordSilence(home, folder, "");
    EXPECT_EQ(run.exit_status, 1) << run.err;
    const std::size_t at =
        run.err.find("okris-cli: cannot create " + folder.string() + "/okris-live-");
    ASSERT_NE(at, std::string::npos) << run.err;
    EXPECT_NE(run.err.find(".flac: File exists", at), std::string::npos) << run.err;
    EXPECT_EQ(Names(folder), in_the_way);  // no capture, no table
}

TEST(RecordAudioCliTest, AudioWithNothingDecodedIsKeptAndItsEmptyCaptureRemoved) {
    TempFolder home;
    const fs::path folder = home / "caps";
    const test_support::CliRun run = RecordSilence(home, folder, "");
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_NE(run.err.find("nothing was received: the empty capture"), std::string::npos)
        << run.err;
    std::string flac;
    for (const std::string& name : Names(folder)) {
        EXPECT_FALSE(name.ends_with(".kss")) << name;
        if (name.ends_with(".flac")) flac = (folder / name).string();
    }
    ASSERT_FALSE(flac.empty());
    SF_INFO info{};
    SNDFILE* file = sf_open(flac.c_str(), SFM_READ, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    sf_close(file);
    EXPECT_EQ(info.frames, 48000);
    EXPECT_EQ(info.samplerate, 48000);
    EXPECT_EQ(info.channels, 1);
}

}  // namespace
}  // namespace okris
