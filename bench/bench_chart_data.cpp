// The chart's data at 1,000,000 records over two years: reading the store for one and four
// series on either axis (times in order, and newest first as SatNOGS exports them), adding a
// second channel, then what every redraw asks: M4 columns, gaps, statistics over the view. An
// archive of both satellites (passes of OKRIS-A and OKRIS-B in turn, values at random from record
// to record) charted with four channels gives what a wheel zoom or pan redraws: every series'
// columns.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include "model/beacon_builder.h"
#include "model/record_store.h"
#include "model/utc_time_argument.h"
#include "trend/chart_data.h"

namespace {

using okris::ChartAxis;
using okris::ChartData;
using okris::ChartDescription;

constexpr std::int64_t kRecords = 1000000;

enum class Order { Ascending, NewestFirst, TwoSatellitesRandom };

// Passes of 40 beacons 10 s apart every 58 minutes, from 2018-09-26 (two years for a million).
okris::RecordStore& StoreOf(Order order) {
    static std::map<Order, std::unique_ptr<okris::RecordStore>> stores;
    auto& slot = stores[order];
    if (!slot) {
        slot = std::make_unique<okris::RecordStore>();
        const auto start = std::chrono::sys_seconds{
            std::chrono::sys_days{std::chrono::year{2018} / std::chrono::September / 26}};
        std::mt19937_64 generator(7);
        std::uniform_real_distribution<double> spread(2.0, 18.0);
        const bool two = order == Order::TwoSatellitesRandom;
        for (std::int64_t k = 0; k < kRecords; ++k) {
            const std::int64_t n = order == Order::NewestFirst ? kRecords - 1 - k : k;
            const auto time = start + std::chrono::seconds{n / 40 * 3480 + n % 40 * 10};
            okris::BeaconContent content;
            if (two) content.source_callsign = n / 40 % 2 == 0 ? "QT7KVA" : "QT7KVB";
            for (int c = 0; c < okris::kChannelCount; ++c)
                content.raw[static_cast<std::size_t>(c)] = okris::RawFieldFor(
                    c, two ? spread(generator)
                           : 10.0 + 8.0 * std::sin(static_cast<double>(n) * 1e-3 + c));
            okris::AppendRecord(*slot, okris::ReceptionTimeText(time), content);
        }
    }
    return *slot;
}

ChartDescription ChartOf(const okris::RecordStore& store, int series, ChartAxis axis) {
    ChartDescription chart;
    chart.kind = okris::ChartKind::SingleChannel;
    chart.row_count = store.RecordCount();
    chart.series_count = series;
    for (int k = 0; k < series; ++k) {
        chart.series[static_cast<std::size_t>(k)].channel = 13 + k;
        chart.series[static_cast<std::size_t>(k)].value_axis = k == 0 ? 0 : 1;
    }
    chart.axis = axis;
    return chart;
}

// A fresh ChartData: the reception times are parsed too on the time axis.
void BM_Rebuild(benchmark::State& state, Order order, ChartAxis axis) {
    const okris::RecordStore& store = StoreOf(order);
    const ChartDescription chart = ChartOf(store, static_cast<int>(state.range(0)), axis);
    for (auto _ : state) {
        ChartData data;
        data.Rebuild(store, chart);
        benchmark::DoNotOptimize(data.Xs(0).data());
    }
}

// Ctrl+click: the chart of one channel takes a second; times and order are kept.
void BM_AddSecondChannel(benchmark::State& state, Order order, ChartAxis axis) {
    const okris::RecordStore& store = StoreOf(order);
    ChartData one;
    one.Rebuild(store, ChartOf(store, 1, axis));
    const ChartDescription two = ChartOf(store, 2, axis);
    for (auto _ : state) {
        state.PauseTiming();
        ChartData data = one;
        state.ResumeTiming();
        data.Rebuild(store, two);
        benchmark::DoNotOptimize(data.Xs(1).data());
    }
}

const ChartData& TimeAxisData() {
    static const ChartData data = [] {
        ChartData built;
        const okris::RecordStore& store = StoreOf(Order::Ascending);
        built.Rebuild(store, ChartOf(store, 1, ChartAxis::Time));
        return built;
    }();
    return data;
}

// The whole span (1,000,000 points in view) or a hundredth of it, 1,400 pixel columns.
std::pair<double, double> View(const ChartData& data, int hundredths) {
    const auto [first, last] = *data.XExtent();
    return {first, first + (last - first) * hundredths / 100.0 + 1};
}

void BM_Columns(benchmark::State& state) {
    const ChartData& data = TimeAxisData();
    const auto [x0, x1] = View(data, static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(data.Columns(0, {x0, x1, 1400}));
}

void BM_Gaps(benchmark::State& state) {
    const ChartData& data = TimeAxisData();
    const auto [x0, x1] = View(data, static_cast<int>(state.range(0)));
    std::size_t gaps = 0;
    for (auto _ : state) {
        const auto found = data.GapsIn(0, x0, x1);
        gaps = found.size();
        benchmark::DoNotOptimize(found.data());
    }
    state.counters["gaps"] = static_cast<double>(gaps);
}

void BM_Statistics(benchmark::State& state) {
    const ChartData& data = TimeAxisData();
    const auto [first, last] = *data.XExtent();
    std::mt19937 random(1);
    std::uniform_real_distribution<double> at(first, last);
    for (auto _ : state) {
        const double a = at(random), b = at(random);
        benchmark::DoNotOptimize(data.Statistics(0, std::min(a, b), std::max(a, b)));
    }
}

// Four channels of both satellites on the time axis: the columns of every series over the whole
// span or a hundredth of it, 1,400 pixel columns, as one redraw asks for them.
void BM_RedrawEverySeries(benchmark::State& state) {
    static const ChartData data = [] {
        ChartData built;
        const okris::RecordStore& store = StoreOf(Order::TwoSatellitesRandom);
        built.Rebuild(store, ChartOf(store, 4, ChartAxis::Time));
        return built;
    }();
    const auto [x0, x1] = View(data, static_cast<int>(state.range(0)));
    std::size_t columns = 0;
    for (auto _ : state) {
        columns = 0;
        for (int k = 0; k < data.SeriesCount(); ++k) {
            const auto found = data.Columns(k, {x0, x1, 1400});
            columns += found.size();
            benchmark::DoNotOptimize(found.data());
        }
    }
    state.counters["series"] = data.SeriesCount();
    state.counters["columns"] = static_cast<double>(columns);
}

// One live record arriving at a chart of a million: Rebuild per record reads only it.
void BM_ExtendOneRecord(benchmark::State& state) {
    const okris::RecordStore& store = StoreOf(Order::Ascending);
    ChartDescription chart = ChartOf(store, 2, ChartAxis::Time);
    chart.row_count = kRecords - 1000;
    ChartData data;
    data.Rebuild(store, chart);
    for (auto _ : state) {
        ++chart.row_count;
        data.Rebuild(store, chart);
    }
}

}  // namespace

BENCHMARK_CAPTURE(BM_Rebuild, records, Order::Ascending, ChartAxis::Records)
    ->Arg(1)
    ->Arg(4)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Rebuild, time, Order::Ascending, ChartAxis::Time)
    ->Arg(1)
    ->Arg(4)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Rebuild, time_two_satellites, Order::TwoSatellitesRandom, ChartAxis::Time)
    ->Arg(4)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Rebuild, time_newest_first, Order::NewestFirst, ChartAxis::Time)
    ->Arg(1)
    ->Arg(4)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_AddSecondChannel, records, Order::Ascending, ChartAxis::Records)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_AddSecondChannel, time, Order::Ascending, ChartAxis::Time)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_AddSecondChannel, time_newest_first, Order::NewestFirst, ChartAxis::Time)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Columns)->Arg(100)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Gaps)->Arg(100)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Statistics)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RedrawEverySeries)->Arg(100)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ExtendOneRecord)->Iterations(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
