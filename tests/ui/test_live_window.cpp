// The window receiving live from a loopback KISS server: records arrive, the view follows the
// newest one only when the user was on the last, the indicator counts them, and the capture lands
// in CAPTURE_PATH, every frame in it once the run stops.
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollBar>

#include "../core/live_test_support.h"
#include "readers/open_commands.h"
#include "transport/live_run.h"
#include "ui/main_window.h"
#include "ui_test_support.h"

using namespace okris;
using namespace okris::testing;

namespace {

// Beacons `first` to `first + count - 1` as a KISS stream.
std::vector<std::uint8_t> BeaconStream(int first, int count) {
    // Each beacon is numbered by its argument, so a stream built from first = 4 carries beacons 4,
    // 5 and 6, continuing a stream built from first = 1 and count = 3.
    std::vector<std::vector<std::uint8_t>> beacons;
    for (int k = first; k < first + count; ++k) beacons.push_back(test_support::Beacon(k));
    return test_support::Kiss(beacons);
}

}  // namespace

// QtTest runs each private slot below as a separate test case.
class LiveWindowTest : public QObject {
    Q_OBJECT

  private slots:
    void NewRecordsAreFollowedOnlyFromTheLastRecord();
    void BadSourceIsNamedAndNothingStarts();
    void CaptureHoldsEveryFrameWhenStopped();
};

void LiveWindowTest::NewRecordsAreFollowedOnlyFromTheLastRecord() {
    QTemporaryDir dir;
    const QString captures = dir.filePath(QStringLiteral("caps"));
    QDir().mkpath(captures);
    // CAPTURE_PATH points the live capture into the caps folder, which is where the file count and
    // InputPath checks further down look for it.
    WriteFile(dir.filePath(QStringLiteral("conf.ini")),
              ("CAPTURE_PATH=" + captures + "\n").toUtf8());

    // Gates the server thread: it sends beacons 1 to 3, then waits until the test sets this flag
    // before sending 4 to 6; the stopping flag also ends the wait, so the server can shut down if
    // the test ends early.
    std::atomic<bool> second_batch{false};
    const std::vector<std::uint8_t> first = BeaconStream(1, 3), second = BeaconStream(4, 3);
    test_support::LoopbackKissServer server([&](int fd, const std::atomic<bool>& stopping) {
        test_support::SendInRandomPieces(fd, first, 1);
        while (!second_batch && !stopping)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        test_support::SendInRandomPieces(fd, second, 2);
        test_support::HoldOpen(fd, stopping);
    });

    MainWindow window(SetupIn(dir.path()));
    auto* scroll = Find<QScrollBar>(&window, QStringLiteral("HScroll1"));
    auto* indicator = Find<QLabel>(&window, QStringLiteral("LiveIndicatorText"));
    auto* disconnect = window.findChild<QAction*>(QStringLiteral("MnuDisconnect"));
    QVERIFY(window.findChild<QAction*>(QStringLiteral("MnuConnectKiss")));
    QVERIFY(!disconnect->isEnabled());

    QVERIFY(window.ConnectKiss(server.source()));
    QVERIFY(disconnect->isEnabled());
    // A value of 3 means the view sits on the last of the three records, so it followed each new
    // record as it arrived.
    QTRY_COMPARE_WITH_TIMEOUT(scroll->value(), 3, 30000);  // no record before: follows
    QCOMPARE(window.session().store.RecordCount(), 3);
    QTRY_COMPARE_WITH_TIMEOUT(indicator->text(), QStringLiteral("connected, 3 beacons"), 30000);
    // Nothing clicked on a fresh start: the first live records chart channel 5, as a file does.
    QVERIFY(Find<QRadioButton>(&window, Indexed("Option1", 5))->isChecked());
    QCOMPARE(window.session().display.chart.kind, ChartKind::SingleChannel);
    QCOMPARE(window.session().display.chart.row_count, 3);
    QVERIFY2(indicator->parentWidget()->toolTip().contains(QString::fromStdString(server.source())),
             qPrintable(indicator->parentWidget()->toolTip()));

    // Moving off the last record means the view must stay at 1 when the second batch arrives,
    // while the scroll maximum still grows from 3 to 6.
    scroll->setValue(1);  // the user looks back
    second_batch = true;
    QTRY_COMPARE_WITH_TIMEOUT(indicator->text(), QStringLiteral("connected, 6 beacons"), 30000);
    QCOMPARE(scroll->value(), 1);
    QCOMPARE(scroll->maximum(), 6);
    QCOMPARE(window.session().display.chart.row_count, 6);

    // One run makes exactly one capture file, and that file becomes the session's input path.
    const QStringList files = QDir(captures).entryList({QStringLiteral("okris-live-*.kss")});
    QCOMPARE(files.size(), 1);
    QCOMPARE(QString::fromStdString(window.session().workspace.InputPath),
             QDir(captures).filePath(files[0]));
    QFile conf(dir.filePath(QStringLiteral("conf.ini")));
    QVERIFY(conf.open(QIODevice::ReadOnly));
    // A successful connect stores the source in conf.ini.
    QVERIFY(conf.readAll().contains(QByteArray::fromStdString("KISS_SOURCE=" + server.source())));

    // After a disconnect, the indicator keeps the count of beacons received but shows the state as
    // off.
    window.DisconnectKiss();
    QVERIFY(!disconnect->isEnabled());
    QCOMPARE(indicator->text(), QStringLiteral("off, 6 beacons"));
}

