// The window over a 100,000-beacon capture: start-up, loading the file, selecting a channel (also
// in a full-HD window), stepping the scroll bar and showing the log tabs, each until the window has
// painted.
//
//   build-b/bin/bench_window [--benchmark_filter=...]
//   OKRIS_BENCH_BEACONS=1000000 build-b/bin/bench_window     (another capture size)
//
// Runs offscreen; the process figures start okris-decoder itself.
#include <benchmark/benchmark.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <string>
#include <vector>

#include "ui/main_window.h"
#include "varying_beacons.h"
#include "window_bench_support.h"

namespace {

using okris::MainWindow;
using okris::bench::SetupIn;
using okris::bench::WriteCapture;

struct Bench {
    int beacons = okris::bench::CaptureBeacons();
    QTemporaryDir dir;
    std::string capture;
    std::string one_beacon;  // a capture of a single beacon
    QString decoder = QStringLiteral(OKRIS_BIN_DIR "/okris-decoder");
};

std::unique_ptr<MainWindow> ShownWindow(const Bench& bench) {
    return okris::bench::ShownWindow(bench.dir.path());
}

// Lets the window handle what the event left pending: the repaint above all.
void Settle() {
    QApplication::processEvents();
}

QRadioButton* Option(MainWindow& w, int i) {
    return w.findChild<QRadioButton*>(QStringLiteral("Option1(%1)").arg(i));
}

void BM_StartupToFirstPaint(benchmark::State& state, const Bench& bench) {
    for (auto _ : state) {
        MainWindow window(SetupIn(bench.dir.path()));
        window.show();
        window.ClientArea()->repaint();
        benchmark::DoNotOptimize(window.isVisible());
    }
}

void BM_OpenCaptureUntilShown(benchmark::State& state, const Bench& bench) {
    for (auto _ : state) {
        auto window = ShownWindow(bench);
        okris::bench::OpenAndWait(*window, {bench.capture});
        Settle();
        window->ClientArea()->repaint();
        state.PauseTiming();
        if (window->session().store.RecordCount() != bench.beacons)
            state.SkipWithError("not loaded");
        window.reset();
        state.ResumeTiming();
    }
}

// Selections alternate between two channels on the tab in front, so each one changes the
// highlight, the caption and (unless told otherwise) the chart.
// `size`: the window resized to it first (as maximised on a screen of that size); empty: as drawn.
void BM_SelectChannel(benchmark::State& state, const Bench& bench, bool redraw_chart, QSize size) {
    auto window = ShownWindow(bench);
    if (!size.isEmpty()) {
        window->resize(size);
        Settle();
        if (window->ClientArea()->width() <= 718) state.SkipWithError("not grown");
    }
    okris::bench::OpenAndWait(*window, {bench.capture});
    Settle();
    // Shift freshly pressed on a channel outside the magnetometer triples: the chart stays.
    const int a = redraw_chart ? 5 : 12, b = redraw_chart ? 6 : 13;
    int k = 0;
    for (auto _ : state) {
        QRadioButton* option = Option(*window, k++ % 2 ? a : b);
        if (!redraw_chart) QTest::keyPress(option, Qt::Key_Shift);
        QTest::mouseClick(option, Qt::LeftButton,
                          redraw_chart ? Qt::NoModifier : Qt::ShiftModifier);
        if (!redraw_chart) QTest::keyRelease(option, Qt::Key_Shift);
        Settle();
    }
}

void BM_ScrollStep(benchmark::State& state, const Bench& bench) {
    auto window = ShownWindow(bench);
    okris::bench::OpenAndWait(*window, {bench.capture});
    Settle();
    auto* scroll = window->findChild<QScrollBar*>(QStringLiteral("HScroll1"));
    scroll->setValue(bench.beacons / 2);
    Settle();
    int k = 0;
    for (auto _ : state) {
        scroll->triggerAction(k++ % 2 ? QAbstractSlider::SliderSingleStepSub
                                      : QAbstractSlider::SliderSingleStepAdd);
        Settle();
    }
}

// Bringing a log tab to the front and jumping to its end, painted.
void BM_LogTab(benchmark::State& state, const Bench& bench, int page) {
    auto window = ShownWindow(bench);
    okris::bench::OpenAndWait(*window, {bench.capture});
    Settle();
    auto* tabs = window->findChild<QTabWidget*>(QStringLiteral("SSTab1"));
    auto* list = window->findChild<QAbstractItemView*>(QStringLiteral("List5"));
    auto* hex = window->findChild<QAbstractScrollArea*>(QStringLiteral("Text5"));
    for (auto _ : state) {
        tabs->setCurrentIndex(0);
        Settle();
        tabs->setCurrentIndex(page);
        if (page == 2)
            list->scrollToBottom();
        else
            hex->verticalScrollBar()->setValue(hex->verticalScrollBar()->maximum());
        Settle();
    }
}

// The first time the log list is brought to the front after a load: the view meets all its lines
// at once.
void BM_LogListFirstShown(benchmark::State& state, const Bench& bench) {
    for (auto _ : state) {
        state.PauseTiming();
        auto window = ShownWindow(bench);
        okris::bench::OpenAndWait(*window, {bench.capture});
        Settle();
        auto* tabs = window->findChild<QTabWidget*>(QStringLiteral("SSTab1"));
        auto* list = window->findChild<QAbstractItemView*>(QStringLiteral("List5"));
        state.ResumeTiming();
        tabs->setCurrentIndex(2);
        list->scrollToBottom();
        Settle();
        state.PauseTiming();
        window.reset();
        state.ResumeTiming();
    }
}

// One more beacon read while the log list is in front and at its end, as during a live pass.
void BM_LogListGrowth(benchmark::State& state, const Bench& bench) {
    auto window = ShownWindow(bench);
    okris::bench::OpenAndWait(*window, {bench.capture});
    window->findChild<QTabWidget*>(QStringLiteral("SSTab1"))->setCurrentIndex(2);
    window->findChild<QAbstractItemView*>(QStringLiteral("List5"))->scrollToBottom();
    Settle();
    for (auto _ : state) {
        okris::bench::OpenAndWait(*window, {bench.one_beacon});
        Settle();
    }
}

// The whole program: process start, window, the capture read, the picture written.
void BM_ProcessSnapshot(benchmark::State& state, const Bench& bench, bool with_capture) {
    if (!QFile::exists(bench.decoder)) return state.SkipWithError("okris-decoder not built");
    const QString png = bench.dir.filePath(QStringLiteral("bench.png"));
    QStringList args{QStringLiteral("--snapshot"), png};
    if (with_capture) args << QString::fromStdString(bench.capture);
    for (auto _ : state) {
        QProcess process;
        process.start(bench.decoder, args);
        if (!process.waitForFinished(60000) || process.exitCode() != 0)
            state.SkipWithError("okris-decoder failed");
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Bench bench;
    const std::string size = std::to_string(bench.beacons / 1000) + "k";
    bench.capture = WriteCapture(bench.dir.filePath(QStringLiteral("pass.kss")),
                                 okris::bench::VaryingBeacons(0, bench.beacons, true));
    bench.one_beacon = WriteCapture(bench.dir.filePath(QStringLiteral("one.kss")),
                                    okris::bench::VaryingBeacons(bench.beacons, 1, true));
    if (bench.capture.empty() || bench.one_beacon.empty()) return 1;

    using benchmark::RegisterBenchmark;
    const auto ms = benchmark::kMillisecond;
    RegisterBenchmark("StartupToFirstPaint", BM_StartupToFirstPaint, std::cref(bench))
        ->Unit(ms)
        ->UseRealTime();
    RegisterBenchmark(("OpenCapture" + size + "/UntilShown").c_str(), BM_OpenCaptureUntilShown,
                      std::cref(bench))
        ->Unit(ms)
        ->UseRealTime()
        ->Iterations(5);
    RegisterBenchmark(("SelectChannel" + size + "/ChartUnchanged").c_str(), BM_SelectChannel,
                      std::cref(bench), false, QSize())
        ->Unit(ms)
        ->UseRealTime();
    RegisterBenchmark(("SelectChannel" + size + "/WithChart").c_str(), BM_SelectChannel,
                      std::cref(bench), true, QSize())
        ->Unit(ms)
        ->UseRealTime();
    RegisterBenchmark(("SelectChannel" + size + "/WithChart/FullHdWindow").c_str(),
                      BM_SelectChannel, std::cref(bench), true, QSize(1920, 1050))
        ->Unit(ms)
        ->UseRealTime();
    RegisterBenchmark(("ScrollStep" + size).c_str(), BM_ScrollStep, std::cref(bench))
        ->Unit(ms)
        ->UseRealTime();
    RegisterBenchmark(("LogListTab" + size).c_str(), BM_LogTab, std::cref(bench), 2)
        ->Unit(ms)
        ->UseRealTime();
    RegisterBenchmark(("LogListFirstShown" + size).c_str(), BM_LogListFirstShown, std::cref(bench))
        ->Unit(ms)
        ->UseRealTime()
        ->Iterations(3);
    RegisterBenchmark(("LogListGrowth" + size).c_str(), BM_LogListGrowth, std::cref(bench))
        ->Unit(ms)
        ->UseRealTime();
    RegisterBenchmark(("HexDumpTab" + size).c_str(), BM_LogTab, std::cref(bench), 3)
        ->Unit(ms)
        ->UseRealTime();
    RegisterBenchmark("Process/SnapshotNoFile", BM_ProcessSnapshot, std::cref(bench), false)
        ->Unit(ms)
        ->UseRealTime()
        ->Iterations(5);
    RegisterBenchmark(("Process/Snapshot" + size).c_str(), BM_ProcessSnapshot, std::cref(bench),
                      true)
        ->Unit(ms)
        ->UseRealTime()
        ->Iterations(3);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
