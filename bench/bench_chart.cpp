// A full channel selection as the window runs it: recolour, indicator, chart description and the
// chart's render into its offscreen buffer plus the widget paint, at 1,000 to 1,000,000 records.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMouseEvent>
#include <QWheelEvent>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <string_view>

#include "model/beacon_builder.h"
#include "model/channel_chart.h"
#include "model/display_state.h"
#include "model/record_browser.h"
#include "model/session.h"
#include "model/utc_time_argument.h"
#include "trend/chart_data.h"
#include "ui/chart_view.h"

namespace {

class KeyHost : public okris::UiHost {
  public:
    explicit KeyHost(bool shift) : shift_(shift) {}
    std::int16_t QueryKeyState(okris::ChartKey key) override {
        return shift_ && key == okris::ChartKey::Shift ? -32767 : 0;
    }

  private:
    bool shift_;
};

// Record n's channels: slowly varying values, or with OKRIS_BENCH_RANDOM=1 values that jump at
// random from record to record (the worst case for a chart: every pixel column spans the band).
okris::BeaconContent ContentOf(std::int64_t n) {
    static const bool random = std::getenv("OKRIS_BENCH_RANDOM") != nullptr &&
                               std::string_view(std::getenv("OKRIS_BENCH_RANDOM")) == "1";
    static std::mt19937_64 generator(7);
    std::uniform_real_distribution<double> spread(2.0, 18.0);
    okris::BeaconContent content;
    for (int c = 0; c < okris::kChannelCount; ++c)
        content.raw[static_cast<std::size_t>(c)] = okris::RawFieldFor(
            c,
            random ? spread(generator) : 10.0 + 8.0 * std::sin(static_cast<double>(n) * 1e-3 + c));
    return content;
}

// One session per size, built once: a million records take a second to make.
okris::Session& SessionWith(std::int64_t records) {
    static std::map<std::int64_t, std::unique_ptr<okris::Session>> sessions;
    auto& slot = sessions[records];
    if (!slot) {
        slot = std::make_unique<okris::Session>();
        okris::InitChannelCatalogue(slot->display);
        for (std::int64_t n = 1; n <= records; ++n) {
            const okris::BeaconContent content = ContentOf(n);
            okris::AppendRecord(slot->store, "2018-09-26 20:22:48", content);
        }
    }
    return *slot;
}

enum class Archive { OneSatellite, TwoSatellites };

// Records over two years (2018-09-26 to 2020-09-19), in passes of 50 beacons 10 s apart with
// hours between passes, as a real archive holds them: the time axis' gaps and dated labels. Of
// two satellites, passes of OKRIS-A and OKRIS-B take turns.
okris::Session& TwoYearSessionWith(std::int64_t records, Archive archive = Archive::OneSatellite) {
    static std::map<std::pair<std::int64_t, Archive>, std::unique_ptr<okris::Session>> sessions;
    auto& slot = sessions[{records, archive}];
    if (!slot) {
        using namespace std::chrono;
        slot = std::make_unique<okris::Session>();
        okris::InitChannelCatalogue(slot->display);
        constexpr std::int64_t kPassBeacons = 50;
        const sys_seconds start = sys_days{year{2018} / September / day{26}};
        const sys_seconds end = sys_days{year{2020} / September / day{19}};
        const std::int64_t passes = std::max<std::int64_t>(1, records / kPassBeacons);
        const std::int64_t pass_every = (end - start).count() / passes;
        for (std::int64_t n = 0; n < records; ++n) {
            const sys_seconds at =
                start + seconds{n / kPassBeacons * pass_every + n % kPassBeacons * 10};
            okris::BeaconContent content = ContentOf(n);
            if (archive == Archive::TwoSatellites)
                content.source_callsign = n / kPassBeacons % 2 == 0 ? "QT7KVA" : "QT7KVB";
            okris::AppendRecord(slot->store, okris::ReceptionTimeText(at), content);
        }
    }
    return *slot;
}

// The two-year archive with passes of OKRIS-A and OKRIS-B in turn: the time axis draws every
// channel once per satellite.
okris::Session& TwoSatelliteSessionWith(std::int64_t records) {
    static std::map<std::int64_t, std::unique_ptr<okris::Session>> sessions;
    auto& slot = sessions[records];
    if (!slot) {
        using namespace std::chrono;
        slot = std::make_unique<okris::Session>();
        okris::InitChannelCatalogue(slot->display);
        constexpr std::int64_t kPassBeacons = 50;
        const sys_seconds start = sys_days{year{2018} / September / day{26}};
        const sys_seconds end = sys_days{year{2020} / September / day{19}};
        const std::int64_t passes = std::max<std::int64_t>(1, records / kPassBeacons);
        const std::int64_t pass_every = (end - start).count() / passes;
        for (std::int64_t n = 0; n < records; ++n) {
            const sys_seconds at =
                start + seconds{n / kPassBeacons * pass_every + n % kPassBeacons * 10};
            okris::BeaconContent content = ContentOf(n);
            content.source_callsign = n / kPassBeacons % 2 == 0 ? "QT7KVA" : "QT7KVB";
            okris::AppendRecord(slot->store, okris::ReceptionTimeText(at), content);
        }
    }
    return *slot;
}

enum class Style { Bars, Line, TripleBars, TripleLine };
enum class Axis { Records, Time };

// The chart drawn on the axis asked for, as the "T" box leaves it.
void OnAxis(okris::Session& session, Axis axis) {
    session.display.chart_axis =
        axis == Axis::Time ? okris::ChartAxis::Time : okris::ChartAxis::Records;
    session.display.chart.axis = session.display.chart_axis;
}

void BM_SelectChannel(benchmark::State& state, Style style) {
    okris::Session& session = SessionWith(state.range(0));
    const bool triple = style == Style::TripleBars || style == Style::TripleLine;
    // The triple chart draws in the style of the last single-channel chart.
    session.display.chart_as_bars = style == Style::Bars || style == Style::TripleBars;
    okris::DrawChannelChart(session, 5);
    okris::ChartView view;
    view.resize(689, 289);
    view.show();
    QApplication::processEvents();
    KeyHost host(triple);
    // Two channels in turn, so every selection charts something new.
    const okris::ChannelIndex channels[2] = {triple ? 30 : 5, triple ? 33 : 12};
    int turn = 0;
    for (auto _ : state) {
        okris::SelectChannel(session, channels[turn++ % 2], host);
        view.render(session);
        view.repaint();
    }
    state.SetLabel(std::to_string(state.range(0)) + " records");
}

void BM_DescriptionOnly(benchmark::State& state) {
    okris::Session& session = SessionWith(state.range(0));
    KeyHost host(false);
    int turn = 0;
    for (auto _ : state) {
        okris::SelectChannel(session, turn++ % 2 == 0 ? 5 : 12, host);
        benchmark::DoNotOptimize(session.display.chart.revision);
    }
}

// Wheel zoom (in and out in turn) or a drag (left and right in turn) on a drawn chart, until the
// chart is painted again, as the user meets it.
enum class Gesture { Zoom, Pan };

// Of two satellites, four channels on two units: Battery 1 Volt and Reg SA Volt 1 (V), Batt 1
// and Batt 2 Temp (degrees Celsius).
void BM_ZoomPan(benchmark::State& state, Style style, Gesture gesture, Axis axis = Axis::Records,
                Archive archive = Archive::OneSatellite) {
    okris::Session& session = axis == Axis::Time ? TwoYearSessionWith(state.range(0), archive)
                                                 : SessionWith(state.range(0));
    session.display.chart_as_bars = style == Style::Bars;
    OnAxis(session, axis);
    okris::DrawChannelChart(session, 5);
    if (archive == Archive::TwoSatellites)
        for (const okris::ChannelIndex channel : {6, 12, 17})
            if (!okris::AddChartChannel(session, channel))
                state.SkipWithError("a channel was refused");
    okris::ChartView view;
    view.resize(689, 289);
    view.show();
    view.render(session);
    QApplication::processEvents();
    QWidget* plot = view.findChild<QWidget*>();
    const double all_width = view.visibleRecords().last - view.visibleRecords().first;
    const QPointF centre = QRectF(view.plotArea()).center();
    // Zoomed in first, so that a pan has somewhere to go.
    for (int i = 0; i < 4; ++i) {
        QWheelEvent in(centre, plot->mapToGlobal(centre), {}, {0, 120}, Qt::NoButton,
                       Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(plot, &in);
    }
    QApplication::processEvents();
    if (view.visibleRecords().last - view.visibleRecords().first >= all_width)
        state.SkipWithError("the wheel did not zoom the chart");
    int turn = 0;
    for (auto _ : state) {
        const int sign = turn++ % 2 == 0 ? 1 : -1;
        if (gesture == Gesture::Zoom) {
            QWheelEvent wheel(centre, plot->mapToGlobal(centre), {}, {0, 120 * sign}, Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(plot, &wheel);
        } else {
            const QPointF to = centre + QPointF(60.0 * sign, 0);
            QMouseEvent press(QEvent::MouseButtonPress, centre, plot->mapToGlobal(centre),
                              Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            QMouseEvent move(QEvent::MouseMove, to, plot->mapToGlobal(to), Qt::LeftButton,
                             Qt::LeftButton, Qt::NoModifier);
            QMouseEvent release(QEvent::MouseButtonRelease, to, plot->mapToGlobal(to),
                                Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(plot, &press);
            QApplication::sendEvent(plot, &move);
            QApplication::sendEvent(plot, &release);
        }
        QApplication::processEvents();
        view.repaint();
    }
    state.SetLabel(std::to_string(state.range(0)) + " records");
}

void Sizes(benchmark::internal::Benchmark* b) {
    b->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
}

// The time axis: the chart's data (points, pyramid, gaps) built anew and drawn per pixel column.
void BM_SelectChannelTime(benchmark::State& state, Style style) {
    okris::Session& session = TwoYearSessionWith(state.range(0));
    session.display.chart_as_bars = style == Style::Bars;
    okris::DrawChannelChart(session, 5);
    OnAxis(session, Axis::Time);
    okris::ChartView view;
    view.resize(689, 289);
    view.show();
    QApplication::processEvents();
    KeyHost host(false);
    const okris::ChannelIndex channels[2] = {5, 12};
    int turn = 0;
    for (auto _ : state) {
        okris::SelectChannel(session, channels[turn++ % 2], host);
        OnAxis(session, Axis::Time);
        view.render(session);
        view.repaint();
    }
    state.SetLabel(std::to_string(state.range(0)) + " records");
}

// Ctrl+click on a second channel of another unit (right y axis) with one charted, until painted.
void BM_AddSecondChannel(benchmark::State& state, Axis axis) {
    okris::Session& session =
        axis == Axis::Time ? TwoYearSessionWith(state.range(0)) : SessionWith(state.range(0));
    session.display.chart_as_bars = false;
    okris::ChartView view;
    view.resize(689, 289);
    view.show();
    QApplication::processEvents();
    for (auto _ : state) {
        state.PauseTiming();
        okris::DrawChannelChart(session, 5);
        OnAxis(session, axis);
        view.render(session);
        view.repaint();
        state.ResumeTiming();
        if (!okris::AddChartChannel(session, 12)) state.SkipWithError("the channel was refused");
        view.render(session);
        view.repaint();
    }
    if (session.display.chart.series_count != 2) state.SkipWithError("no second series charted");
    state.SetLabel(std::to_string(state.range(0)) + " records");
}

// The chart data's share of adding a channel: reading it into points and a min/max pyramid,
// without the view.
void BM_ChartDataAddChannel(benchmark::State& state, Axis axis) {
    okris::Session& session =
        axis == Axis::Time ? TwoYearSessionWith(state.range(0)) : SessionWith(state.range(0));
    okris::ChartData data;
    for (auto _ : state) {
        state.PauseTiming();
        okris::DrawChannelChart(session, 5);
        OnAxis(session, axis);
        data.Rebuild(session.store, session.display.chart);
        okris::AddChartChannel(session, 12);
        state.ResumeTiming();
        data.Rebuild(session.store, session.display.chart);
    }
    state.SetLabel(std::to_string(state.range(0)) + " records");
}

// Wheel zoom or a drag on the time axis over four channels of two units (two on each y axis) of
// two satellites, eight series, with the y axes following the data in view, until painted.
void BM_ZoomPanFourChannels(benchmark::State& state, Style style, Gesture gesture) {
    okris::Session& session = TwoSatelliteSessionWith(state.range(0));
    session.display.chart_as_bars = style == Style::Bars;
    okris::DrawChannelChart(session, 5);
    OnAxis(session, Axis::Time);
    for (const okris::ChannelIndex channel : {4, 12, 17})
        if (!okris::AddChartChannel(session, channel)) state.SkipWithError("a channel was refused");
    okris::ChartView view;
    view.resize(689, 289);
    view.show();
    view.render(session);
    QApplication::processEvents();
    QWidget* plot = view.findChild<QWidget*>();
    const double all_width = view.visibleRecords().last - view.visibleRecords().first;
    const QPointF centre = QRectF(view.plotArea()).center();
    for (int i = 0; i < 4; ++i) {
        QWheelEvent in(centre, plot->mapToGlobal(centre), {}, {0, 120}, Qt::NoButton,
                       Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(plot, &in);
    }
    QApplication::processEvents();
    if (view.visibleRecords().last - view.visibleRecords().first >= all_width)
        state.SkipWithError("the wheel did not zoom the chart");
    int turn = 0;
    for (auto _ : state) {
        const int sign = turn++ % 2 == 0 ? 1 : -1;
        if (gesture == Gesture::Zoom) {
            QWheelEvent wheel(centre, plot->mapToGlobal(centre), {}, {0, 120 * sign}, Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(plot, &wheel);
        } else {
            const QPointF to = centre + QPointF(60.0 * sign, 0);
            QMouseEvent press(QEvent::MouseButtonPress, centre, plot->mapToGlobal(centre),
                              Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            QMouseEvent move(QEvent::MouseMove, to, plot->mapToGlobal(to), Qt::LeftButton,
                             Qt::LeftButton, Qt::NoModifier);
            QMouseEvent release(QEvent::MouseButtonRelease, to, plot->mapToGlobal(to),
                                Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(plot, &press);
            QApplication::sendEvent(plot, &move);
            QApplication::sendEvent(plot, &release);
        }
        QApplication::processEvents();
        view.repaint();
    }
    state.SetLabel(std::to_string(state.range(0)) + " records, " +
                   std::to_string(session.display.chart.series_count) + " channels, 2 satellites");
}

BENCHMARK_CAPTURE(BM_SelectChannel, bars, Style::Bars)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_SelectChannel, line, Style::Line)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_SelectChannel, triple_bars, Style::TripleBars)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_SelectChannel, triple_line, Style::TripleLine)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_ZoomPan, bars_zoom, Style::Bars, Gesture::Zoom)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_ZoomPan, bars_pan, Style::Bars, Gesture::Pan)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_ZoomPan, line_zoom, Style::Line, Gesture::Zoom)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_ZoomPan, line_pan, Style::Line, Gesture::Pan)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_SelectChannelTime, time_bars, Style::Bars)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_SelectChannelTime, time_line, Style::Line)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_AddSecondChannel, records, Axis::Records)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_AddSecondChannel, time, Axis::Time)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_ZoomPan, time_bars_zoom, Style::Bars, Gesture::Zoom, Axis::Time)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_ZoomPan, time_bars_pan, Style::Bars, Gesture::Pan, Axis::Time)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_ZoomPan, time_line_zoom, Style::Line, Gesture::Zoom, Axis::Time)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_ZoomPan, time_line_pan, Style::Line, Gesture::Pan, Axis::Time)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_ZoomPan, time_two_satellites_four_line_zoom, Style::Line, Gesture::Zoom,
                  Axis::Time, Archive::TwoSatellites)
    ->Apply(Sizes);
BENCHMARK_CAPTURE(BM_ZoomPan, time_two_satellites_four_line_pan, Style::Line, Gesture::Pan,
                  Axis::Time, Archive::TwoSatellites)
    ->Apply(Sizes);
BENCHMARK_CAPTURE(BM_ChartDataAddChannel, records, Axis::Records)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_ChartDataAddChannel, time, Axis::Time)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_ZoomPanFourChannels, time_bars_zoom_4ch, Style::Bars, Gesture::Zoom)
    ->Apply(Sizes);
BENCHMARK_CAPTURE(BM_ZoomPanFourChannels, time_bars_pan_4ch, Style::Bars, Gesture::Pan)
    ->Apply(Sizes);
BENCHMARK_CAPTURE(BM_ZoomPanFourChannels, time_line_zoom_4ch, Style::Line, Gesture::Zoom)
    ->Apply(Sizes);
BENCHMARK_CAPTURE(BM_ZoomPanFourChannels, time_line_pan_4ch, Style::Line, Gesture::Pan)
    ->Apply(Sizes);
BENCHMARK(BM_DescriptionOnly)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
