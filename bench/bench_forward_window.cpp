// The window draining an outbox that holds 100,000 waiting beacons to a loopback HTTP server of
// its own (201 for SatNOGS, 204 for InfluxDB, kept-alive connections): whether it stays
// responsive meanwhile.
//   Drain: from the window's start until the server has every beacon. longest_turn_ms: the
//   longest the event loop was away (busiest_turn_cpu_ms: the most of the window thread's own CPU
//   time one turn took, which other processes on the machine do not inflate);
//   longest_redraw_ms: the longest a repaint of the client area and the indicator took, asked for
//   every 100 ms (longest_redraw_cpu_ms: its CPU time); sent_per_s: beacons delivered per second;
//   queue_s: filling the outbox beforehand, one Queue (one transaction) per beacon.
//
//   build/bin/bench_forward_window
//   OKRIS_BENCH_BEACONS=10000 build/bin/bench_forward_window
//   OKRIS_BENCH_INFLUX=1: InfluxDB on as well (batches of 500 points beside SatNOGS's one each).
//
// Runs offscreen; 127.0.0.1 only, every wait bounded.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "forward/forward_pump.h"
#include "forward/outbox.h"
#include "model/beacon_builder.h"
#include "support/loopback_listener.h"
#include "ui/main_window.h"
#include "window_bench_support.h"

namespace {

using okris::MainWindow;
using Clock = std::chrono::steady_clock;

// Answers every request at once, on kept-alive connections: the sender, not the server, is what
// is measured.
class AnsweringServer {
  public:
    // The listener's port is read back into port_, so Base() names the port actually in use;
    // connections are accepted on a thread of their own.
    AnsweringServer() {
        const auto listener = okris::test_support::ListenOnLoopback(0, 16);
        listen_fd_ = listener.fd;
        port_ = listener.port;
        acceptor_ = std::thread([this] { Accept(); });
    }
    // Order matters: stopping_ and shutting down the listening socket make a blocked accept4 fail
    // so Accept returns; joining it stops serving_ from growing; shutting down each client wakes
    // blocked recv calls so every Serve thread can be joined.
    ~AnsweringServer() {
        stopping_ = true;
        ::shutdown(listen_fd_, SHUT_RDWR);
        acceptor_.join();
        {
            const std::lock_guard lock(mutex_);
            for (int fd : clients_) ::shutdown(fd, SHUT_RDWR);
        }
        for (std::thread& t : serving_) t.join();
        ::close(listen_fd_);
    }

    std::string Base() const { return "http://127.0.0.1:" + std::to_string(port_); }
    std::int64_t SatnogsRequests() const { return satnogs_; }
    std::int64_t InfluxPoints() const { return influx_points_; }

  private:
    // Each connection is served on its own thread; clients_ and serving_ are guarded by mutex_
    // because the destructor walks them too.
    void Accept() {
        while (!stopping_) {
            const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) return;
            const std::lock_guard lock(mutex_);
            clients_.push_back(fd);
            serving_.emplace_back([this, fd] { Serve(fd); });
        }
    }
    // Buffers bytes until a full head is present, then reads the body named by Content-Length and
    // answers; leftover bytes stay in the buffer for the next request on the kept-alive
    // connection.
    void Serve(int fd) {
        std::string buffer;
        char chunk[65536];
        for (;;) {
            const auto head_end = buffer.find("\r\n\r\n");
            if (head_end == std::string::npos) {
                const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
                if (n <= 0) break;
                buffer.append(chunk, static_cast<std::size_t>(n));
                continue;
            }
            std::size_t length = 0;
            std::string head = buffer.substr(0, head_end);
            // The head is lowercased so the header name matches case-insensitively; the " /write"
            // path check below sees it lowercased as well.
            std::transform(head.begin(), head.end(), head.begin(), ::tolower);
            if (const auto at = head.find("content-length:"); at != std::string::npos)
                length = std::stoul(head.substr(at + 15));
            // If the client closes in the middle of a body, the connection is shut down and this
            // thread ends.
            while (buffer.size() < head_end + 4 + length) {
                const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
                if (n <= 0) return Close(fd);
                buffer.append(chunk, static_cast<std::size_t>(n));
            }
            const std::string body = buffer.substr(head_end + 4, length);
            buffer.erase(0, head_end + 4 + length);
            // A request line with " /write" counts as InfluxDB: one point per body line, so "a\nb"
            // counts 2 (a trailing newline would add one more). Any other request counts as one
            // SatNOGS beacon.
            const bool influx = head.find(" /write") != std::string::npos;
            if (influx)
                influx_points_ += 1 + std::count(body.begin(), body.end(), '\n');
            else
                ++satnogs_;
            const char* reply = influx ? "HTTP/1.1 204 No Content\r\nContent-Length: 0\r\n\r\n"
                                       : "HTTP/1.1 201 Created\r\nContent-Length: 0\r\n\r\n";
            // MSG_NOSIGNAL keeps a vanished client from raising SIGPIPE; a failed send ends the
            // connection.
            if (::send(fd, reply, std::strlen(reply), MSG_NOSIGNAL) <= 0) break;
        }
        Close(fd);
    }
    // Only shutdown, not close, so the descriptor number stays held while clients_ still lists it
    // for the destructor.
    void Close(int fd) { ::shutdown(fd, SHUT_RDWR); }

