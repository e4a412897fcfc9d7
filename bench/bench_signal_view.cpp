// The live audio view's cost: SignalMonitor::Add() of a second of audio in 1,024-sample blocks
// (a datagram's worth) at 8, 48 and 192 kHz; the panel's Show() of a full 30 s waterfall with a
// new row, drawn (the queued replot and the widget's paint), against one with nothing new; and a
// window tick at 192 kHz, a quarter second of audio added and shown, as a share of its quarter
// second. Runs offscreen.
#include <benchmark/benchmark.h>

#include <qcustomplot.h>

#include <QApplication>
#include <QSignalSpy>
#include <cstdint>
#include <span>
#include <vector>

#include "signal_monitor/generated_audio.h"
#include "signal_monitor/signal_monitor.h"
#include "ui/signal_panel.h"

namespace {

constexpr std::size_t kBlock = 1024;

// Receiver noise with the two AFSK tones in turn, a second of it.
std::vector<std::int16_t> Audio(int sample_rate, double seconds) {
    auto samples = okris::test::Noise(sample_rate, 2000, seconds);
    const auto tone = okris::test::Tone(sample_rate, 1200, 3000, seconds);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        samples[i] = static_cast<std::int16_t>(samples[i] / 2 + tone[i]);
    }
    return samples;
}

void AddInBlocks(okris::SignalMonitor& monitor, std::span<const std::int16_t> samples) {
    for (std::size_t next = 0; next < samples.size(); next += kBlock) {
        monitor.Add(samples.subspan(next, std::min(kBlock, samples.size() - next)));
    }
}

void BM_AddOneSecond(benchmark::State& state) {
    const auto rate = static_cast<int>(state.range(0));
    const auto second = Audio(rate, 1.0);
    okris::SignalMonitor monitor(rate);
    for (auto _ : state) {
        AddInBlocks(monitor, second);
        benchmark::DoNotOptimize(monitor.RowsAdded());
    }
    // Seconds of audio a second of this thread's time takes in.
    state.counters["x_real_time"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(second.size()));
}
BENCHMARK(BM_AddOneSecond)->Arg(8000)->Arg(48000)->Arg(192000)->Unit(benchmark::kMillisecond);

void BM_LevelReading(benchmark::State& state) {
    okris::SignalMonitor monitor(192000);
    AddInBlocks(monitor, Audio(192000, 1.0));
    for (auto _ : state) benchmark::DoNotOptimize(monitor.Level());
}
BENCHMARK(BM_LevelReading);

struct ShownPanel {
    okris::SignalPanel panel;
    QCustomPlot* plot = nullptr;

    ShownPanel() {
        panel.resize(900, 450);
        panel.show();
        plot = panel.findChild<QCustomPlot*>(QStringLiteral("waterfall"));
        QCoreApplication::processEvents();
    }
};

// A full waterfall, then per iteration a new row and its drawing.
void BM_ShowFullWaterfall(benchmark::State& state) {
    const auto rate = static_cast<int>(state.range(0));
    okris::SignalMonitor monitor(rate);
    AddInBlocks(monitor, Audio(rate, 31.0));
    const auto row = Audio(rate, 0.1);
    ShownPanel shown;
    QSignalSpy replots(shown.plot, &QCustomPlot::afterReplot);
    for (auto _ : state) {
        state.PauseTiming();
        AddInBlocks(monitor, row);
        state.ResumeTiming();
        shown.panel.Show(monitor, okris::audio::Modem::kAuto);
        QCoreApplication::processEvents();
    }
    state.counters["replots"] = static_cast<double>(replots.count());
    state.counters["rows"] = monitor.WaterfallRows().Rows();
}
BENCHMARK(BM_ShowFullWaterfall)->Arg(48000)->Arg(192000)->Unit(benchmark::kMillisecond);

void BM_ShowUnchanged(benchmark::State& state) {
    okris::SignalMonitor monitor(192000);
    AddInBlocks(monitor, Audio(192000, 31.0));
    ShownPanel shown;
    shown.panel.Show(monitor, okris::audio::Modem::kAuto);
    QCoreApplication::processEvents();
    QSignalSpy replots(shown.plot, &QCustomPlot::afterReplot);
    for (auto _ : state) {
        shown.panel.Show(monitor, okris::audio::Modem::kAuto);
        QCoreApplication::processEvents();
    }
    state.counters["replots"] = static_cast<double>(replots.count());
}
BENCHMARK(BM_ShowUnchanged)->Unit(benchmark::kMicrosecond);

// What the window's thread does per 250 ms timer tick at 192 kHz: the tick's audio added, the
// panel shown and drawn. busy_share: that time over the tick's 0.25 s.
void BM_WindowTick192k(benchmark::State& state) {
    constexpr double kTick = 0.25;
    okris::SignalMonitor monitor(192000);
    AddInBlocks(monitor, Audio(192000, 31.0));
    const auto tick_audio = Audio(192000, kTick);
    ShownPanel shown;
    for (auto _ : state) {
        AddInBlocks(monitor, tick_audio);
        shown.panel.Show(monitor, okris::audio::Modem::kAuto);
        QCoreApplication::processEvents();
    }
    state.counters["busy_share"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kTick,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_WindowTick192k)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
