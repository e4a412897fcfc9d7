// The window opening a 1,000,000-beacon capture while it receives live from a loopback KISS
// server of its own (a beacon every 20 ms): the load time, from the command to the merged records
// shown (load_s), and the longest the event loop went without coming back meanwhile
// (longest_turn_ms; the window must answer within 100 ms all through the load).
//
//   build/bin/bench_load_window
//   OKRIS_BENCH_BEACONS=100000 build/bin/bench_load_window     (another capture size)
//
// Runs offscreen; 127.0.0.1 only, every wait bounded.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "../tests/core/live_test_support.h"
#include "transport/live_run.h"
#include "ui/main_window.h"
#include "varying_beacons.h"
#include "window_bench_support.h"

namespace {

using okris::MainWindow;
using okris::test_support::LoopbackKissServer;
using Clock = std::chrono::steady_clock;

// Upper bound for every wait in this file: PumpUntil uses it by default, so a connection, frame or
// load that never comes ends as a skipped iteration instead of hanging.
constexpr auto kWait = std::chrono::seconds(120);

struct Bench {
    // A positive OKRIS_BENCH_BEACONS sets the capture size; if it is unset, zero or negative, the
    // size is 1,000,000.
    int beacons = qEnvironmentVariableIntValue("OKRIS_BENCH_BEACONS") > 0
                      ? qEnvironmentVariableIntValue("OKRIS_BENCH_BEACONS")
                      : 1000000;
    // Holds the capture file and is also given to each window as its directory; it lives as long
    // as main's Bench.
    QTemporaryDir dir;
    // The path WriteCapture returned; if it is empty, main exits with 1 before registering
    // anything.
    std::string capture;
};

template <typename Done>
bool PumpUntil(Done done, Clock::duration wait = kWait) {
    // Forwards to the shared helper with a 5 ms interval; callers treat a false result as a
    // timeout.
    return okris::bench::PumpUntil(done, wait, std::chrono::milliseconds(5));
}

void BM_OpenWhileLive(benchmark::State& state, const Bench& bench) {
    // 256 single-beacon frames, each built from a different start index and without time frames,
    // are built here once so the server thread only replays them.
    std::vector<std::vector<std::uint8_t>> ring;
    for (int k = 0; k < 256; ++k)
        ring.push_back(okris::bench::VaryingBeacons(k, 1, /*time_frames=*/false));
    // Sends ring[k % 256] every 20 ms until stopping is set or a send fails; at k = 300, for
    // example, it sends ring[44].
    LoopbackKissServer server([&](int fd, const std::atomic<bool>& stopping) {
        for (std::size_t k = 0; !stopping; ++k) {
            if (!okris::bench::SendAll(fd, ring[k % ring.size()])) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    for (auto _ : state) {
        state.PauseTiming();
        auto window = okris::bench::ShownWindow(bench.dir.path());
        // Returning after SkipWithError leaves the benchmark, so no later iteration runs.
        if (!window->ConnectKiss(server.source())) return state.SkipWithError("no connection");
        const auto written = [&] { return window->Live()->Status().frames_written; };
        // Waits until two frames have been written so the live feed is running before the load;
        // frames_before lets the later counter count only frames that arrive during the load.
        if (!PumpUntil([&] { return written() >= 2; })) return state.SkipWithError("no frames");
        const std::int64_t frames_before = written();
        bool finished = false;
        // Connected before OpenFiles so that a load that finishes at once still sets finished.
        QObject::connect(window.get(), &MainWindow::loadFinished, [&] { finished = true; });
        state.ResumeTiming();

        const auto start = Clock::now();
        window->OpenFiles({bench.capture});
        auto last_turn = Clock::now();
        // OpenFiles runs without the event loop, so its own duration is the first turn.
        Clock::duration longest_turn = last_turn - start;  // the command itself
        // Each predicate call is one pump step, so the gap between two calls is one turn; calls at
        // 0, 5 and 130 ms give a longest turn of 125 ms.
        const bool done = PumpUntil([&] {
            const auto now = Clock::now();
            longest_turn = std::max(longest_turn, now - last_turn);
            last_turn = now;
            return finished;
        });
        const double load_s = std::chrono::duration<double>(Clock::now() - start).count();

        state.PauseTiming();
        if (!done) return state.SkipWithError("the load did not end");
        // Uses >= because live records may be added on top of the capture's beacons.
        if (window->session().store.RecordCount() < bench.beacons)
            return state.SkipWithError("not loaded");
        state.counters["load_s"] = load_s;
        state.counters["longest_turn_ms"] =
            std::chrono::duration<double, std::milli>(longest_turn).count();
        // Frames written while the load ran show whether reception kept going.
        state.counters["live_frames_during_load"] = static_cast<double>(written() - frames_before);
        window->DisconnectKiss();
        window.reset();
        state.ResumeTiming();
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Bench bench;
    bench.capture = okris::bench::WriteCapture(
        bench.dir.filePath(QStringLiteral("pass.kss")),
        okris::bench::VaryingBeacons(0, bench.beacons, /*time_frames=*/true));
    if (bench.capture.empty()) return 1;
    // The name is in thousands: 1,000,000 beacons give OpenWhileLive1000k. Real time is used
    // because the work spans the event loop and the server thread.
    benchmark::RegisterBenchmark(
        ("OpenWhileLive" + std::to_string(bench.beacons / 1000) + "k").c_str(), BM_OpenWhileLive,
        std::cref(bench))
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(3);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
