// A PulseAudio server of the test's own (Debian pulseaudio), started before the QApplication so
// that Qt Multimedia finds it: a null sink "okris_test" at 48,000 Hz mono and, over its monitor
// (Qt lists no monitors), the source "okris_test_in", a sound card input to the window; a native
// socket in a temporary folder (HOME and XDG_RUNTIME_DIR too).
// Stopped by its PID. When it cannot start (no pulseaudio, refused), Reason() says why.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace okris::testing {

inline constexpr const char* kPulseSink = "okris_test";
inline constexpr const char* kPulseSinkArguments =
    "sink_name=okris_test rate=48000 channels=1 format=s16le";
inline constexpr const char* kPulseSource = "okris_test_in";
inline constexpr const char* kPulseSourceModule = "module-remap-source";
inline constexpr const char* kPulseSourceArguments =
    "master=okris_test.monitor source_name=okris_test_in rate=48000 channels=1 format=s16le";

class PulseServer {
  public:
    PulseServer() {
        char folder_template[] = "/tmp/okris-pulse-XXXXXX";
        if (!::mkdtemp(folder_template)) {
            reason_ = "no temporary folder";
            return;
        }
        folder_ = folder_template;
        const std::string program = FindOnPath("pulseaudio");
        if (program.empty()) {
            reason_ = "pulseaudio is not installed (Debian package pulseaudio)";
            return;
        }
        if (FindOnPath("pactl").empty() || FindOnPath("pacat").empty()) {
            reason_ = "pactl and pacat are not installed (Debian package pulseaudio-utils)";
            return;
        }
        socket_ = (folder_ / "native").string();
        std::ofstream(folder_ / "test.pa")
            << "load-module module-null-sink " << kPulseSinkArguments << "\n"
            << "load-module " << kPulseSourceModule << " " << kPulseSourceArguments << "\n"
            << "load-module module-native-protocol-unix auth-anonymous=1 socket=" << socket_
            << "\n";
        pid_ = ::fork();
        if (pid_ == 0) {
            if (::chdir(folder_.c_str()) != 0) ::_exit(126);
            const int log = ::open("pulseaudio.log", O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(log, 1);
            ::dup2(log, 2);
            ::setenv("HOME", folder_.c_str(), 1);
            ::setenv("XDG_RUNTIME_DIR", folder_.c_str(), 1);
            ::unsetenv("PULSE_SERVER");
            ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
            // A user's server of its own; as root it warns and runs all the same.
            ::execl(program.c_str(), "pulseaudio", "--daemonize=no", "--exit-idle-time=-1", "-n",
                    "--system=no", "--use-pid-file=no", "--disable-shm=yes", "-F", "test.pa",
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // Up to 20 s for the server to answer: a bound for a stuck start, not its speed.
        for (int k = 0; k < 200; ++k) {
            if (Exited()) {
                reason_ = "pulseaudio ended at its start: " + Log();
                return;
            }
            if (Pactl("info") == 0) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        reason_ = "pulseaudio did not answer: " + Log();
    }
    ~PulseServer() {
        Stop();
        std::error_code ignored;
        if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
    }
    PulseServer(const PulseServer&) = delete;
    PulseServer& operator=(const PulseServer&) = delete;

    // Empty when it runs.
    const std::string& Reason() const { return reason_; }
    std::string ServerAddress() const { return "unix:" + socket_; }
    const std::filesystem::path& Folder() const { return folder_; }
    std::string Log() const {
        std::ifstream in(folder_ / "pulseaudio.log");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // pactl ARGS against this server; its exit status (-1: it could not run).
    int Pactl(const std::string& args) const { return Shell("pactl " + args + " >/dev/null 2>&1"); }
    // Plays raw S16LE mono 48 kHz from `file` into the null sink and waits for its end.
    int Play(const std::filesystem::path& file) const {
        return Shell(std::string("pacat --playback --device=") + kPulseSink +
                     " --format=s16le --rate=48000 --channels=1 --raw '" + file.string() +
                     "' >/dev/null 2>&1");
    }

    void Stop() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        for (int k = 0; k < 100 && !Exited(); ++k)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (!Exited()) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        pid_ = -1;
    }

  private:
    static std::string FindOnPath(const std::string& name) {
        const char* path = std::getenv("PATH");
        std::string rest = path ? path : "/usr/bin:/bin";
        while (!rest.empty()) {
            const std::size_t colon = rest.find(':');
            const std::string dir = rest.substr(0, colon);
            rest = colon == std::string::npos ? std::string() : rest.substr(colon + 1);
            const std::string candidate = dir + "/" + name;
            if (!dir.empty() && ::access(candidate.c_str(), X_OK) == 0) return candidate;
        }
        return {};
    }
    int Shell(const std::string& command) const {
        const std::string line = "PULSE_SERVER='" + ServerAddress() + "' " + command;
        const int status = std::system(line.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    bool Exited() {
        if (pid_ <= 0) return true;
        return ::waitpid(pid_, nullptr, WNOHANG) == pid_ ? (pid_ = -1, true) : false;
    }

    std::filesystem::path folder_;
    std::string socket_;
    std::string reason_;
    pid_t pid_ = -1;
};

}  // namespace okris::testing
