// A Dire Wolf (Debian package direwolf, 1.6) run as a KISS TCP server from a folder of its own,
// its audio written into its standard input, stopped by its PID.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <span>
#include <string>

namespace okris::direwolf_test {

// The program on PATH, if any.
std::optional<std::string> FindProgram(const std::string& name);

class DireWolfProcess {
  public:
    // Writes `folder`/direwolf.conf (9600 baud G3RUH, raw S16_LE mono audio at `sample_rate` on
    // standard input, KISS on TCP port `kiss_port`, no AGW port, no bit fixing) and starts
    // `program` in `folder` with its output in `folder`/direwolf.log.
    DireWolfProcess(const std::string& program, const std::filesystem::path& folder, int kiss_port,
                    int sample_rate);
    ~DireWolfProcess();
    DireWolfProcess(const DireWolfProcess&) = delete;
    DireWolfProcess& operator=(const DireWolfProcess&) = delete;

    bool started() const { return pid_ > 0; }
    std::string Log() const;
    // True once the log holds `text`; false when Dire Wolf ended first or after a generous wait.
    bool WaitForLog(const std::string& text);
    // Writes all of `audio` into Dire Wolf's input and keeps the input open, so Dire Wolf stays up.
    // False when Dire Wolf took nothing for a generous wait or closed its input.
    bool Play(std::span<const std::uint8_t> audio);
    // Frames Dire Wolf reports having decoded so far.
    int FramesDecoded() const;
    // Closes its input and ends it by its PID: SIGTERM, then SIGKILL after a generous wait.
    void Stop();

  private:
    bool Running();

    std::filesystem::path log_path_;
    pid_t pid_ = -1;
    int audio_fd_ = -1;
};

}  // namespace okris::direwolf_test
