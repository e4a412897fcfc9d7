// tests/support/fake_http_server.py run from a temporary folder for the okris-cli forwarding
// suites: started on 127.0.0.1, its request log read back, stopped by its PID. Every wait is
// bounded.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "capture_test_support.h"

// The process environment, handed unchanged to the spawned server by posix_spawnp in
// FakeHttpServer's constructor.
extern char** environ;

namespace okris::test_support {

// One request as the server logged it.
struct LoggedRequest {
    // Copied from the log line's string members of these names; a member the line lacks leaves its
    // field empty.
    std::string method, path, query, body;
    // Filled from the one member whose value is an object, whatever that member's key is.
    std::map<std::string, std::string> headers;
};

// Reads the flat JSON objects the server writes (string values, one nested object of strings).
class JsonLine {
  public:
    // Keeps only a view, so the text must outlive the parser; at_ is never reset, so each parser
    // reads its text once.
    explicit JsonLine(std::string_view text) : text_(text) {}

    // Parses the whole line as one object and returns nullopt on any syntax error, so a damaged
    // line is dropped rather than half-read; text after the closing brace is not looked at.
    std::optional<LoggedRequest> Request() {
        LoggedRequest request;
        std::map<std::string, std::string> fields;
        if (!Object(fields, &request.headers)) return std::nullopt;
        // operator[] inserts an empty string for a key the line lacks, so a request logged without
        // "query" gets an empty query rather than a failure.
        request.method = fields["method"];
        request.path = fields["path"];
        request.query = fields["query"];
        request.body = fields["body"];
        return request;
    }

  private:
    // Skips only spaces and newlines; a tab or carriage return between tokens is taken as content,
    // and the next Take then fails.
    void Blanks() {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\n')) ++at_;
    }
    // Consumes `c` after any blanks and reports whether it was there; on a mismatch only the
    // blanks are consumed, so the caller can try another character at the same place, as Object
    // does with ',' and '}'.
    bool Take(char c) {
        Blanks();
        if (at_ >= text_.size() || text_[at_] != c) return false;
        ++at_;
        return true;
    }
    bool String(std::string& out) {
        if (!Take('"')) return false;
        while (at_ < text_.size()) {
            const char c = text_[at_++];
            if (c == '"') return true;
            if (c != '\\') {
                out.push_back(c);
                continue;
            }
            // A backslash as the last character leaves the string unterminated.
            if (at_ >= text_.size()) return false;
            const char e = text_[at_++];
            if (e == 'u') {
                if (at_ + 4 > text_.size()) return false;
                const unsigned code = std::stoul(std::string(text_.substr(at_, 4)), nullptr, 16);
                at_ += 4;
                // The server's bodies are ASCII; anything else only needs to stay recognisable.
                out.push_back(code < 0x80 ? static_cast<char>(code) : '?');
            } else {
                out.push_back(e == 'n' ? '\n' : e == 't' ? '\t' : e == 'r' ? '\r' : e);
            }
        }
        // Reached only when the text ends inside the string.
        return false;
    }
    // `nested` takes the one member whose value is an object.
    bool Object(std::map<std::string, std::string>& fields,
                std::map<std::string, std::string>* nested) {
        if (!Take('{')) return false;
        // An empty object "{}" succeeds and adds no fields.
        if (Take('}')) return true;
        do {
            std::string key;
            // Keys go through String too, so escapes in a key are decoded before it is used in
            // `fields`.
            if (!String(key) || !Take(':')) return false;
            Blanks();
            if (at_ < text_.size() && text_[at_] == '{') {
                // Any value starting with '{' goes to `nested`, whatever its key; the nested call
                // gets nullptr, so an object two levels deep fails the whole parse, and so does
                // any object value when `nested` is null.
                if (!nested || !Object(*nested, nullptr)) return false;
            } else if (!String(fields[key])) {
                return false;
            }
        } while (Take(','));
        // After the last member only a closing brace ends the object; after a trailing comma the
        // loop runs again and String fails on the '}'.
        return Take('}');
    }