    int listen_fd_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stopping_{false};
    // Written by the serving threads and read by the benchmark thread's done() check.
    std::atomic<std::int64_t> satnogs_{0}, influx_points_{0};
    std::thread acceptor_;
    std::mutex mutex_;
    std::vector<int> clients_;
    std::vector<std::thread> serving_;
};

// This thread's CPU time: a turn's wall time also counts the time other processes had the core.
Clock::duration ThreadCpuTime() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
}

// The outbox path in the configuration is the same outbox.sqlite that FillOutbox fills, so the
// window starts with those beacons waiting.
std::string WriteConf(const QTemporaryDir& dir, const AnsweringServer& server, bool influx) {
    std::string text = "SATNOGS_FORWARD=YES\nSATNOGS_URL=" + server.Base() +
                       "/api/telemetry/\nSTATION_CALLSIGN=DL1ABC\nSTATION_LOCATOR=JO62qm\n"
                       "NORAD_QT7KVA=99991\nOUTBOX_PATH=" +
                       dir.filePath(QStringLiteral("outbox.sqlite")).toStdString() + "\n";
    if (influx) text += "INFLUX_URL=" + server.Base() + "/write?db=okris\n";
    const std::string path = dir.filePath(QStringLiteral("conf.ini")).toStdString();
    okris::bench::WriteCapture(QString::fromStdString(path),
                               std::vector<std::uint8_t>(text.begin(), text.end()));
    return path;
}

