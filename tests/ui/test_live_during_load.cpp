// Live reception while a large capture is opened: frames arriving during the load are written to
// the live capture at once but decoded only after the load, so the file's records get exactly the
// reception times a fresh reading of the file gives, and the live records follow in order.
#include <QAction>
#include <QLabel>
#include <QScrollBar>
#include <QTimer>

#include <functional>

#include "../core/live_test_support.h"
#include "model/beacon_builder.h"
#include "readers/kiss_framing.h"
#include "readers/open_commands.h"
#include "transport/live_run.h"
#include "ui/main_window.h"
#include "ui_test_support.h"

using namespace okris;
using namespace okris::testing;

namespace {

constexpr int kBeacons = 20000;
constexpr int kBeaconsPerTimeFrame = 1000;  // a live time frame inside a run would show

// Waits until `count` more live frames have reached the capture.
bool FramesWritten(const MainWindow& window, int count) {
    const std::int64_t target = window.Live()->Status().frames_written + count;
    return QTest::qWaitFor([&] { return window.Live()->Status().frames_written >= target; }, 30000);
}

// One time frame, then kBeaconsPerTimeFrame beacons after it, and so on: the beacons between time
// frames take the last time read.
QByteArray LargeCapture() {
    std::vector<std::uint8_t> bytes;
    for (int k = 0; k < kBeacons; ++k) {
        if (k % kBeaconsPerTimeFrame == 0) {
            const std::string time = QStringLiteral("2018-09-26 10:%1:00")
                                         .arg(k / kBeaconsPerTimeFrame, 2, 10, QLatin1Char('0'))
                                         .toStdString();
            std::vector<std::uint8_t> stamp{9};
            stamp.insert(stamp.end(), time.begin(), time.end());
            AppendKissFrame(bytes, stamp);
        }
        BeaconContent content;
        for (ChannelIndex i = 0; i < kChannelCount; ++i)
            content.raw[static_cast<std::size_t>(i)] = (k + i) % 200;
        AppendKissFrame(bytes, BuildBeaconFrame(content));
    }
    return QByteArray(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<qsizetype>(bytes.size()));
}

}  // namespace

class LiveDuringLoadTest : public QObject {
    Q_OBJECT

