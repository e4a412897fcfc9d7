// Live reception: from a frame's bytes arriving to its record in the store, capture written
// through on the way (to a file in the temporary folder).
#include <benchmark/benchmark.h>

#include <filesystem>

#include "live/capture_writer.h"
#include "live/live_reception.h"
#include "model/beacon_builder.h"
#include "readers/kiss_framing.h"

namespace {

void BM_FrameArrivalToRecord(benchmark::State& state) {
    okris::BeaconContent content;
    content.raw[40] = 7;
    std::vector<std::uint8_t> wire;
    okris::AppendKissFrame(wire, okris::BuildBeaconFrame(content));
    const std::string path =
        (std::filesystem::temp_directory_path() / "okris-bench-live.kss").string();
    std::filesystem::remove(path);
    okris::Session session;
    okris::LiveCaptureWriter capture;
    if (!capture.Create(path)) state.SkipWithError(capture.Error().c_str());
    okris::LiveReception live(session, &capture, {});
    const int source = live.AddSource();
    for (auto _ : state) live.Push(source, wire);  // one frame per read, as a slow modem gives
    state.SetItemsProcessed(state.iterations());
    std::filesystem::remove(path);
}
BENCHMARK(BM_FrameArrivalToRecord)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
