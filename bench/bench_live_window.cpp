// The window receiving live from a loopback KISS server of its own, over a 100,000-beacon
// capture already open:
//   FrameToWindow: one beacon sent, until the record counter and the scroll bar show it, painted.
//   Sustained: the server paces 2,000 beacons/s for 10 s; whether the window kept up, the longest
//   the event loop was away (longest_turn_ms; of it, the window thread's own CPU time:
//   longest_turn_cpu_ms; the most CPU time one turn took: busiest_turn_cpu_ms) and how its
//   resident memory moved.
//
//   build/bin/bench_live_window [--benchmark_filter=...]
//   OKRIS_BENCH_BEACONS=10000 OKRIS_BENCH_LIVE_SECONDS=3 build/bin/bench_live_window
//   OKRIS_BENCH_RANDOM=1 build/bin/bench_live_window: the capture's and the live beacons' raw
//     fields random over their whole range (seeded, the same every run) instead of slowly varying
//     values; the worst input for the chart and the table, which speed goals must also hold on.
//
// Runs offscreen; 127.0.0.1 only, every wait bounded.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <fstream>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "../tests/core/live_test_support.h"
#include "ui/main_window.h"
#include "varying_beacons.h"
#include "window_bench_support.h"

namespace {

using okris::MainWindow;
using okris::test_support::LoopbackKissServer;
using Clock = std::chrono::steady_clock;

constexpr auto kWait = std::chrono::seconds(30);

struct Bench {
    int beacons = okris::bench::CaptureBeacons();
    double seconds = 10;
    bool random = qEnvironmentVariableIntValue("OKRIS_BENCH_RANDOM") == 1;
    QTemporaryDir dir;
    std::string capture;
};

constexpr std::uint64_t kCaptureSeed = 1;
constexpr std::uint64_t kLiveSeed = 2;  // and up, one per frame of the ring

std::vector<std::uint8_t> CaptureBytes(const Bench& bench) {
    return bench.random
               ? okris::bench::RandomBeacons(0, bench.beacons, /*time_frames=*/false, kCaptureSeed)
               : okris::bench::VaryingBeacons(0, bench.beacons, /*time_frames=*/false);
}

// One beacon's KISS frame each, sent in turn and over again.
std::vector<std::vector<std::uint8_t>> FrameRing(const Bench& bench) {
    std::vector<std::vector<std::uint8_t>> ring;
    for (int k = 0; k < 256; ++k)
        ring.push_back(bench.random
                           ? okris::bench::RandomBeacons(k, 1, /*time_frames=*/false,
                                                         kLiveSeed + static_cast<std::uint64_t>(k))
                           : okris::bench::VaryingBeacons(k, 1, /*time_frames=*/false));
    return ring;
}

// This thread's CPU time: a turn's wall time also counts the time other processes had the core.
Clock::duration ThreadCpuTime() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
}

std::int64_t ResidentBytes() {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:") {
            std::int64_t kib = 0;
            status >> kib;
            return kib * 1024;
        }
        status.ignore(4096, '\n');
    }
    return 0;
}

template <typename Done>
bool PumpUntil(Done done, Clock::duration wait = kWait) {
    return okris::bench::PumpUntil(done, wait, std::chrono::milliseconds(20));
}

std::unique_ptr<MainWindow> WindowWithCapture(const Bench& bench) {
    auto window = okris::bench::ShownWindow(bench.dir.path());
    okris::bench::OpenAndWait(*window, {bench.capture});
    QApplication::processEvents();
    return window;
}

std::string CounterText(std::int64_t n) {
    return "#" + std::to_string(n) + " / " + std::to_string(n);
}

