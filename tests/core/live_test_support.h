// Streams cut into random pieces, loopback KISS servers and a running okris-cli for the live
// reception suites: 127.0.0.1 only, every wait bounded.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "../support/loopback_listener.h"
#include "capture_test_support.h"

extern char** environ;

namespace okris::test_support {

inline constexpr auto kGenerousWait = std::chrono::seconds(30);

// A live clock at 2024-05-01 12:34:56 UTC, one second more at every reading.
inline std::function<std::chrono::system_clock::time_point()> SteppingLiveClock() {
    return [ticks = std::make_shared<std::int64_t>(0)] {
        return std::chrono::system_clock::time_point(std::chrono::seconds(1714566896 + (*ticks)++));
    };
}

// Hands `bytes` to `fn` in order, in pieces of random length (1 to max_piece) that `seed` chooses.
// `fn` may return false to stop; the result is false then.
template <typename Fn>
bool ForEachRandomPiece(std::span<const std::uint8_t> bytes, unsigned seed, std::size_t max_piece,
                        Fn&& fn) {
    std::mt19937 random(seed);
    for (std::size_t at = 0; at < bytes.size();) {
        const auto piece =
            bytes.subspan(at, std::min<std::size_t>(bytes.size() - at, 1 + random() % max_piece));
        if constexpr (std::is_void_v<decltype(fn(piece))>)
            fn(piece);
        else if (!fn(piece))
            return false;
        at += piece.size();
    }
    return true;
}

inline bool SendAll(int fd, std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent <= 0) return false;
        bytes = bytes.subspan(static_cast<std::size_t>(sent));
    }
    return true;
}

// Sends all bytes in pieces of random length (1 to max_piece).
inline bool SendInRandomPieces(int fd, std::span<const std::uint8_t> bytes, unsigned seed,
                               std::size_t max_piece = 600) {
    return ForEachRandomPiece(bytes, seed, max_piece, [fd](std::span<const std::uint8_t> piece) {
        return SendAll(fd, piece);
    });
}

// A KISS TCP server on 127.0.0.1: each accepted client is handed to `serve` on the server's
// thread; the client socket is closed when it returns. Stops at destruction.
class LoopbackKissServer {
  public:
    using Serve = std::function<void(int client_fd, const std::atomic<bool>& stopping)>;

    explicit LoopbackKissServer(Serve serve, std::uint16_t port = 0) : serve_(std::move(serve)) {
        const LoopbackListener listener = ListenOnLoopback(port, 4);
        listen_fd_ = listener.fd;
        port_ = listener.port;
        thread_ = std::thread([this] { Run(); });
    }
    ~LoopbackKissServer() {
        stopping_ = true;
        ::shutdown(listen_fd_, SHUT_RDWR);
        thread_.join();
        ::close(listen_fd_);
    }
    LoopbackKissServer(const LoopbackKissServer&) = delete;
    LoopbackKissServer& operator=(const LoopbackKissServer&) = delete;

    std::uint16_t port() const { return port_; }
    std::string source() const { return "127.0.0.1:" + std::to_string(port_); }
    int clients() const { return clients_; }

  private:
    void Run() {
        while (!stopping_) {
            const int client = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) return;
            ++clients_;
            serve_(client, stopping_);
            ::close(client);
        }
    }

    Serve serve_;
    int listen_fd_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<int> clients_{0};
    std::thread thread_;
};

// Keeps a client connection open without sending until the server stops.
inline void HoldOpen(int fd, const std::atomic<bool>& stopping) {
    char byte;
    ::fcntl(fd, F_SETFL, O_NONBLOCK);
    while (!stopping && ::recv(fd, &byte, 1, 0) != 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

// okris-cli running in the background, its standard error in a file.
class CliProcess {
  public:
    // `stdout_fd`: the descriptor standard output goes to; -1: /dev/null.
    CliProcess(const std::vector<std::string>& args, const std::string& stderr_path,
               int stdout_fd = -1)
        : stderr_path_(stderr_path) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 2, stderr_path.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (stdout_fd >= 0)
            posix_spawn_file_actions_adddup2(&actions, stdout_fd, 1);
        else
            posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~CliProcess() {
        if (pid_ > 0 && !status_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    CliProcess(const CliProcess&) = delete;
    CliProcess& operator=(const CliProcess&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    std::string Stderr() const { return ReadFile(stderr_path_); }

    // True once standard error holds `text` `times` times; false after the generous wait or
    // when the process ended first.
    bool WaitForStderr(const std::string& text, int times = 1) {
        const auto until = std::chrono::steady_clock::now() + kGenerousWait;
        while (std::chrono::steady_clock::now() < until) {
            const std::string err = Stderr();
            int found = 0;
            for (std::size_t at = err.find(text); at != std::string::npos;
                 at = err.find(text, at + 1))
                ++found;
            if (found >= times) return true;
            if (Exited()) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    void Signal(int signal) { ::kill(pid_, signal); }

    // The exit code, or nullopt when the process did not end within `limit` (it is killed then)
    // or ended by a signal.
    std::optional<int> Wait(std::chrono::seconds limit = kGenerousWait) {
        const auto until = std::chrono::steady_clock::now() + limit;
        while (!Exited() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (!status_) {
            ::kill(pid_, SIGKILL);
            int s;
            ::waitpid(pid_, &s, 0);
            status_ = s;
            return std::nullopt;
        }
        if (!WIFEXITED(*status_)) return std::nullopt;
        return WEXITSTATUS(*status_);
    }
    bool KilledBy(int signal) const {
        return status_ && WIFSIGNALED(*status_) && WTERMSIG(*status_) == signal;
    }

  private:
    bool Exited() {
        if (status_) return true;
        int s;
        if (::waitpid(pid_, &s, WNOHANG) == pid_) status_ = s;
        return status_.has_value();
    }

    pid_t pid_ = -1;
    std::string stderr_path_;
    std::optional<int> status_;
};

}  // namespace okris::test_support
