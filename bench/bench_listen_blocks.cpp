// What listening costs the window's thread: live audio decoded (both modems, as the listen
// dialog's default) in the 50 ms blocks a sound card input hands over, at 48,000 and 192,000
// samples per second, beacons in noise. The time per iteration is one block's decoding, the
// longest the window's event loop waits for it; x_real_time is the speed over real time.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "audio/live_audio_decoder.h"
#include "test_signal.h"

namespace {

using okris::audio::LiveAudioDecoder;
using okris::audio::Modem;
namespace test = okris::audio::test;

constexpr int kBlockMs = 50;

// A few seconds of 9600 baud beacons in noise as S16LE bytes.
std::vector<std::uint8_t> Audio(int rate) {
    test::SignalOptions options;
    options.sample_rate = rate;
    test::TestSignal signal(Modem::kG3ruh9600, options);
    for (std::uint32_t k = 0; k < 8; ++k) {
        signal.AppendFrame(test::BeaconFrame(270, k + 1));
        signal.AppendSilence(0.2);
    }
    std::vector<std::uint8_t> bytes;
    for (const float sample : signal.Samples(10, 7)) {
        const auto value = static_cast<std::uint16_t>(static_cast<std::int16_t>(
            std::lround(std::fmax(-1.0f, std::fmin(1.0f, sample * 0.5f)) * 32767.0f)));
        bytes.push_back(static_cast<std::uint8_t>(value & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(value >> 8));
    }
    return bytes;
}

void BM_ListenBlock(benchmark::State& state) {
    const int rate = static_cast<int>(state.range(0));
    const std::vector<std::uint8_t> audio = Audio(rate);
    const std::size_t block = static_cast<std::size_t>(rate / 1000 * kBlockMs * 2);
    std::int64_t frames = 0;
    LiveAudioDecoder decoder(Modem::kAuto, rate, [&](std::span<const std::uint8_t>) { ++frames; });
    std::size_t at = 0;
    for (auto _ : state) {
        if (at + block > audio.size()) at = 0;
        decoder.PushStream(std::span(audio).subspan(at, block));
        at += block;
    }
    state.counters["x_real_time"] = benchmark::Counter(
        static_cast<double>(kBlockMs) / 1000.0 * static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate);
    state.counters["frames"] = static_cast<double>(frames);
}

BENCHMARK(BM_ListenBlock)->Arg(48000)->Arg(192000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