// Queues `count` distinct beacons as an earlier run would have left them, none sent. The seconds.
double FillOutbox(const std::string& conf, const QTemporaryDir& dir, int count) {
    okris::StationSettings station;
    okris::ApplyStationSettingsFile(conf, station);
    std::string error;
    auto outbox =
        okris::Outbox::Open(dir.filePath(QStringLiteral("outbox.sqlite")).toStdString(), error);
    // A negative time tells BM_Drain the outbox could not be filled.
    if (!outbox) return -1;
    okris::ForwardPump pump(*outbox, station);
    okris::BeaconContent content;
    const auto start = Clock::now();
    for (int k = 0; k < count; ++k) {
        content.raw[40] = k % 256;
        content.raw[5] = k;
        const std::vector<std::uint8_t> frame = okris::BuildBeaconFrame(content);
        okris::ReceivedBeacon beacon;
        beacon.reception_time = std::chrono::sys_seconds(std::chrono::seconds(1700000000 + k / 4));
        beacon.frame.assign(frame.begin() + 1, frame.end());
        pump.Queue(beacon, error);
        if (!error.empty()) return -1;
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Each iteration builds its own folder, server and filled outbox; the clock starts before the
// window is created, so the window's start-up is part of the drain.
void BM_Drain(benchmark::State& state, bool influx) {
    const int beacons = okris::bench::CaptureBeacons();
    for (auto _ : state) {
        QTemporaryDir dir;
        AnsweringServer server;
        const std::string conf = WriteConf(dir, server, influx);
        const double queue_s = FillOutbox(conf, dir, beacons);
        if (queue_s < 0) return state.SkipWithError("outbox not filled");

        const auto start = Clock::now();
        auto window = okris::bench::ShownWindow(dir.path());
        // Looked up by object name; its parent widget is what gets repainted.
        auto* indicator = window->findChild<QLabel*>(QStringLiteral("ForwardIndicatorText"));
        QTimer redraw;
        Clock::duration longest_redraw{}, longest_redraw_cpu{};
        // Every 100 ms, synchronously repaints the client area and the indicator's parent, keeping
        // the longest wall time and the longest thread CPU time of one repaint.
        QObject::connect(&redraw, &QTimer::timeout, [&] {
            const auto t = Clock::now();
            const auto cpu = ThreadCpuTime();
            window->ClientArea()->repaint();
            indicator->parentWidget()->repaint();
            longest_redraw = std::max(longest_redraw, Clock::now() - t);
            longest_redraw_cpu = std::max(longest_redraw_cpu, ThreadCpuTime() - cpu);
        });
        redraw.start(100);
        // A 10 ms timer makes WaitForMoreEvents return at least that often, so done() and the
        // deadline are checked even when nothing else arrives.
        QTimer tick;
        tick.start(10);
        auto last_turn = Clock::now();
        auto last_turn_cpu = ThreadCpuTime();
        Clock::duration longest_turn{}, busiest_turn_cpu{};
        // 60 s plus one second per 100 beacons: 100,000 beacons allow 1,060 s.
        const auto until = start + std::chrono::seconds(60 + beacons / 100);
        // Finished when the server has one SatNOGS request per beacon and, with InfluxDB on, at
        // least as many points.
        auto done = [&] {
            return server.SatnogsRequests() >= beacons &&
                   (!influx || server.InfluxPoints() >= beacons);
        };
        // A turn is the time between two returns from processEvents; both its wall time and the
        // thread's CPU time in it are kept at their maximum.
        while (!done() && Clock::now() < until) {
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
            const auto now = Clock::now();
            const auto cpu = ThreadCpuTime();
            longest_turn = std::max(longest_turn, now - last_turn);
            busiest_turn_cpu = std::max(busiest_turn_cpu, cpu - last_turn_cpu);
            last_turn = now;
            last_turn_cpu = cpu;
        }
        const double drain_s = std::chrono::duration<double>(Clock::now() - start).count();
        // With UseManualTime this drain time, not the benchmark's own clock, is the reported time.
        state.SetIterationTime(drain_s);
        state.counters["beacons"] = beacons;
        state.counters["queue_s"] = queue_s;
        state.counters["drain_s"] = drain_s;
        // Uses the SatNOGS request count, so Influx points do not raise the rate.
        state.counters["sent_per_s"] = static_cast<double>(server.SatnogsRequests()) / drain_s;
        if (influx) state.counters["influx_points"] = static_cast<double>(server.InfluxPoints());
        state.counters["longest_turn_ms"] =
            std::chrono::duration<double, std::milli>(longest_turn).count();
        state.counters["busiest_turn_cpu_ms"] =
            std::chrono::duration<double, std::milli>(busiest_turn_cpu).count();
        state.counters["longest_redraw_ms"] =
            std::chrono::duration<double, std::milli>(longest_redraw).count();
        state.counters["longest_redraw_cpu_ms"] =
            std::chrono::duration<double, std::milli>(longest_redraw_cpu).count();
        // The label shows the indicator's final text.
        state.SetLabel(indicator->text().toStdString());
        // A run that hit the deadline still reports its counters but is marked as failed.
        if (!done()) state.SkipWithError("not every beacon reached the server");
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Offscreen unless QT_QPA_PLATFORM already names a platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const bool influx = qEnvironmentVariableIntValue("OKRIS_BENCH_INFLUX") == 1;
    // 100,000 beacons give "Drain100k_satnogs"; 10,000 with InfluxDB give
    // "Drain10k_satnogs_influx".
    const std::string name = "Drain" + std::to_string(okris::bench::CaptureBeacons() / 1000) + "k" +
                             (influx ? "_satnogs_influx" : "_satnogs");
    // One iteration, timed by the drain time set in BM_Drain.
    benchmark::RegisterBenchmark(name.c_str(), BM_Drain, influx)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
