// An InfluxDB 1.x server (Debian package influxdb) run from a folder of its own on loopback ports
// the test chose, and a minimal HTTP client for its API. Stopped by its PID.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace okris::influx_test {

inline constexpr const char* kInfluxd = "/usr/bin/influxd";

struct HttpAnswer {
    int status = 0;  // 0: no answer
    std::string body;
};

// One request to 127.0.0.1:`port` on a connection of its own.
HttpAnswer HttpExchange(std::uint16_t port, std::string_view method, std::string_view target,
                        std::string_view body = {});

std::string UrlEncoded(std::string_view text);

class InfluxdProcess {
  public:
    // Writes `folder`/influxdb.conf (meta, data and WAL in `folder`, HTTP on `http_port`, the RPC
    // service on `rpc_port`, nothing else listening, no reporting) and starts influxd with it.
    InfluxdProcess(const std::filesystem::path& folder, std::uint16_t http_port,
                   std::uint16_t rpc_port);
    ~InfluxdProcess();
    InfluxdProcess(const InfluxdProcess&) = delete;
    InfluxdProcess& operator=(const InfluxdProcess&) = delete;

    // True once /ping answers 204; false when influxd ended first or after a generous wait.
    bool WaitUntilReady();
    // A statement through /query (POST, so CREATE works too), the answer's JSON.
    HttpAnswer Query(std::string_view statement, std::string_view database = {});
    std::string Log() const;
    // Ends it by its PID at once (SIGKILL), as a crash or a power cut would.
    void Kill();

  private:
    std::filesystem::path folder_;
    std::uint16_t http_port_;
    pid_t pid_ = -1;
};

}  // namespace okris::influx_test
