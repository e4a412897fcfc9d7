// Decode speed of the demodulator at 48 kHz on beacons in noise (Eb/N0 10 dB for 9600, 14 dB for
// 1200): samples per second for each modem and for both together on the same samples. Real time
// is 48,000 samples per second; items_per_second / 48000 is the factor over real time.
#include <benchmark/benchmark.h>

#include <vector>

#include "audio/demodulator.h"
#include "test_signal.h"

namespace {

using okris::audio::Demodulator;
using okris::audio::Modem;
using okris::audio::ReceivedFrame;
namespace test = okris::audio::test;

constexpr int kRate = 48000;

std::vector<float> Beacons(Modem modem, double eb_n0) {
    test::SignalOptions options;
    options.sample_rate = kRate;
    test::TestSignal signal(modem, options);
    for (std::uint32_t k = 0; k < 4; ++k) {
        signal.AppendFrame(test::BeaconFrame(270, k + 1));
        signal.AppendSilence(0.05);
    }
    return signal.Samples(eb_n0, 7);
}

void Decode(benchmark::State& state, Modem modem, const std::vector<float>& samples) {
    Demodulator demodulator(modem, kRate, [](std::span<const std::uint8_t>) { return false; });
    std::vector<ReceivedFrame> frames;
    for (auto _ : state) {
        frames.clear();
        demodulator.Push(samples, frames);
        benchmark::DoNotOptimize(frames.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(samples.size()));
    state.counters["x_real_time"] = benchmark::Counter(
        static_cast<double>(samples.size()) / kRate * static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate);
}

void BM_Decode9600(benchmark::State& state) {
    static const auto samples = Beacons(Modem::kG3ruh9600, 10);
    Decode(state, Modem::kG3ruh9600, samples);
}
void BM_Decode1200(benchmark::State& state) {
    static const auto samples = Beacons(Modem::kAfsk1200, 14);
    Decode(state, Modem::kAfsk1200, samples);
}
void BM_DecodeAuto(benchmark::State& state) {
    static const auto samples = Beacons(Modem::kG3ruh9600, 10);
    Decode(state, Modem::kAuto, samples);
}

BENCHMARK(BM_Decode9600)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Decode1200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeAuto)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
