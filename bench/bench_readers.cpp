// The readers and the channel table on a capture of 100,000 beacons held in memory.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "export/byte_sink.h"
#include "export/channel_table.h"
#include "model/beacon_builder.h"
#include "model/byte_fields.h"
#include "model/display_state.h"
#include "model/session.h"
#include "readers/kiss_framing.h"
#include "readers/kiss_reader.h"
#include "readers/satnogs_csv.h"

namespace {

constexpr std::size_t kBeacons = 100000;

okris::BeaconContent VariedBeacon(std::size_t n) {
    okris::BeaconContent c;
    // Rotates through three source callsigns so the records come from several sources.
    c.source_callsign = n % 3 == 0 ? "QT7KVA" : n % 3 == 1 ? "QT7KVB" : "DL1ABC";
    // Only the last BCD field varies, as n % 60; n = 75 gives 15.
    c.pwr_time1 = okris::ToBcd(18, 9, 26, 20, 22, static_cast<int>(n % 60));
    // A multiplicative hash of n plus i·40503, taken mod 256, so neighbouring bytes and beacons
    // differ; n = 0, i = 1 gives 40503 % 256 = 55.
    for (std::size_t i = 0; i < c.raw.size(); ++i)
        c.raw[i] = static_cast<std::int64_t>((n * 2654435761u + i * 40503u) % 256);
    // Every tenth beacon carries bytes that need escaping.
    if (n % 10 == 0) c.raw[30] = static_cast<std::int16_t>(0xC0DB);
    return c;
}

// A capture as the tool writes it: a reception-time frame before every beacon.
const std::vector<std::uint8_t>& Capture() {
    // The capture is built once, on the first call, and all benchmarks share it, so generating it
    // is never timed.
    static const std::vector<std::uint8_t> capture = [] {
        std::vector<std::uint8_t> out;
        // The literal is split because one "\x09..." would let the hex escape swallow the digits
        // that follow.
        const std::string time =
            "\x09"
            "2018-09-26 20:22:48";
        // Writes two KISS frames per beacon, so 100,000 beacons give 200,000 frames.
        for (std::size_t n = 0; n < kBeacons; ++n) {
            okris::AppendKissFrame(out, std::vector<std::uint8_t>(time.begin(), time.end()));
            okris::AppendKissFrame(out, okris::BuildBeaconFrame(VariedBeacon(n)));
        }
        return out;
    }();
    return capture;
}

void BM_KissSplitUnstuff(benchmark::State& state) {
    const auto& capture = Capture();
    for (auto _ : state) {
        std::size_t bytes = 0;
        okris::KissDeframer deframer;
        // The callback adds up payload sizes so the split-and-unstuff work has a use and is not
        // optimised away.
        deframer.Push(capture, [&](std::span<const std::uint8_t> frame) { bytes += frame.size(); });
        benchmark::DoNotOptimize(deframer.FrameCount());
        benchmark::DoNotOptimize(bytes);
    }
    // Counts the capture's stuffed size, not the payload bytes.
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(capture.size()));
}
BENCHMARK(BM_KissSplitUnstuff)->Unit(benchmark::kMillisecond);

// Split, workspace, reception times and DecodeBeacon: what ReadKissFile does after reading.
void BM_ReadKissBytes(benchmark::State& state) {
    const auto& capture = Capture();
    for (auto _ : state) {
        // A fresh Session each iteration, so records do not pile up across runs.
        okris::Session session;
        okris::ReadSummary summary;
        okris::ReadKissBytes(session, capture, summary);
        benchmark::DoNotOptimize(summary.beacons);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(capture.size()));
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kBeacons));
}
BENCHMARK(BM_ReadKissBytes)->Unit(benchmark::kMillisecond);

void BM_SatnogsImport(benchmark::State& state) {
    std::string text;
    // kBeacons / 10 gives 10,000 lines of "time|hex" ending in CRLF, with the frame's first byte
    // left out of the hex.
    for (std::size_t n = 0; n < kBeacons / 10; ++n) {
        text += "2018-09-26 20:22:48|";
        const auto frame = okris::BuildBeaconFrame(VariedBeacon(n));
        for (std::size_t k = 1; k < frame.size(); ++k) okris::AppendHexByte2(text, frame[k]);
        text += "\r\n";
    }
    for (auto _ : state) {
        okris::Session session;
        okris::ReadSummary summary;
        okris::ReadSatnogsText(session, text, summary);
        benchmark::DoNotOptimize(summary.beacons);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_SatnogsImport)->Unit(benchmark::kMillisecond);

// Counts and discards what is written, so the table's formatting is timed without any file output.
class CountingSink final : public okris::ByteSink {
  public:
    void Write(std::string_view bytes) override { total += bytes.size(); }
    std::size_t total = 0;
};

void BM_ChannelTable(benchmark::State& state) {
    okris::Session session;
    okris::InitChannelCatalogue(session.display);
    okris::ReadSummary summary;
    // The capture is read once, outside the loop; only the table writing is timed.
    okris::ReadKissBytes(session, Capture(), summary);
    std::size_t bytes = 0;
    for (auto _ : state) {
        CountingSink sink;
        okris::WriteChannelTableBytes(session, sink);
        // Kept from the last iteration for the byte rate.
        bytes = sink.total;
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
    // Items per iteration are the records in the store that the table covers.
    state.SetItemsProcessed(state.iterations() * session.store.RecordCount());
}
BENCHMARK(BM_ChannelTable)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
