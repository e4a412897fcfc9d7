// Forwarding while the window is open: live beacons reach a scripted SatNOGS-like server once
// SATNOGS_FORWARD=YES, what waited from an earlier run goes out at start, files opened are never
// sent, a second sender leaves the window queueing, and outbox trouble shows in the status line
// and the indicator.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QTimer>
#include <QtTest>

#include <functional>

#include "../core/live_test_support.h"
#include "forward/forward_pump.h"
#include "forward/outbox.h"
#include "forward/satnogs_submission.h"
#include "http_test_server.h"
#include "ui/forward_indicator.h"
#include "ui/live_indicator.h"
#include "ui/station_dialog.h"
#include "ui/window_forwarding.h"
#include "ui_test_support.h"

using namespace okris;
using namespace okris::testing;

namespace {

// Upper bound for every QTRY wait in this file. A stuck run fails after 30 s instead of hanging,
// and a normal run moves on as soon as its condition holds.
constexpr int kWaitMs = 30000;

// A KISS server that sends `beacons` (markers) to its first client when told, then holds it.
class BeaconServer {
  public:
    // The lambda runs on the loopback server's side. It polls go_ every 5 ms, so frames go out
    // only after Send(): a test can connect the window first and then choose when beacons arrive.
    // It also stops waiting once stopping is set, so teardown before Send() does not hang. The
    // markers vector is captured by value because the constructor argument does not outlive the
    // constructor.
    explicit BeaconServer(std::vector<int> markers)
        : server_([this, markers](int fd, const std::atomic<bool>& stopping) {
              while (!go_ && !stopping) std::this_thread::sleep_for(std::chrono::milliseconds(5));
              // All markers' frames go out in one KISS write. For example, markers {5, 6} reach
              // the window as two frames in a single stream.
              std::vector<std::vector<std::uint8_t>> frames;
              for (int m : markers) frames.push_back(test_support::Beacon(m));
              test_support::SendAll(fd, test_support::Kiss(frames));
              // After sending, the connection is handed to HoldOpen together with the stopping
              // flag rather than closed here.
              test_support::HoldOpen(fd, stopping);
          }) {}
    // Called from the test thread. The server thread sees the change through the atomic go_.
    void Send() { go_ = true; }
    std::string source() const { return server_.source(); }

  private:
    // Declared before server_, so it is initialised before the server's lambda can read it and
    // destroyed only after server_.
    std::atomic<bool> go_{false};
    test_support::LoopbackKissServer server_;
};

// Builds the uppercase hex the scripted server should receive in the frame field. For a frame of n
// bytes, subspan(1) leaves n-1 bytes, which gives 2*(n-1) hex characters.
QString Hex(const std::vector<std::uint8_t>& kiss_frame) {
    return QString::fromStdString(
        UpperHex(std::span<const std::uint8_t>(kiss_frame).subspan(1)));  // without the type byte
}

}  // namespace

// Each test gets a fresh temporary directory holding conf.ini, a caps folder and an outbox path.
// The window under test reads them through SetupIn.
class ForwardingWindowTest : public QObject {
    Q_OBJECT