void LiveWindowTest::BadSourceIsNamedAndNothingStarts() {
    QTemporaryDir dir;
    MainWindow window(SetupIn(dir.path()));
    // This source is refused before anything starts, so there is no connection, no enabled
    // disconnect action and no live capture file in the setup folder.
    QVERIFY(!window.ConnectKiss("localhost"));
    QVERIFY(!window.LiveConnected());
    QVERIFY(StatusText(&window).contains(QStringLiteral("is not a KISS source")));
    QVERIFY(!window.findChild<QAction*>(QStringLiteral("MnuDisconnect"))->isEnabled());
    QVERIFY(QDir(dir.path()).entryList({QStringLiteral("okris-live-*")}).isEmpty());
}

// Drives LiveRun directly on a bare Session, with no window, so the frame counts come from the
// run's own status.
void LiveWindowTest::CaptureHoldsEveryFrameWhenStopped() {
    QTemporaryDir dir;
    const std::vector<std::uint8_t> first = BeaconStream(1, 20), second = BeaconStream(21, 20);
    std::atomic<bool> second_batch{false};
    test_support::LoopbackKissServer server([&](int fd, const std::atomic<bool>& stopping) {
        test_support::SendInRandomPieces(fd, first, 3, 300);
        while (!second_batch && !stopping)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        test_support::SendInRandomPieces(fd, second, 4, 300);
        test_support::HoldOpen(fd, stopping);
    });
    Session session;
    LiveRunSetup setup;
    // Dereferences the parsed source without a check, because the loopback server's source string
    // is expected to parse.
    setup.sources = {*ParseLiveSource(server.source()).source};
    setup.capture_folder = dir.path().toStdString();
    LiveRun run(session, std::move(setup), {});
    QVERIFY(run.Start());
    QTRY_COMPARE_WITH_TIMEOUT(run.Status().counts.received.beacons, std::int64_t{20}, 30000);

    second_batch = true;
    QTRY_COMPARE_WITH_TIMEOUT(run.Status().counts.received.beacons, std::int64_t{40}, 30000);
    run.Stop();
    // Each of the 40 beacons is written after a time frame of its own, so 40 × 2 = 80 frames.
    QCOMPARE(run.Status().frames_written, std::int64_t{80});
    // Zero unwritten frames means Stop left nothing queued that had not reached the capture.
    QCOMPARE(run.Status().unwritten_frames, std::int64_t{0});
    // Read back after the stop: every frame, a time frame before each beacon.
    Session read_back;
    OpenKissFiles(read_back, ConfirmedSelection({run.CapturePath()}));
    // Time frames give no records of their own, so the 80 frames read back as 40 records.
    QCOMPARE(read_back.store.RecordCount(), std::int64_t{40});
}

OKRIS_UI_TEST_MAIN(LiveWindowTest)
#include "test_live_window.moc"
