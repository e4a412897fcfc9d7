/*
 * Runs an influxd server as a child process for tests and talks to its HTTP API over loopback. The
 * constructor writes a config into the given folder and spawns influxd with its output sent to a
 * log in that folder. WaitUntilReady polls /ping until the server answers or exits, Query posts
 * statements through HttpExchange, and Kill or the destructor ends the process. pid_ is shared by
 * these methods; it stays -1 whenever no live child is held, so later calls do nothing to a
 * process that is gone.
 */
#include "influxd_process.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

extern char** environ;

namespace okris::influx_test {
namespace {

// Hang guards only: influxd starts within a second or two on a healthy machine.
constexpr auto kGenerousWait = std::chrono::seconds(60);

void WriteConfig(const std::filesystem::path& folder, std::uint16_t http_port,
                 std::uint16_t rpc_port) {
    const std::string dir = folder.string();
    std::ofstream out(folder / "influxdb.conf");
    out << "reporting-disabled = true\n"
        << "bind-address = \"127.0.0.1:" << rpc_port << "\"\n"
        << "[meta]\n  dir = \"" << dir << "/meta\"\n"
        << "[data]\n  dir = \"" << dir << "/data\"\n  wal-dir = \"" << dir << "/wal\"\n"
        << "  query-log-enabled = false\n"
        << "[http]\n  enabled = true\n  bind-address = \"127.0.0.1:" << http_port << "\"\n"
        << "  log-enabled = false\n"
        << "[monitor]\n  store-enabled = false\n"
        << "[continuous_queries]\n  enabled = false\n"
        << "[subscriber]\n  enabled = false\n"
        << "[logging]\n  level = \"warn\"\n";
}

}  // namespace

// Percent-encodes every byte except the unreserved set A-Z, a-z, 0-9 and "-_.~", using uppercase
// hex; for example a space becomes "%20" and "=" becomes "%3D".
std::string UrlEncoded(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') ||
            b == '-' || b == '_' || b == '.' || b == '~') {
            out.push_back(c);
        } else {
            out.push_back('%');
            // High nibble, then low nibble: byte 0xE9 gives "E" then "9".
            out.push_back(kHex[b >> 4]);
            out.push_back(kHex[b & 15]);
        }
    }
    return out;
}

// Returns status 0 with an empty body when connecting or sending fails or the reply is not HTTP.
HttpAnswer HttpExchange(std::uint16_t port, std::string_view method, std::string_view target,
                        std::string_view body) {
    HttpAnswer answer;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // A server that accepts but never answers must not hold the test.
    const timeval timeout{30, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return answer;
    }
    // HTTP/1.0 with "Connection: close" makes the server close after its reply, which is what ends
    // the receive loop below.
    std::string request = std::string(method) + " " + std::string(target) +
                          " HTTP/1.0\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
    if (!body.empty())
        request += "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                   std::to_string(body.size()) + "\r\n";
    request += "\r\n";
    request += body;
    // send may take only part of the request, so this loops until every byte is out.
    for (std::size_t at = 0; at < request.size();) {
        const ssize_t sent = ::send(fd, request.data() + at, request.size() - at, MSG_NOSIGNAL);
        if (sent <= 0) {
            ::close(fd);
            return answer;
        }
        at += static_cast<std::size_t>(sent);
    }
    std::string reply;
    char buffer[65536];
    // Reads until the peer closes (0), an error occurs, or the 30 second receive timeout expires.
    for (ssize_t got; (got = ::recv(fd, buffer, sizeof buffer, 0)) > 0;)
        reply.append(buffer, static_cast<std::size_t>(got));
    ::close(fd);
    // "HTTP/1.x NNN ...", headers, blank line, body.
    if (reply.size() < 12 || !reply.starts_with("HTTP/")) return answer;
    // The three digits after "HTTP/1.1 " sit at offsets 9 to 11, so "HTTP/1.1 204 No Content"
    // gives 204.
    answer.status = std::stoi(reply.substr(9, 3));
    const std::size_t end = reply.find("\r\n\r\n");
    if (end != std::string::npos) answer.body = reply.substr(end + 4);
    return answer;
}

InfluxdProcess::InfluxdProcess(const std::filesystem::path& folder, std::uint16_t http_port,
                               std::uint16_t rpc_port)
    : folder_(folder), http_port_(http_port) {
    WriteConfig(folder, http_port, rpc_port);
    const std::string config = (folder / "influxdb.conf").string();
    const std::string log = (folder / "influxd.log").string();
    // argv points into the strings of `args`, so `args` must stay alive until posix_spawn has
    // returned.
    std::vector<std::string> args = {kInfluxd, "-config", config};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child gets stdin from /dev/null and stdout in append mode to influxd.log, with stderr
    // duplicated onto it. It starts in `folder`.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    // On failure pid_ is set to -1, so WaitUntilReady returns false at once and Kill does nothing.
    if (posix_spawn(&pid_, kInfluxd, &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
}

InfluxdProcess::~InfluxdProcess() {
    Kill();
}

// Polls every 50 ms. A 204 from /ping means ready. A child already exited is reaped here and pid_
// cleared, so Kill will not signal that PID later.
bool InfluxdProcess::WaitUntilReady() {
    const auto until = std::chrono::steady_clock::now() + kGenerousWait;
    while (pid_ > 0 && std::chrono::steady_clock::now() < until) {
        if (HttpExchange(http_port_, "GET", "/ping").status == 204) return true;
        if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
            pid_ = -1;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

HttpAnswer InfluxdProcess::Query(std::string_view statement, std::string_view database) {
    // epoch=ms makes the time column integer milliseconds rather than RFC3339 text.
    std::string target = "/query?epoch=ms";
    if (!database.empty()) target += "&db=" + UrlEncoded(database);
    return HttpExchange(http_port_, "POST", target, "q=" + UrlEncoded(statement));
}

// The whole log as text. It is empty when the log file cannot be opened.
std::string InfluxdProcess::Log() const {
    std::ifstream in(folder_ / "influxd.log");
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void InfluxdProcess::Kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

}  // namespace okris::influx_test
