/*
 * Runs Dire Wolf as a child process for a test. The constructor writes its config, opens a pipe
 * for its audio and spawns it in its folder, with its output going to a log file. Play pushes
 * audio through the pipe's write end, while WaitForLog and FramesDecoded read that log back from
 * disk. Running reaps the child and sets pid_ to -1 once it has ended. Stop, also called by the
 * destructor, closes the pipe before signalling, so Dire Wolf sees the end of its input first.
 */
#include "direwolf_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>
#include <vector>

// The environment handed to posix_spawn, so Dire Wolf inherits the test's own.
extern char** environ;

namespace okris::direwolf_test {
namespace {

// Hang guards only: on a healthy run each wait ends within a second or two.
constexpr auto kGenerousWait = std::chrono::seconds(30);
// How long WaitForLog and Stop sleep between checks.
constexpr auto kPollInterval = std::chrono::milliseconds(20);

void WriteConfig(const std::filesystem::path& path, int kiss_port, int sample_rate) {
    std::ofstream out(path);
    out << "ADEVICE stdin null\n"
        << "ARATE " << sample_rate << "\n"
        << "ACHANNELS 1\n"
        << "CHANNEL 0\n"
        << "MYCALL N0CALL\n"
        << "MODEM 9600\n"
        // A frame with a bad check is dropped rather than mended, as a clean signal needs no
        // mending.
        << "FIX_BITS 0\n"
        << "AGWPORT 0\n"
        << "KISSPORT " << kiss_port << "\n";
}

// Writes to a pipe whose reader is gone fail with EPIPE here instead of ending the test by SIGPIPE.
class SigpipeHeld {
  public:
    // Blocks SIGPIPE for the calling thread only, keeping the old mask to restore.
    SigpipeHeld() {
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe, &previous_);
    }
    // A SIGPIPE raised while blocked stays pending and would be delivered on unblocking, so it is
    // taken off with a zero-timeout wait before the old mask comes back.
    ~SigpipeHeld() {
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        const timespec none{};
        while (sigtimedwait(&pipe, nullptr, &none) == SIGPIPE) {
        }
        pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    }
    SigpipeHeld(const SigpipeHeld&) = delete;
    SigpipeHeld& operator=(const SigpipeHeld&) = delete;

  private:
    sigset_t previous_;
};

}  // namespace

std::optional<std::string> FindProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    // An unset PATH falls back to a fixed list, and an empty entry stands for the current folder.
    std::istringstream folders(path ? path : "/usr/local/bin:/usr/bin:/bin");
    for (std::string folder; std::getline(folders, folder, ':');) {
        const std::string candidate = (folder.empty() ? std::string(".") : folder) + "/" + name;
        // The first entry holding an executable file of that name is returned.
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return std::nullopt;
}

DireWolfProcess::DireWolfProcess(const std::string& program, const std::filesystem::path& folder,
                                 int kiss_port, int sample_rate)
    : log_path_(folder / "direwolf.log") {
    // Dire Wolf is started with -c direwolf.conf in this folder, so the file must exist before the
    // spawn.
    WriteConfig(folder / "direwolf.conf", kiss_port, sample_rate);
    int audio[2];
    // Without a pipe nothing is spawned: pid_ and audio_fd_ stay -1, so started() is false and
    // Play returns false.
    if (::pipe2(audio, O_CLOEXEC) != 0) return;
    // The write end stays in this process, non-blocking so Play waits in poll rather than stalling
    // in write; O_CLOEXEC keeps it out of the child, which would otherwise hold its own input
    // open.
    audio_fd_ = audio[1];
    ::fcntl(audio_fd_, F_SETFL, O_NONBLOCK);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // In the child the read end becomes standard input, the log opens as standard output, standard
    // error joins it, and the working folder becomes `folder`, in this order.
    posix_spawn_file_actions_adddup2(&actions, audio[0], 0);
    posix_spawn_file_actions_addopen(&actions, 1, log_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    // -t 0: no colours in the log; -q d: no APRS decoding of the beacons' binary information.
    std::vector<std::string> args = {program, "-c", "direwolf.conf", "-t", "0", "-q", "d"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // posix_spawn does no PATH search, so `program` must be a path such as FindProgram returns;
    // pid_ -1 marks a failed spawn.
    if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ) != 0)
        pid_ = -1;
    // Once the parent also drops its read end, a write after Dire Wolf ends fails with EPIPE
    // instead of filling the pipe.
    posix_spawn_file_actions_destroy(&actions);
    ::close(audio[0]);
}

DireWolfProcess::~DireWolfProcess() {
    Stop();
}

std::string DireWolfProcess::Log() const {
    // Reads the whole log again on each call; a missing file gives an empty string.
    std::ifstream in(log_path_, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool DireWolfProcess::Running() {
    if (pid_ <= 0) return false;
    int status;
    // WNOHANG returns 0 while the child runs; once it is reaped, pid_ becomes -1 and later calls
    // take it as ended without waiting on that PID again.
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return false;
    }
    return true;
}

bool DireWolfProcess::WaitForLog(const std::string& text) {
    const auto until = std::chrono::steady_clock::now() + kGenerousWait;
    while (std::chrono::steady_clock::now() < until) {
        if (Log().find(text) != std::string::npos) return true;
        // The log is read once more after the exit, as Dire Wolf may have written the text just
        // before it ended.
        if (!Running()) return Log().find(text) != std::string::npos;
        std::this_thread::sleep_for(kPollInterval);
    }
    return false;
}

bool DireWolfProcess::Play(std::span<const std::uint8_t> audio) {
    if (audio_fd_ < 0) return false;
    const SigpipeHeld held;
    // The deadline moves forward on every write that takes bytes, so it bounds a stall, not the
    // whole playback.
    auto until = std::chrono::steady_clock::now() + kGenerousWait;
    while (!audio.empty()) {
        pollfd ready{audio_fd_, POLLOUT, 0};
        // The 100 ms timeout lets the loop check the deadline and whether Dire Wolf still runs
        // even while the pipe stays full.
        const int waiting = ::poll(&ready, 1, 100);
        if (waiting < 0 && errno != EINTR) return false;
        if (waiting > 0) {
            const ssize_t written = ::write(audio_fd_, audio.data(), audio.size());
            if (written < 0 && errno != EAGAIN && errno != EINTR) return false;  // EPIPE: it ended
            if (written > 0) {
                // A partial write leaves the rest of the span for the next round.
                audio = audio.subspan(static_cast<std::size_t>(written));
                until = std::chrono::steady_clock::now() + kGenerousWait;
            }
        }
        if (std::chrono::steady_clock::now() > until || !Running()) return false;
    }
    return true;
}

int DireWolfProcess::FramesDecoded() const {
    const std::string log = Log();
    int count = 0;
    // Searching on from at + 1 counts each occurrence once.
    for (auto at = log.find(" audio level = "); at != std::string::npos;
         at = log.find(" audio level = ", at + 1))
        ++count;
    return count;
}

void DireWolfProcess::Stop() {
    // Closing the input first gives Dire Wolf the end of its input before any signal.
    if (audio_fd_ >= 0) {
        ::close(audio_fd_);
        audio_fd_ = -1;
    }
    if (!Running()) return;
    ::kill(pid_, SIGTERM);
    const auto until = std::chrono::steady_clock::now() + kGenerousWait;
    while (Running() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(kPollInterval);
    // Still running after the wait: SIGKILL, then a blocking waitpid reaps it.
    if (Running()) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
}

}  // namespace okris::direwolf_test