  private slots:
    // Runs before every test, so conf.ini, captures and outbox never carry over between tests.
    // outbox_ is only a path here and its state folder is not created, so tests that open the
    // outbox themselves call mkpath first.
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(QDir().mkpath(dir_->filePath(QStringLiteral("caps"))));
        outbox_ = dir_->filePath(QStringLiteral("state/outbox.sqlite"));
    }

    // Beside the live one, outside the client area; off until a destination is on.
    void indicatorIsOffUntilADestinationIsOn() {
        // conf.ini then holds only the capture and outbox paths, with no destination key.
        WriteConf({});
        MainWindow window(SetupIn(dir_->path()));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* indicator = Find<ForwardIndicator>(&window, QStringLiteral("ForwardIndicator"));
        QVERIFY(indicator);
        QVERIFY(indicator->isVisible());
        QVERIFY(window.statusBar()->isAncestorOf(indicator));
        QVERIFY(!window.ClientArea()->isAncestorOf(indicator));
        // Pins the client area's size, so the indicator in the status bar takes no room from it.
        QCOMPARE(window.ClientArea()->size(), QSize(718, 695));
        QCOMPARE(Text(window), QStringLiteral("forwarding off"));
        QCOMPARE(indicator->Shown().light, StatusLight::Off);
        QVERIFY(!QFile::exists(outbox_));  // no outbox made while nothing is forwarded
    }

    // A live beacon goes to SatNOGS as it arrives; a capture opened before it does not.
    void liveBeaconReachesSatnogsAndOpenedFilesDoNot() {
        HttpTestServer http(QJsonObject{{"POST_default", QJsonObject{{"status", 201}}}});
        QVERIFY(http.Listening());
        // Longitude -13.40 is expected later as "13.40W" and latitude 52.52 as "52.52N": the sign
        // becomes a hemisphere letter.
        WriteConf({"SATNOGS_FORWARD=YES", "SATNOGS_URL=" + http.Base() + "/api/telemetry/",
                   "STATION_CALLSIGN=DL1ABC", "STATION_LATITUDE=52.52", "STATION_LONGITUDE=-13.40",
                   "NORAD_QT7KVA=99991"});
        const QString file = dir_->filePath(QStringLiteral("earlier.kss"));
        // Three numbered beacons in a file opened before the live connection. They enter the store
        // as 3 records but must never be posted.
        WriteFile(file, CaptureBytes(NumberedBeacons(3)));
        BeaconServer kiss({42});
        MainWindow window(SetupIn(dir_->path()));
        // The indicator already reads "SatNOGS ok" right after construction, before anything is
        // sent.
        QCOMPARE(Text(window), QStringLiteral("SatNOGS ok"));
        QVERIFY(OpenAndWait(window, {Utf8(file)}));
        QCOMPARE(window.session().store.RecordCount(), 3);

        QVERIFY(window.ConnectKiss(kiss.source()));
        kiss.Send();
        // QTRY runs the event loop while it polls, so the window's forwarding can progress during
        // the wait.
        QTRY_COMPARE_WITH_TIMEOUT(http.Count(QStringLiteral("POST")), 1, kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(Tooltip(window).contains(QStringLiteral("0 waiting, 1 sent")),
                                 kWaitMs);
        QCOMPARE(Text(window), QStringLiteral("SatNOGS ok"));
        // 3 records from the opened file plus 1 live beacon gives 4.
        QCOMPARE(window.session().store.RecordCount(), 4);
        // Checked after the tooltip reached "1 sent", so any late post of the file's beacons would
        // show here as a second request.
        QCOMPARE(http.Count(QStringLiteral("POST")), 1);  // the opened file's beacons never went
        const QJsonObject request = http.Requests()[0];
        QCOMPARE(request["path"].toString(), QStringLiteral("/api/telemetry/"));
        const QMap<QString, QString> fields = FormFields(request["body"].toString());
        QCOMPARE(fields["noradID"], QStringLiteral("99991"));
        QCOMPARE(fields["source"], QStringLiteral("DL1ABC"));
        // The posted frame is the beacon without its first byte, which is exactly what Hex builds.
        QCOMPARE(fields["frame"], Hex(test_support::Beacon(42)));
        QCOMPARE(fields["latitude"], QStringLiteral("52.52N"));
        QCOMPARE(fields["longitude"], QStringLiteral("13.40W"));
        // The regex demands milliseconds of exactly .000 and a trailing Z (UTC).
        const QString timestamp = fields["timestamp"];
        QVERIFY2(QRegularExpression(QStringLiteral(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.000Z$)"))
                     .match(timestamp)
                     .hasMatch(),
                 qPrintable(timestamp));
    }

    // Closing while a request is on its way: its answer is waited for, so the next run does not
    // send that beacon again.
    void closingWaitsForTheAnswerInFlight() {
        // A 0.3 s delay keeps the answer outstanding, so the close below happens while the request
        // is in flight.
        HttpTestServer http(
            QJsonObject{{"POST_default", QJsonObject{{"status", 201}, {"delay", 0.3}}}});
        QVERIFY(http.Listening());
        WriteConf({"SATNOGS_FORWARD=YES", "SATNOGS_URL=" + http.Base() + "/api/telemetry/",
                   "STATION_CALLSIGN=DL1ABC", "STATION_LOCATOR=JO62qm", "NORAD_QT7KVA=99991"});
        BeaconServer kiss({11});
        {
            MainWindow window(SetupIn(dir_->path()));
            QVERIFY(window.ConnectKiss(kiss.source()));
            kiss.Send();
            QTRY_COMPARE_WITH_TIMEOUT(http.Count(QStringLiteral("POST")), 1, kWaitMs);
            // Count reaches 1 as soon as the server logs the request, before its delayed answer,
            // so exactly one request is in flight here.
            QCOMPARE(window.Forwarding().InFlight(), std::int64_t{1});  // logged, not answered
            // Shown only now, so the isVisible checks after the refused close have meaning.
            window.show();
            QVERIFY(!window.close());  // not yet: the answer is awaited on the event loop
            QVERIFY(window.isVisible());
            QTRY_VERIFY_WITH_TIMEOUT(!window.isVisible(), kWaitMs);  // closed once it came
            QCOMPARE(window.Forwarding().InFlight(), std::int64_t{0});
        }
        // The window has been destroyed by now. The outbox is reopened from its file to see the
        // answer was recorded: 1 sent and 0 waiting means a next run has nothing to resend.
        std::string error;
        auto outbox = Outbox::Open(Utf8(outbox_), error);
        QVERIFY2(outbox, error.c_str());
        const DestinationCounts counts = outbox->Counts(Destination::Satnogs);
        QCOMPARE(counts.sent, std::int64_t{1});
        QCOMPARE(counts.waiting, std::int64_t{0});
    }

    // Beacons queued by an earlier run go out when the window opens, with no connection.
    void whatWaitedIsSentAtStart() {
        HttpTestServer http(QJsonObject{{"POST_default", QJsonObject{{"status", 201}}}});
        QVERIFY(http.Listening());
        WriteConf({"SATNOGS_FORWARD=YES", "SATNOGS_URL=" + http.Base() + "/api/telemetry/",
                   "STATION_CALLSIGN=DL1ABC", "STATION_LOCATOR=JO62qm", "NORAD_QT7KVA=99991"});
        {
            // Queues two beacons with the same conf.ini but no window, as an earlier run would
            // have left them.
            StationSettings station;
            QVERIFY(ApplyStationSettingsFile(Utf8(dir_->filePath("conf.ini")), station));
            std::string error;
            auto outbox = Outbox::Open(Utf8(outbox_), error);
            QVERIFY2(outbox, error.c_str());
            // The pump is used only to queue. The block ends before the window exists, so both
            // beacons stay waiting in the outbox file.
            ForwardPump pump(*outbox, station);
            for (int k = 0; k < 2; ++k) {
                ReceivedBeacon beacon;
                // Distinct reception times: 1600000000 s for k=0 and 1600000001 s for k=1.
                beacon.reception_time =
                    std::chrono::sys_seconds(std::chrono::seconds(1600000000 + k));
                const std::vector<std::uint8_t> frame = test_support::Beacon(k);
                // Stores the frame without the first byte of test_support::Beacon, the same form
                // Hex expects in a post.
                beacon.frame.assign(frame.begin() + 1, frame.end());
                pump.Queue(beacon, error);
                QVERIFY2(error.empty(), error.c_str());
            }
        }
        MainWindow window(SetupIn(dir_->path()));
        // There is no ConnectKiss in this test, so both posts can come only from what was queued
        // earlier.
        QTRY_COMPARE_WITH_TIMEOUT(http.Count(QStringLiteral("POST")), 2, kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(Tooltip(window).contains(QStringLiteral("0 waiting, 2 sent")),
                                 kWaitMs);
    }

    // conf.ini names another outbox while an answer is on its way: the outbox left still records
    // it, and closing afterwards has nothing to wait for.
    void movedOutboxStillTakesTheAnswerOnItsWay() {
        // A full second of delay keeps the answer outstanding across the Reload that moves the
        // outbox.
        HttpTestServer http(
            QJsonObject{{"POST_default", QJsonObject{{"status", 201}, {"delay", 1.0}}}});
        QVERIFY(http.Listening());
        const QStringList keys = {
            "SATNOGS_FORWARD=YES", "SATNOGS_URL=" + http.Base() + "/api/telemetry/",
            "STATION_CALLSIGN=DL1ABC", "STATION_LOCATOR=JO62qm", "NORAD_QT7KVA=99991"};
        WriteConf(keys);
        // Keeps the first outbox's path, because outbox_ is changed below.
        const QString left = outbox_;
        {
            StationSettings station;
            QVERIFY(ApplyStationSettingsFile(Utf8(dir_->filePath("conf.ini")), station));
            std::string error;
            auto outbox = Outbox::Open(Utf8(left), error);
            QVERIFY2(outbox, error.c_str());
            ForwardPump pump(*outbox, station);
            ReceivedBeacon beacon;
            beacon.reception_time = std::chrono::sys_seconds(std::chrono::seconds(1600000000));
            const std::vector<std::uint8_t> frame = test_support::Beacon(1);
            beacon.frame.assign(frame.begin() + 1, frame.end());
            pump.Queue(beacon, error);
            QVERIFY2(error.empty(), error.c_str());
        }
        // Drives WindowForwarding directly, without a MainWindow. It reads the same conf.ini, and
        // finish_wait is bounded by kWaitMs.
        WindowForwardingSetup setup;
        setup.settings_file = Utf8(dir_->filePath("conf.ini"));
        setup.finish_wait = std::chrono::milliseconds(kWaitMs);
        WindowForwarding forwarding(setup);
        // An empty string from Reload means the settings were applied without error.
        QCOMPARE(forwarding.Reload(), std::string());
        QCOMPARE(forwarding.InFlight(), std::int64_t{1});  // what waited goes out at once

        // WriteConf takes OUTBOX_PATH from outbox_, so rewriting conf.ini with the same keys moves
        // only the outbox.
        outbox_ = dir_->filePath(QStringLiteral("state/moved.sqlite"));
        WriteConf(keys);
        QCOMPARE(forwarding.Reload(), std::string());
        // OutboxPath already reports the new file, while InFlight below still counts the request
        // made from the old one.
        QCOMPARE(forwarding.OutboxPath(), std::filesystem::path(Utf8(outbox_)));
        QCOMPARE(forwarding.InFlight(), std::int64_t{1});  // the outbox left still awaits it
        QTRY_COMPARE_WITH_TIMEOUT(forwarding.InFlight(), std::int64_t{0}, kWaitMs);
        // With nothing in flight, AwaitAnswers returns false and never calls its callback. If the
        // callback ran, its QFAIL would fail the test.
        QVERIFY(!forwarding.AwaitAnswers([] { QFAIL("nothing was on its way"); }));

        std::string error;
        // The old outbox file records the answer as 1 sent and 0 waiting. A POST count of 1 shows
        // the move caused no resend.
        auto outbox = Outbox::Open(Utf8(left), error);
        QVERIFY2(outbox, error.c_str());
        const DestinationCounts counts = outbox->Counts(Destination::Satnogs);
        QCOMPARE(counts.sent, std::int64_t{1});
        QCOMPARE(counts.waiting, std::int64_t{0});
        QCOMPARE(http.Count(QStringLiteral("POST")), 1);
    }

    // Another process holding the sender lock: the window queues and says so, and takes over
    // once that process has gone.
    void secondSenderLeavesTheWindowQueueing() {
        HttpTestServer http(QJsonObject{{"POST_default", QJsonObject{{"status", 201}}}});
        QVERIFY(http.Listening());
        WriteConf({"SATNOGS_FORWARD=YES", "SATNOGS_URL=" + http.Base() + "/api/telemetry/",
                   "STATION_CALLSIGN=DL1ABC", "STATION_LOCATOR=JO62qm", "NORAD_QT7KVA=99991"});
        std::string error;
        // The test opens the outbox before the window does, so it creates the state folder itself.
        QVERIFY(QDir().mkpath(QFileInfo(outbox_).path()));
        auto other = Outbox::Open(Utf8(outbox_), error);
        QVERIFY2(other, error.c_str());
        // Taking the sender role through this separate Outbox object plays the other process. The
        // window opened next finds the role taken.
        QVERIFY(other->TryBecomeSender());
        BeaconServer kiss({7});
        MainWindow window(SetupIn(dir_->path()));
        QCOMPARE(Text(window), QStringLiteral("SatNOGS ok (queueing only)"));
        QVERIFY(Tooltip(window).contains(QStringLiteral("this window only queues")));
        QVERIFY(window.ConnectKiss(kiss.source()));
        kiss.Send();
        // The waiting count rises to 1 while no POST reaches the server.
        QTRY_COMPARE_WITH_TIMEOUT(Text(window), QStringLiteral("SatNOGS 1 waiting (queueing only)"),
                                  kWaitMs);
        QCOMPARE(http.Count(QStringLiteral("POST")), 0);

        // Dropping the object releases the sender role. The window takes over with no further
        // action from the test, as the QTRY waits below show.
        other.reset();  // the other sender quits
        QTRY_COMPARE_WITH_TIMEOUT(http.Count(QStringLiteral("POST")), 1, kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(Text(window), QStringLiteral("SatNOGS ok"), kWaitMs);
        QVERIFY(Tooltip(window).contains(QStringLiteral("0 waiting, 1 sent")));
    }

    // An outbox that cannot be made: said at start, and every live beacon it could not take is
    // counted where the user looks.
    void outboxTroubleIsShown() {
        // A regular file named blocker means blocker/outbox.sqlite has a file as its parent, so
        // the outbox cannot be created.
        WriteFile(dir_->filePath(QStringLiteral("blocker")), "a file, not a folder");
        outbox_ = dir_->filePath(QStringLiteral("blocker/outbox.sqlite"));
        // An INFLUX_URL gives a destination, so forwarding is not off and the window needs the
        // outbox.
        WriteConf({"INFLUX_URL=http://127.0.0.1:9/write?db=okris"});
        // Two markers, matching the "2 live beacons could not be queued" expected in the tooltip.
        BeaconServer kiss({5, 6});
        MainWindow window(SetupIn(dir_->path()));
        QCOMPARE(Text(window), QStringLiteral("outbox error"));
        QCOMPARE(Find<ForwardIndicator>(&window, "ForwardIndicator")->Shown().light,
                 StatusLight::Trouble);
        QVERIFY2(StatusLine(window).contains(QStringLiteral("nothing is forwarded: ")),
                 qPrintable(StatusLine(window)));
        QVERIFY(window.ConnectKiss(kiss.source()));
        kiss.Send();
        QTRY_VERIFY_WITH_TIMEOUT(
            Tooltip(window).contains(QStringLiteral("2 live beacons could not be queued")),
            kWaitMs);
        // The status line moves from the start-up message to the per-beacon failure once a beacon
        // could not be queued.
        QTRY_VERIFY_WITH_TIMEOUT(
            StatusLine(window).startsWith(QStringLiteral("a live beacon was not queued")), kWaitMs);
    }

    // Captures a killed okris-cli queued only in part: named, since the window never reads
    // them for forwarding; gone from the tooltip once a run finished them.
    void capturesQueuedOnlyInPartAreNamed() {
        // Influx is the only destination here. The SatNOGS keys are absent.
        WriteConf({"INFLUX_URL=http://127.0.0.1:9/write?db=okris"});
        std::string error;
        QVERIFY(QDir().mkpath(QFileInfo(outbox_).path()));
        auto cli = Outbox::Open(Utf8(outbox_), error);
        QVERIFY2(cli, error.c_str());
        // done false marks the capture as queued only in part. The 1000 appears in the tooltip as
        // "1000 beacons queued".
        const QueueingFile pass{"/captures/pass.kss", 90000, 1714557600000000000, 1000, false};
        // Written through an Outbox the test opens itself, before the window exists.
        QVERIFY2(cli->NameQueueingFiles(std::span(&pass, 1), error), error.c_str());
        MainWindow window(SetupIn(dir_->path()));
        QVERIFY2(Tooltip(window).contains(
                     QStringLiteral("Captures okris-cli queued only in part (the next okris-cli "
                                    "--forward queues the rest):\n  /captures/pass.kss (1000 "
                                    "beacons queued)")),
                 qPrintable(Tooltip(window)));

        // The same entry with done set. The window drops it from the tooltip without a restart,
        // hence the QTRY.
        QueueingFile done = pass;
        done.done = true;
        QVERIFY2(cli->NameQueueingFiles(std::span(&done, 1), error), error.c_str());
        QTRY_VERIFY_WITH_TIMEOUT(!Tooltip(window).contains(QStringLiteral("pass.kss")), kWaitMs);
    }

    // A value conf.ini holds that the core refuses is named with its key at start.
    void refusedValuesAreNamedAtStart() {
        // "abc" is refused for the NORAD key, while INFLUX_URL keeps a destination on.
        WriteConf({"NORAD_QT7KVB=abc", "INFLUX_URL=http://127.0.0.1:9/write?db=okris"});
        MainWindow window(SetupIn(dir_->path()));
        // The refused key is named twice: prefixed "station settings:" in the status line and
        // "conf.ini:" in the tooltip.
        QVERIFY2(StatusLine(window).contains(QStringLiteral("station settings: NORAD_QT7KVB: ")),
                 qPrintable(StatusLine(window)));
        QVERIFY2(Tooltip(window).contains(QStringLiteral("conf.ini: NORAD_QT7KVB: ")),
                 qPrintable(Tooltip(window)));
    }

    // File > Station and forwarding...: saving turns forwarding on at once.
    void stationDialogStartsForwarding() {
        HttpTestServer http(QJsonObject{{"POST_default", QJsonObject{{"status", 201}}}});
        QVERIFY(http.Listening());
        // Starts with no destination. The dialog supplies every value forwarding needs.
        WriteConf({});
        BeaconServer kiss({9});
        MainWindow window(SetupIn(dir_->path()));
        QCOMPARE(Text(window), QStringLiteral("forwarding off"));
        bool shown = false;
        // The callback runs once the StationDialog is shown modally. It fills fields by object
        // name and accepts, so trigger() below returns after the save.
        WhenModal<StationDialog>([&](StationDialog* dialog) {
            shown = true;
            // Looks fields up by objectName, so these strings must match the dialog's object
            // names.
            auto set = [dialog](const char* name, const QString& value) {
                dialog->findChild<QLineEdit*>(QString::fromLatin1(name))->setText(value);
            };
            set("StationCallsign", "DL1ABC");
            set("StationLocator", "JO62qm");
            set("NoradQt7kva", "99991");
            set("SatnogsUrl", http.Base() + "/api/telemetry/");
            dialog->findChild<QCheckBox*>(QStringLiteral("SatnogsForward"))->setChecked(true);
            dialog->accept();
        });
        // trigger() runs the menu action synchronously. shown confirms the dialog really appeared.
        window.findChild<QAction*>(QStringLiteral("MnuStation"))->trigger();
        QVERIFY(shown);
        // The indicator changes right after saving, with no restart.
        QCOMPARE(Text(window), QStringLiteral("SatNOGS ok"));
        QVERIFY(
            StatusLine(window).startsWith(QStringLiteral("station and forwarding settings saved")));
        QVERIFY(window.ConnectKiss(kiss.source()));
        kiss.Send();
        QTRY_COMPARE_WITH_TIMEOUT(http.Count(QStringLiteral("POST")), 1, kWaitMs);
    }

  private:
    // Rewrites the whole conf.ini each time: CAPTURE_PATH and OUTBOX_PATH from the fixture first,
    // then each given line followed by a newline.
    void WriteConf(const QStringList& lines) {
        QByteArray text = "CAPTURE_PATH=" + dir_->filePath(QStringLiteral("caps")).toUtf8() +
                          "\nOUTBOX_PATH=" + outbox_.toUtf8() + "\n";
        for (const QString& line : lines) text += line.toUtf8() + "\n";
        QVERIFY(!WriteFile(dir_->filePath(QStringLiteral("conf.ini")), text).isEmpty());
    }
    // Text reads the label named ForwardIndicatorText. Tooltip reads the indicator widget's own
    // tooltip.
    static QString Text(MainWindow& window) {
        return Find<QLabel>(&window, QStringLiteral("ForwardIndicatorText"))->text();
    }
    static QString Tooltip(MainWindow& window) {
        return Find<ForwardIndicator>(&window, QStringLiteral("ForwardIndicator"))->toolTip();
    }
    static QString StatusLine(MainWindow& window) { return StatusText(&window); }

    // A unique_ptr, so each init replaces it and the previous test's directory is deleted.
    std::unique_ptr<QTemporaryDir> dir_;
    // Some tests point this elsewhere before calling WriteConf. init resets it for the next test.
    QString outbox_;
};

OKRIS_UI_TEST_MAIN(ForwardingWindowTest)
#include "test_forwarding_window.moc"