// `gap` before each frame: none gives back-to-back frames, which wait for the window's redraw
// interval; a gap longer than that interval is a frame of a real pass, which shows at once.
void BM_FrameToWindow(benchmark::State& state, const Bench& bench, std::chrono::milliseconds gap) {
    const auto ring = FrameRing(bench);
    std::atomic<int> requested{0}, sent{0};
    LoopbackKissServer server([&](int fd, const std::atomic<bool>& stopping) {
        while (!stopping) {
            if (sent < requested) {
                if (!okris::bench::SendAll(fd, ring[static_cast<std::size_t>(sent % 256)])) return;
                ++sent;
            } else {
                std::this_thread::sleep_for(std::chrono::microseconds(100));
            }
        }
    });
    auto window = WindowWithCapture(bench);
    const std::int64_t loaded = window->session().store.RecordCount();
    if (loaded != bench.beacons) return state.SkipWithError("capture not loaded");
    auto* counter = window->findChild<QLineEdit*>(QStringLiteral("Text2"));
    auto* scroll = window->findChild<QScrollBar*>(QStringLiteral("HScroll1"));
    scroll->setValue(static_cast<int>(loaded));  // on the last record: the view follows
    if (!window->ConnectKiss(server.source())) return state.SkipWithError("no connection");
    if (!PumpUntil([&] { return server.clients() == 1; }))
        return state.SkipWithError("not connected");

    double to_store_ms = 0;
    for (auto _ : state) {
        const auto quiet_until = Clock::now() + gap;
        PumpUntil([&] { return Clock::now() >= quiet_until; });
        const std::int64_t expected = window->session().store.RecordCount() + 1;
        const std::string shown = CounterText(expected);
        const auto start = Clock::now();
        ++requested;
        std::optional<Clock::time_point> stored;
        const bool ok = PumpUntil([&] {
            if (!stored && window->session().store.RecordCount() >= expected) stored = Clock::now();
            return counter->text().toStdString() == shown && scroll->value() == expected;
        });
        QApplication::processEvents();  // the repaint
        if (!ok || !stored) return state.SkipWithError("the beacon was not shown");
        to_store_ms += std::chrono::duration<double, std::milli>(*stored - start).count();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
    state.counters["to_store_ms"] =
        benchmark::Counter(to_store_ms, benchmark::Counter::kAvgIterations);
    window->DisconnectKiss();
}

void BM_Sustained(benchmark::State& state, const Bench& bench, int per_second) {
    const auto ring = FrameRing(bench);
    const auto duration = std::chrono::duration<double>(bench.seconds);
    std::atomic<bool> go{false}, finished{false};
    std::atomic<std::int64_t> sent{0};
    LoopbackKissServer server([&](int fd, const std::atomic<bool>& stopping) {
        while (!go && !stopping) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const auto start = Clock::now();
        std::vector<std::uint8_t> batch;
        while (!stopping) {
            const auto elapsed = std::chrono::duration<double>(Clock::now() - start);
            const bool last = elapsed >= duration;
            const auto due =
                static_cast<std::int64_t>((last ? duration : elapsed).count() * per_second);
            batch.clear();
            for (std::int64_t k = sent; k < due; ++k) {
                const auto& frame = ring[static_cast<std::size_t>(k % 256)];
                batch.insert(batch.end(), frame.begin(), frame.end());
            }
            if (!batch.empty() && !okris::bench::SendAll(fd, batch)) break;
            sent = due;
            if (last) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        finished = true;
        okris::test_support::HoldOpen(fd, stopping);
    });
    auto window = WindowWithCapture(bench);
    const std::int64_t loaded = window->session().store.RecordCount();
    if (loaded != bench.beacons) return state.SkipWithError("capture not loaded");
    auto* counter = window->findChild<QLineEdit*>(QStringLiteral("Text2"));
    window->findChild<QScrollBar*>(QStringLiteral("HScroll1"))->setValue(static_cast<int>(loaded));
    if (!window->ConnectKiss(server.source())) return state.SkipWithError("no connection");
    if (!PumpUntil([&] { return server.clients() == 1; }))
        return state.SkipWithError("not connected");

    for (auto _ : state) {
        const std::int64_t rss_start = ResidentBytes();
        std::int64_t rss_middle = 0, max_lag = 0;
        const auto start = Clock::now();
        // The longest the event loop went without coming back: a redraw or a decode burst that
        // kept the window from answering.
        auto last_turn = start;
        auto last_turn_cpu = ThreadCpuTime();
        Clock::duration longest_turn{}, longest_turn_cpu{}, busiest_turn_cpu{};
        go = true;
        PumpUntil(
            [&] {
                const auto now = Clock::now();
                const auto cpu = ThreadCpuTime();
                if (now - last_turn > longest_turn) {
                    longest_turn = now - last_turn;
                    longest_turn_cpu = cpu - last_turn_cpu;
                }
                busiest_turn_cpu = std::max(busiest_turn_cpu, cpu - last_turn_cpu);
                last_turn = now;
                last_turn_cpu = cpu;
                const std::int64_t lag = sent - (window->session().store.RecordCount() - loaded);
                max_lag = std::max(max_lag, lag);
                if (!rss_middle && Clock::now() - start >= duration / 2)
                    rss_middle = ResidentBytes();
                return finished.load();
            },
            std::chrono::duration_cast<Clock::duration>(duration) + kWait);
        const double send_seconds = std::chrono::duration<double>(Clock::now() - start).count();
        const std::int64_t total = sent;
        const std::int64_t lag_at_end = total - (window->session().store.RecordCount() - loaded);
        const std::int64_t rss_end = ResidentBytes();
        // Then until the window shows the last one.
        const std::string last = CounterText(loaded + total);
        const auto drain = Clock::now();
        const bool shown = PumpUntil([&] { return counter->text().toStdString() == last; });
        const double shown_after_ms =
            std::chrono::duration<double, std::milli>(Clock::now() - drain).count();
        const std::int64_t received = window->session().store.RecordCount() - loaded;

        state.counters["sent"] = static_cast<double>(total);
        state.counters["received"] = static_cast<double>(received);
        state.counters["send_s"] = send_seconds;
        state.counters["sent_per_s"] = static_cast<double>(total) / send_seconds;
        state.counters["max_lag"] = static_cast<double>(max_lag);
        state.counters["lag_at_end"] = static_cast<double>(lag_at_end);
        state.counters["shown_after_ms"] = shown ? shown_after_ms : -1;
        state.counters["longest_turn_ms"] =
            std::chrono::duration<double, std::milli>(longest_turn).count();
        // The window's own work in that turn, and in the turn that took the most of it.
        state.counters["longest_turn_cpu_ms"] =
            std::chrono::duration<double, std::milli>(longest_turn_cpu).count();
        state.counters["busiest_turn_cpu_ms"] =
            std::chrono::duration<double, std::milli>(busiest_turn_cpu).count();
        state.counters["rss_start_MB"] = rss_start / 1e6;
        state.counters["rss_mid_MB"] = rss_middle / 1e6;
        state.counters["rss_end_MB"] = rss_end / 1e6;
        state.counters["bytes_per_record"] =
            received ? static_cast<double>(rss_end - rss_start) / static_cast<double>(received) : 0;
        if (!shown) state.SkipWithError("the last beacon was not shown");
    }
    window->DisconnectKiss();
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Bench bench;
    if (const int s = qEnvironmentVariableIntValue("OKRIS_BENCH_LIVE_SECONDS"); s > 0)
        bench.seconds = s;
    const std::string size =
        std::to_string(bench.beacons / 1000) + "k" + (bench.random ? "_random" : "");
    bench.capture = okris::bench::WriteCapture(bench.dir.filePath(QStringLiteral("pass.kss")),
                                               CaptureBytes(bench));
    if (bench.capture.empty()) return 1;

    using benchmark::RegisterBenchmark;
    for (const int gap_ms : {0, 300})
        RegisterBenchmark(("FrameToWindow" + size + "/gap_ms:" + std::to_string(gap_ms)).c_str(),
                          BM_FrameToWindow, std::cref(bench), std::chrono::milliseconds(gap_ms))
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(20);
    RegisterBenchmark(("Sustained" + size + "/2000_per_s").c_str(), BM_Sustained, std::cref(bench),
                      2000)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