  private slots:
    void fileKeepsItsReceptionTimesWhileBeaconsArrive() {
        QTemporaryDir dir;
        const QString path = WriteFile(dir.filePath("large.kss"), LargeCapture());
        QVERIFY(!path.isEmpty());
        Session fresh;
        OpenKissFiles(fresh, ConfirmedSelection({Utf8(path)}));
        QCOMPARE(fresh.store.RecordCount(), std::int64_t{kBeacons});

        // A beacon every 20 ms, numbered in channel 40, until the server stops.
        test_support::LoopbackKissServer server([](int fd, const std::atomic<bool>& stopping) {
            for (int k = 1; !stopping; ++k) {
                if (!test_support::SendAll(fd, test_support::Kiss({test_support::Beacon(k % 200)})))
                    return;
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
        MainWindow window(SetupIn(dir.path()));
        QVERIFY(window.ConnectKiss(server.source()));
        QTRY_VERIFY_WITH_TIMEOUT(window.session().store.RecordCount() >= 2, 30000);

        // Frames reach the capture while the load is held, and go on arriving while it reads.
        HeldCapture held(dir.filePath("0held.kss"));
        QVERIFY(held.Held());
        QSignalSpy finished(&window, &MainWindow::loadFinished);
        const std::int64_t before = window.session().store.RecordCount();
        window.OpenFiles({Utf8(held.path()), Utf8(path)});
        const bool connect_locked = !window.findChild<QAction*>("MnuConnectKiss")->isEnabled();
        // Each beacon goes to the capture after a time frame of its own: three beacons.
        QVERIFY(FramesWritten(window, 2 * 3));
        QCOMPARE(window.session().store.RecordCount(), before);  // written, not decoded yet
        held.Release();
        QVERIFY(finished.count() > 0 || finished.wait(kLoadTimeoutMs));
        const int pumps_with_a_frame = 3;

        QVERIFY(connect_locked);
        QVERIFY(window.findChild<QAction*>("MnuConnectKiss")->isEnabled());
        const RecordStore& store = window.session().store;
        // Live frames that arrived during the load come after the file, none inside it.
        QVERIFY(store.RecordCount() >= before + kBeacons + pumps_with_a_frame);
        for (std::int64_t k = 1; k <= kBeacons; ++k) {
            if (store.CaptureTime(before + k) != fresh.store.CaptureTime(k) ||
                store.Value(before + k, 0) != fresh.store.Value(k, 0)) {
                QFAIL(qPrintable(
                    QStringLiteral("record %1 of the file: %2, a fresh read: %3")
                        .arg(k)
                        .arg(QString::fromStdString(std::string(store.CaptureTime(before + k))),
                             QString::fromStdString(std::string(fresh.store.CaptureTime(k))))));
            }
        }
        // ... in the order they arrived, continuing the numbers received before the load.
        double previous = store.Value(before, 40);
        for (std::int64_t n = before + kBeacons + 1; n <= store.RecordCount(); ++n) {
            const double marker = store.Value(n, 40);
            QCOMPARE(marker, std::fmod(previous + 1, 200));
            previous = marker;
        }
    }

    // The live refresh comes due while a load runs its events: the file's records read so far
    // are not live records, and the view stays where the user had it until the load is over.
    void liveRefreshDuringALoadLeavesTheFilesRecordsAlone() {
        QTemporaryDir dir;
        const QString path = WriteFile(dir.filePath("large.kss"), LargeCapture());
        QVERIFY(!path.isEmpty());
        // A beacon each time the test asks for one.
        std::atomic<int> wanted{2};
        test_support::LoopbackKissServer server([&](int fd, const std::atomic<bool>& stopping) {
            for (int sent = 0; !stopping;) {
                if (sent == wanted) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                    continue;
                }
                if (!test_support::SendAll(fd, test_support::Kiss({test_support::Beacon(++sent)})))
                    return;
            }
        });
        MainWindow window(SetupIn(dir.path()));
        QVERIFY(window.ConnectKiss(server.source()));
        auto* scroll = Find<QScrollBar>(&window, QStringLiteral("HScroll1"));
        QTRY_COMPARE_WITH_TIMEOUT(scroll->value(), 2, 30000);  // on the last record
        auto* refresh = window.findChild<QTimer*>(QStringLiteral("LiveRefresh"));
        QVERIFY(refresh);

        // While the load is held, frames arrive and the refresh each asks for comes due and runs.
        HeldCapture held(dir.filePath("0held.kss"));
        QVERIFY(held.Held());
        QSignalSpy finished(&window, &MainWindow::loadFinished);
        window.OpenFiles({Utf8(held.path()), Utf8(path)});
        QList<int> positions;
        int refreshed = 0;
        for (int k = 0; k < 3; ++k) {
            ++wanted;
            // Limits only against a hang: the frame comes at once, the refresh within 250 ms.
            if (FramesWritten(window, 1) &&
                QTest::qWaitFor([&] { return !refresh->isActive(); }, 30000))
                ++refreshed;
            positions << window.session().display.record_position;
        }
        held.Release();
        QVERIFY(finished.count() > 0 || finished.wait(kLoadTimeoutMs));
        QCOMPARE(refreshed, 3);
        QCOMPARE(positions, QList<int>(3, 2));
        const QString origins =
            Find<QLabel>(&window, QStringLiteral("LiveIndicatorText"))->parentWidget()->toolTip();
        QVERIFY2(origins.contains(path + QStringLiteral(" (%1 records)").arg(kBeacons)),
                 qPrintable(origins));
    }
};

OKRIS_UI_TEST_MAIN(LiveDuringLoadTest)
#include "test_live_during_load.moc"
