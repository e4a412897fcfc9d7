// One HTTP request and what came back, as plain data: the core decides what to send and what an
// answer means, the Qt adapter only carries it.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace okris {

struct HttpRequest {
    std::string method = "POST";
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;  // e.g. {"Content-Type", "..."}
    std::string body;
};

struct HttpReply {
    int status = 0;               // 0: no HTTP answer (refused, reset, timed out, TLS failure)
    std::string transport_error;  // why there was no answer (never containing a secret)
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;  // names as received
    // Header value by name, ignoring case; empty when absent.
    std::string Header(std::string_view name) const;
};

// Retry-After in seconds (the delta-seconds form; an HTTP date is read as well), or nothing.
std::optional<std::chrono::seconds> RetryAfter(const HttpReply& reply,
                                               std::chrono::system_clock::time_point now);

}  // namespace okris
