// The window receiving live from a loopback KISS server: records arrive, the view follows the
// newest one only when the user was on the last, and the capture lands in CAPTURE_PATH; the capture
// is made durable after the last frame of a burst and when the run stops.
#include <QAction>
#include <QLineEdit>
#include <QScrollBar>

#include "../core/live_test_support.h"
#include "transport/live_run.h"
#include "ui/main_window.h"
#include "ui_test_support.h"

using namespace okris;
using namespace okris::testing;

namespace {

// Beacons `first` to `first + count - 1` as a KISS stream.
std::vector<std::uint8_t> BeaconStream(int first, int count) {
    std::vector<std::vector<std::uint8_t>> beacons;
    for (int k = first; k < first + count; ++k) beacons.push_back(test_support::Beacon(k));
    return test_support::Kiss(beacons);
}

}  // namespace

class LiveWindowTest : public QObject {
    Q_OBJECT

  private slots:
    void NewRecordsAreFollowedOnlyFromTheLastRecord();
    void BadSourceIsNamedAndNothingStarts();
    void CaptureIsSyncedAfterTheLastFrameAndWhenStopped();
};

void LiveWindowTest::NewRecordsAreFollowedOnlyFromTheLastRecord() {
    QTemporaryDir dir;
    const QString captures = dir.filePath(QStringLiteral("caps"));
    QDir().mkpath(captures);
    WriteFile(dir.filePath(QStringLiteral("conf.ini")),
              ("CAPTURE_PATH=" + captures + "\n").toUtf8());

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
    auto* status = Find<QLineEdit>(&window, QStringLiteral("Text4"));
    auto* disconnect = window.findChild<QAction*>(QStringLiteral("MnuDisconnect"));
    QVERIFY(window.findChild<QAction*>(QStringLiteral("MnuConnectKiss")));
    QVERIFY(!disconnect->isEnabled());

    QVERIFY(window.ConnectKiss(server.source()));
    QVERIFY(disconnect->isEnabled());
    QTRY_COMPARE_WITH_TIMEOUT(scroll->value(), 3, 30000);  // no record before: follows
    QCOMPARE(window.session().store.RecordCount(), 3);
    QVERIFY2(status->text().contains(QString::fromStdString("connected to " + server.source())),
             qPrintable(status->text()));
    QVERIFY(status->text().contains(QStringLiteral("3 beacons")));

    scroll->setValue(1);  // the user looks back
    second_batch = true;
    QTRY_VERIFY_WITH_TIMEOUT(status->text().contains(QStringLiteral("6 beacons")), 30000);
    QCOMPARE(scroll->value(), 1);
    QCOMPARE(scroll->maximum(), 6);

    const QStringList files = QDir(captures).entryList({QStringLiteral("okris-live-*.kss")});
    QCOMPARE(files.size(), 1);
    QCOMPARE(QString::fromStdString(window.session().workspace.InputPath),
             QDir(captures).filePath(files[0]));
    QFile conf(dir.filePath(QStringLiteral("conf.ini")));
    QVERIFY(conf.open(QIODevice::ReadOnly));
    QVERIFY(conf.readAll().contains(QByteArray::fromStdString("KISS_SOURCE=" + server.source())));

    window.DisconnectKiss();
    QVERIFY(!disconnect->isEnabled());
    QVERIFY2(status->text().startsWith(QStringLiteral("disconnected from")),
             qPrintable(status->text()));
}

void LiveWindowTest::BadSourceIsNamedAndNothingStarts() {
    QTemporaryDir dir;
    MainWindow window(SetupIn(dir.path()));
    QVERIFY(!window.ConnectKiss("localhost"));
    QVERIFY(!window.LiveConnected());
    QVERIFY(Find<QLineEdit>(&window, QStringLiteral("Text4"))
                ->text()
                .contains(QStringLiteral("is not a KISS source")));
    QVERIFY(!window.findChild<QAction*>(QStringLiteral("MnuDisconnect"))->isEnabled());
    QVERIFY(QDir(dir.path()).entryList({QStringLiteral("okris-live-*")}).isEmpty());
}

void LiveWindowTest::CaptureIsSyncedAfterTheLastFrameAndWhenStopped() {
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
    setup.sources = {*ParseLiveSource(server.source()).source};
    setup.capture_folder = dir.path().toStdString();
    LiveRun run(session, std::move(setup), {});
    run.Start();
    QTRY_COMPARE_WITH_TIMEOUT(run.Counts().received.beacons, std::int64_t{20}, 30000);
    // Nothing more comes: what the sync throttle held back is synced all the same.
    QTRY_VERIFY_WITH_TIMEOUT(!run.Capture().Unsynced(), 30000);

    second_batch = true;
    QTRY_COMPARE_WITH_TIMEOUT(run.Counts().received.beacons, std::int64_t{40}, 30000);
    run.Stop();
    QVERIFY(!run.Capture().Unsynced());
    QCOMPARE(run.Capture().FramesWritten(), std::int64_t{80});
}

OKRIS_UI_TEST_MAIN(LiveWindowTest)
#include "test_live_window.moc"
