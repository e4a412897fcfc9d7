// The forwarding outbox on disk (a file in the temporary folder): queueing a live beacon into a
// full outbox, queueing a backfill of 100,000 beacons, taking sent batches out as a sender
// draining to InfluxDB does, and the reads okris-cli and the window make of a full outbox.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "forward/outbox.h"
#include "model/beacon_builder.h"

namespace {

namespace fs = std::filesystem;
using okris::Destination;
using okris::OutboxEntry;

constexpr std::size_t kBackfillBeacons = 100000;
// A backfill's transactions: each commit is cheap (no fsync), so the size matters little.
constexpr std::size_t kBeaconsPerTransaction = 1000;
// Beacons already in the outbox when a live one comes: two rows each.
constexpr std::size_t kResidentBeacons = 50000;

// The AX.25 frame (269 bytes: a 270-byte KISS frame minus its type byte) of the n-th beacon of a
// pass, values varying as real telemetry does.
std::vector<std::uint8_t> FrameOf(std::size_t n) {
    okris::BeaconContent c;
    c.source_callsign = n % 2 == 0 ? "QT7KVA" : "QT7KVB";
    c.pwr_time1 = okris::ToBcd(24, 5, 1, static_cast<int>(n / 3600 % 24),
                               static_cast<int>(n / 60 % 60), static_cast<int>(n % 60));
    for (std::size_t i = 0; i < c.raw.size(); ++i)
        c.raw[i] = static_cast<std::int64_t>((n * 2654435761u + i * 40503u) % 256);
    std::vector<std::uint8_t> kiss = okris::BuildBeaconFrame(c);
    return {kiss.begin() + 1, kiss.end()};
}

// The two entries a beacon gives with both destinations on: SatNOGS (with the satellite's NORAD
// ID) and InfluxDB. One beacon every 10 s of reception time.
void AppendEntries(std::vector<OutboxEntry>& entries, std::size_t n) {
    okris::ReceivedBeacon beacon;
    beacon.satellite = n % 2 == 0 ? okris::Satellite::OkrisA : okris::Satellite::OkrisB;
    beacon.reception_time =
        std::chrono::sys_seconds{std::chrono::sys_days{std::chrono::year{2024} / 5 / 1}} +
        std::chrono::seconds(10 * static_cast<std::int64_t>(n));
    beacon.frame = FrameOf(n);
    entries.push_back({Destination::Satnogs, n % 2 == 0 ? 99001 : 99002, beacon});
    entries.push_back({Destination::Influx, 0, std::move(beacon)});
}

// A fresh outbox file, removed with its folder.
class BenchOutbox {
  public:
    explicit BenchOutbox(benchmark::State& state) {
        folder_ = fs::temp_directory_path() / ("okris-bench-forward-" + std::to_string(::getpid()));
        fs::remove_all(folder_);
        std::string error;
        outbox_ = okris::Outbox::Open(folder_ / "outbox.sqlite", error);
        if (!outbox_) state.SkipWithError(error.c_str());
    }
    ~BenchOutbox() {
        outbox_.reset();
        std::error_code ec;
        fs::remove_all(folder_, ec);
    }
    okris::Outbox* operator->() const { return outbox_.get(); }
    okris::Outbox& operator*() const { return *outbox_; }
    explicit operator bool() const { return outbox_ != nullptr; }