    std::string_view text_;
    // Read position in text_; every step moves it forward and none moves it back.
    std::size_t at_ = 0;
};

// "a=1&b=%20x" as a map, percent-decoded ("+" is a blank).
inline std::map<std::string, std::string> FormFields(std::string_view body) {
    // Turns '+' into a blank and "%XY" into the byte with hex value XY: "%20x" gives " x".
    const auto decode = [](std::string_view text) {
        std::string out;
        for (std::size_t k = 0; k < text.size(); ++k) {
            if (text[k] == '+') {
                out.push_back(' ');
            } else if (text[k] == '%' && k + 2 < text.size()) {
                out.push_back(
                    static_cast<char>(std::stoi(std::string(text.substr(k + 1, 2)), nullptr, 16)));
                // Skips the two hex digits just consumed.
                k += 2;
            } else {
                out.push_back(text[k]);
            }
        }
        return out;
    };
    std::map<std::string, std::string> fields;
    // Splits on '&', then each pair at its first '='. "a=1&b=%20x" gives {a: "1", b: " x"}. A pair
    // without '=' maps its key to an empty value, a repeated key keeps the later value, and an
    // empty pair such as the middle of "a=1&&b=2" adds the empty key.
    while (!body.empty()) {
        const std::size_t amp = body.find('&');
        const std::string_view pair = body.substr(0, amp);
        const std::size_t eq = pair.find('=');
        fields[decode(pair.substr(0, eq))] =
            eq == std::string_view::npos ? std::string() : decode(pair.substr(eq + 1));
        // When no '&' is left the pair was the last, and the empty body ends the loop.
        body = amp == std::string_view::npos ? std::string_view() : body.substr(amp + 1);
    }
    return fields;
}

// A loopback port nobody listens on (bound, then closed); `type` SOCK_DGRAM for a UDP one.
inline std::uint16_t UnusedLoopbackPort(int type = SOCK_STREAM) {
    const int fd = ::socket(AF_INET, type | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // Port 0 in `address` lets the kernel pick a free port on bind; getsockname then reads back
    // which one it picked.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    // Once the socket is closed nothing here is bound to the port; the number is converted from
    // network byte order.
    return ntohs(address.sin_port);
}

// fake_http_server.py with `script` (JSON), in its own temporary folder; on `port` when given.
class FakeHttpServer {
  public:
    // Writes the script, spawns python3 with the server and the folder's file paths, then polls
    // the port file every 10 ms for up to 30 s. The port is always taken from that file, whatever
    // `port` was. A failed spawn or a missing port file does not throw: listening() stays false
    // instead.
    explicit FakeHttpServer(const std::string& script, std::uint16_t port = 0) {
        // Written before the spawn, so the file exists by the time the server is started with its
        // path.
        WriteFile(folder_ / "script.json", script);
        // OKRIS_SOURCE_DIR is a string literal, joined to the script path at compile time.
        const std::vector<std::string> args = {
            "python3",     OKRIS_SOURCE_DIR "/tests/support/fake_http_server.py",
            "--port-file", folder_ / "port",
            "--log",       folder_ / "log.jsonl",
            "--script",    folder_ / "script.json",
            "--port",      std::to_string(port)};
        std::vector<char*> argv;
        // The pointers point into `args`, which lives until the constructor returns, after the
        // spawn.
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        // The argument list must end with a null pointer.
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Standard output is discarded; standard error goes to stderr.txt, where Stderr() can show
        // why a server did not come up.
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, (folder_ / "stderr.txt").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // posix_spawnp looks python3 up in PATH; on failure pid_ is set to -1, so the wait below
        // is skipped and Stop() does nothing.
        if (posix_spawnp(&pid_, "python3", &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (pid_ > 0 && port_ == 0 && std::chrono::steady_clock::now() < until) {
            const std::string text = ReadFile(folder_ / "port");
            // An empty read means the server has not written the file yet; otherwise the text is
            // parsed as a decimal port.
            if (!text.empty()) port_ = static_cast<std::uint16_t>(std::stoi(text));
            // Sleeps only while no port is known, so finding one ends the loop at once.
            if (port_ == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    // Kills the server even when the test fails early, so no server process outlives its test.
    ~FakeHttpServer() { Stop(); }
    // Not copyable: two copies would both kill and reap the same PID.
    FakeHttpServer(const FakeHttpServer&) = delete;
    FakeHttpServer& operator=(const FakeHttpServer&) = delete;

    // False when the spawn failed or no port file appeared within 30 s.
    bool listening() const { return port_ != 0; }
    std::uint16_t port() const { return port_; }
    std::string Url(std::string_view path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
    }
    std::string Stderr() const { return ReadFile(folder_ / "stderr.txt"); }

    // Parses every finished log line; lines JsonLine cannot read are skipped, so the result can be
    // shorter than RequestCount().
    std::vector<LoggedRequest> Requests() const {
        std::vector<LoggedRequest> requests;
        std::istringstream lines(ReadFile(folder_ / "log.jsonl"));
        // A line still being written has no line end yet: it is left for the next look.
        for (std::string line; std::getline(lines, line);)
            if (auto request = JsonLine(line).Request()) requests.push_back(std::move(*request));
        return requests;
    }
    // Counts newline characters, that is finished lines, without parsing them.
    std::size_t RequestCount() const {
        const std::string log = ReadFile(folder_ / "log.jsonl");
        return static_cast<std::size_t>(std::count(log.begin(), log.end(), '\n'));
    }
    // True once the log holds `count` requests; false after `limit`.
    bool WaitForRequests(std::size_t count,
                         std::chrono::seconds limit = std::chrono::seconds(30)) const {
        const auto until = std::chrono::steady_clock::now() + limit;
        // The count is checked before the time, so a log that is already complete gives true even
        // with a zero limit; otherwise it polls every 10 ms.
        while (RequestCount() < count) {
            if (std::chrono::steady_clock::now() > until) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }

    // SIGKILL ends the server at once, and waitpid reaps it so no zombie remains; pid_ is -1
    // afterwards, so a second call, such as the destructor's, does nothing.
    void Stop() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

  private:
    // Holds the script, port file, log and stderr file; it is destroyed only after the destructor
    // body has killed the server.
    TempFolder folder_;
    // -1 whenever no server process is running.
    pid_t pid_ = -1;
    // 0 until the port file has been read; listening() and Url() depend on it.
    std::uint16_t port_ = 0;
};

}  // namespace okris::test_support
