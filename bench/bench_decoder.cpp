// DecodeBeacon over 100,000 varied beacons held in memory.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <random>
#include <vector>

#include "model/beacon_builder.h"
#include "model/beacon_decoder.h"

namespace {

std::vector<std::vector<std::uint8_t>> VariedBeacons(std::size_t count) {
    std::mt19937 rng(1);
    std::vector<std::vector<std::uint8_t>> frames;
    frames.reserve(count);
    for (std::size_t n = 0; n < count; ++n) {
        okris::BeaconContent c;
        c.source_callsign = n % 3 == 0 ? "QT7KVA" : n % 3 == 1 ? "QT7KVB" : "DL1ABC";
        const int s = static_cast<int>(n % 60);
        c.pwr_time1 = okris::ToBcd(18, 9, 26, 20, 22, s);
        c.pwr_time2 = okris::ToBcd(18, 9, 26, 20, 23, s);
        c.acb_time1 = okris::ToBcd(18, 9, 26, 20, 24, s);
        c.acb_time2 = n % 7 == 0 ? okris::BcdTime{} : okris::ToBcd(18, 9, 26, 20, 25, s);
        for (auto& raw : c.raw) raw = std::uniform_int_distribution<int>(0, 255)(rng);
        for (auto& b : c.error_log) b = static_cast<std::uint8_t>(rng());
        frames.push_back(okris::BuildBeaconFrame(c));
    }
    return frames;
}

void BM_DecodeBeacon(benchmark::State& state) {
    const auto frames = VariedBeacons(100000);
    for (auto _ : state) {
        state.PauseTiming();
        okris::Session session;
        session.workspace.CaptureTimeText = "2018-09-26 20:22:48";
        state.ResumeTiming();
        for (const auto& frame : frames) {
            session.workspace.LoadKissFrame(frame);
            okris::DecodeBeacon(session);
        }
        benchmark::DoNotOptimize(session.store.RecordCount());
        state.PauseTiming();
        session = okris::Session{};  // free outside the timing
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(frames.size()));
}
// Fresh store memory every run: includes the kernel's first touch of ~115 MB of pages.
BENCHMARK(BM_DecodeBeacon)->Unit(benchmark::kMillisecond);

// The same with freed memory kept by the allocator, so only the decoding itself is timed.
void BM_DecodeBeaconWarmHeap(benchmark::State& state) {
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    BM_DecodeBeacon(state);
}
BENCHMARK(BM_DecodeBeaconWarmHeap)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