  private:
    fs::path folder_;
    std::unique_ptr<okris::Outbox> outbox_;
};

// The entries of beacons [0, count) in batches of `per_batch` beacons.
std::vector<std::vector<OutboxEntry>> Batches(std::size_t count,
                                              std::size_t per_batch = kBeaconsPerTransaction) {
    std::vector<std::vector<OutboxEntry>> batches;
    for (std::size_t n = 0; n < count; ++n) {
        if (n % per_batch == 0) batches.emplace_back();
        AppendEntries(batches.back(), n);
    }
    return batches;
}

// One transaction per batch.
bool QueueBatches(okris::Outbox& outbox, const std::vector<std::vector<OutboxEntry>>& batches,
                  benchmark::State& state) {
    for (const std::vector<OutboxEntry>& batch : batches) {
        std::string error;
        if (outbox.Queue(batch, error).size() != batch.size()) {
            state.SkipWithError(error.c_str());
            return false;
        }
    }
    return true;
}

void BM_QueueLiveBeaconIntoFullOutbox(benchmark::State& state) {
    BenchOutbox outbox(state);
    if (!outbox || !QueueBatches(*outbox, Batches(kResidentBeacons), state)) return;
    std::size_t n = kResidentBeacons;
    std::vector<double> took_us;
    for (auto _ : state) {
        // Only the Queue call is timed, not making the beacon.
        std::vector<OutboxEntry> entries;
        AppendEntries(entries, n++);
        const auto start = std::chrono::steady_clock::now();
        std::string error;
        if (outbox->Queue(entries, error).size() != 2) state.SkipWithError(error.c_str());
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(took.count());
        took_us.push_back(took.count() * 1e6);
    }
    // The mean hides the few commits that also checkpoint the log into the file.
    std::sort(took_us.begin(), took_us.end());
    const auto at = [&](double fraction) {
        return took_us.empty() ? 0.0
                               : took_us[static_cast<std::size_t>(
                                     fraction * static_cast<double>(took_us.size() - 1))];
    };
    state.counters["median_us"] = at(0.5);
    state.counters["p99_us"] = at(0.99);
    state.counters["max_us"] = at(1.0);
}
BENCHMARK(BM_QueueLiveBeaconIntoFullOutbox)->Unit(benchmark::kMicrosecond)->UseManualTime();

void BM_QueueBackfill100k(benchmark::State& state) {
    const std::vector<std::vector<OutboxEntry>> batches =
        Batches(kBackfillBeacons, static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        {
            BenchOutbox outbox(state);
            if (!outbox) return;
            state.ResumeTiming();
            if (!QueueBatches(*outbox, batches, state)) return;
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kBackfillBeacons));
}
// Beacons per transaction: okris-cli's choice, and two others to compare.
BENCHMARK(BM_QueueBackfill100k)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Arg(kBeaconsPerTransaction)
    ->Arg(100)
    ->Arg(10000);

// What a sender does per InfluxDB batch: take 500 due rows, mark them sent.
void BM_DrainBatchOf500(benchmark::State& state) {
    BenchOutbox outbox(state);
    if (!outbox || !QueueBatches(*outbox, Batches(kBackfillBeacons), state)) return;
    const auto now = std::chrono::system_clock::now();
    for (auto _ : state) {
        const std::vector<okris::OutboxRow> rows = outbox->Due(Destination::Influx, now, 500);
        std::vector<std::int64_t> ids;
        for (const okris::OutboxRow& row : rows) ids.push_back(row.id);
        if (rows.size() != 500 || !outbox->MarkSent(ids)) state.SkipWithError("drain failed");
    }
    state.SetItemsProcessed(state.iterations() * 500);
}
BENCHMARK(BM_DrainBatchOf500)->Unit(benchmark::kMillisecond)->Iterations(100);

// okris-cli's end of run: the states of all of its 200,000 rows.
void BM_StatesOf100kBeacons(benchmark::State& state) {
    BenchOutbox outbox(state);
    if (!outbox || !QueueBatches(*outbox, Batches(kBackfillBeacons), state)) return;
    std::vector<std::int64_t> ids(2 * kBackfillBeacons);
    for (std::size_t k = 0; k < ids.size(); ++k) ids[k] = static_cast<std::int64_t>(k + 1);
    for (auto _ : state) benchmark::DoNotOptimize(outbox->States(ids));
}
BENCHMARK(BM_StatesOf100kBeacons)->Unit(benchmark::kMillisecond);

// The indicator's counts of a destination with 100,000 rows waiting.
void BM_CountsOf100kWaiting(benchmark::State& state) {
    BenchOutbox outbox(state);
    if (!outbox || !QueueBatches(*outbox, Batches(kBackfillBeacons), state)) return;
    for (auto _ : state) benchmark::DoNotOptimize(outbox->Counts(Destination::Satnogs));
}
BENCHMARK(BM_CountsOf100kWaiting)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
