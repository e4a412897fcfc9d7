// File > Station and forwarding...: the dialog shows conf.ini's values, refuses invalid ones
// naming the key, saves the way the live source is remembered (owner-only while a token is in the
// file) and sends an InfluxDB test point without touching the outbox.
#include <QCheckBox>
#include <QFile>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

#include "http_test_server.h"
#include "ui/station_dialog.h"
#include "ui_test_support.h"

using namespace okris;
using namespace okris::testing;

namespace {

QByteArray ReadAll(const QString& path) {
    // A file that cannot be opened reads as an empty array, so a missing file and an empty file
    // compare alike.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

mode_t ModeOf(const QString& path) {
    struct stat st {};
    // Only the permission bits are kept, so a regular file with mode 0100600 gives 0600; a failed
    // stat gives 0.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 0777) : 0;
}

class UmaskScope {
  public:
    // umask returns the previous mask, which the destructor puts back; 022 makes the no-token
    // row's expected 0644 independent of the umask the tests run with.
    explicit UmaskScope(mode_t mask) : before_(::umask(mask)) {}
    ~UmaskScope() { ::umask(before_); }

  private:
    mode_t before_;
};

// One value for each dialog field, with blanks around one "=", a lower-case "yes" and a comment
// line, so that showing, masking and the unchanged check all run on mixed input.
constexpr char kFullConf[] =
    "# my station\n"
    "KISS_SOURCE=127.0.0.1:8001\n"
    "STATION_CALLSIGN = DL1ABC\n"
    "STATION_LOCATOR=JO62qm\n"
    "STATION_LATITUDE=52.52\n"
    "STATION_LONGITUDE=-13.4\n"
    "NORAD_QT7KVA=99991\n"
    "NORAD_QT7KVB=99992\n"
    "SATNOGS_FORWARD=yes\n"
    "SATNOGS_URL=http://127.0.0.1:9/api/telemetry/\n"
    "INFLUX_URL=http://127.0.0.1:9/write?db=okris\n"
    "INFLUX_TOKEN=s3cret\n"
    "OUTBOX_PATH=/var/tmp/o.sqlite\n";

}  // namespace

class StationDialogTest : public QObject {
    Q_OBJECT

  private slots:
    // A new temporary folder for each test; conf_ is only a path, and the file exists only if the
    // test writes it.
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        conf_ = dir_->filePath(QStringLiteral("conf.ini"));
    }

    void showsConfIniValues_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::newRow("callsign") << "StationCallsign"
                                  << "DL1ABC";
        QTest::newRow("locator") << "StationLocator"
                                 << "JO62qm";
        QTest::newRow("latitude") << "StationLatitude"
                                  << "52.52";
        QTest::newRow("longitude") << "StationLongitude"
                                   << "-13.4";
        QTest::newRow("NORAD A") << "NoradQt7kva"
                                 << "99991";
        QTest::newRow("NORAD B") << "NoradQt7kvb"
                                 << "99992";
        QTest::newRow("SatNOGS URL") << "SatnogsUrl"
                                     << "http://127.0.0.1:9/api/telemetry/";
        QTest::newRow("InfluxDB URL") << "InfluxUrl"
                                      << "http://127.0.0.1:9/write?db=okris";
        QTest::newRow("token") << "InfluxToken"
                               << "s3cret";
        QTest::newRow("outbox") << "OutboxPath"
                                << "/var/tmp/o.sqlite";
    }
    void showsConfIniValues() {
        QFETCH(QString, field);
        QFETCH(QString, value);
        WriteFile(conf_, kFullConf);
        StationDialog dialog(Path(conf_));
        QCOMPARE(dialog.objectName(), QStringLiteral("StationDialog"));
        auto* edit = dialog.findChild<QLineEdit*>(field);
        QVERIFY2(edit, qPrintable(field));
        QCOMPARE(edit->text(), value);
        // Only the token field may be masked; every other field must show its text plainly.
        QCOMPARE(edit->echoMode() == QLineEdit::Password, field == "InfluxToken");
        QVERIFY(dialog.findChild<QCheckBox*>(QStringLiteral("SatnogsForward"))->isChecked());
        // Nothing changed: saving leaves the file byte for byte.
        QVERIFY(dialog.Changes().empty());
    }

    void refusesInvalidValuesNamingTheKey_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("key");
        QTest::newRow("locator too short") << "StationLocator"
                                           << "JO"
                                           << "STATION_LOCATOR";
        QTest::newRow("latitude not a number") << "StationLatitude"
                                               << "north"
                                               << "STATION_LATITUDE";
        QTest::newRow("NORAD ID not a number") << "NoradQt7kva"
                                               << "abc"
                                               << "NORAD_QT7KVA";
        QTest::newRow("SatNOGS without callsign") << "StationCallsign"
                                                  << ""
                                                  << "STATION_CALLSIGN";
    }
    void refusesInvalidValuesNamingTheKey() {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, key);
        const QByteArray before =
            "STATION_CALLSIGN=DL1ABC\nSTATION_LOCATOR=JO62qm\nSATNOGS_FORWARD=YES\n";
        WriteFile(conf_, before);
        StationDialog dialog(Path(conf_));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.findChild<QLineEdit*>(field)->setText(value);
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("StationSave")),
                          Qt::LeftButton);
        // A refused save keeps the dialog open and not accepted, and the file stays byte for byte
        // as it was.
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        auto* errors = dialog.findChild<QLabel*>(QStringLiteral("StationErrors"));
        QVERIFY(errors->isVisible());
        // The message must start with the conf.ini key followed by ": ", for example
        // "STATION_LOCATOR: " for a two-letter locator.
        QVERIFY2(errors->text().startsWith(key + ": "), qPrintable(errors->text()));
        QCOMPARE(ReadAll(conf_), before);
        // The field at fault has the focus.
        QCOMPARE(QApplication::focusWidget(), dialog.findChild<QLineEdit*>(field));
    }

    void savesWithTheModeTheTextNeeds_data() {
        QTest::addColumn<QString>("token");
        QTest::addColumn<int>("mode");
        QTest::newRow("no token") << "" << 0644;
        QTest::newRow("token") << "s3cret" << 0600;
    }
    void savesWithTheModeTheTextNeeds() {
        QFETCH(QString, token);
        QFETCH(int, mode);
        const UmaskScope umask(022);
        // The existing comment and KISS_SOURCE line must survive the save, and new keys are added
        // after them in a fixed order.
        WriteFile(conf_, "# mine\nKISS_SOURCE=127.0.0.1:8001\n");
        StationDialog dialog(Path(conf_));
        Set(dialog, "StationCallsign", "DL1ABC");
        Set(dialog, "StationLocator", "JO62qm");
        Set(dialog, "NoradQt7kva", "99991");
        Set(dialog, "InfluxUrl", "http://127.0.0.1:8086/write?db=okris");
        Set(dialog, "InfluxToken", token);
        dialog.findChild<QCheckBox*>(QStringLiteral("SatnogsForward"))->setChecked(true);
        // accept() is called directly, so saving runs without a click; a forward flag of true is
        // written as "YES".
        dialog.accept();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QByteArray expected =
            "# mine\nKISS_SOURCE=127.0.0.1:8001\nSTATION_CALLSIGN=DL1ABC\n"
            "STATION_LOCATOR=JO62qm\nNORAD_QT7KVA=99991\nSATNOGS_FORWARD=YES\n"
            "INFLUX_URL=http://127.0.0.1:8086/write?db=okris\n";
        // An empty token writes no INFLUX_TOKEN line at all, and the file then keeps the wider
        // mode 0644; with a token the mode must be 0600.
        if (!token.isEmpty()) expected += "INFLUX_TOKEN=" + token.toUtf8() + "\n";
        QCOMPARE(ReadAll(conf_), expected);
        QCOMPARE(int(ModeOf(conf_)), mode);
    }

    void sendTestShowsInfluxVerdict_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("shown");
        QTest::newRow("written") << 204 << ""
                                 << "InfluxDB took the test point (HTTP 204)";
        QTest::newRow("no database") << 404 << "{\"error\":\"database not found: okris\"}"
                                     << "CREATE DATABASE okris";
    }
    void sendTestShowsInfluxVerdict() {
        QFETCH(int, status);
        QFETCH(QString, body);
        QFETCH(QString, shown);
        // The server gives every POST the status and body of this row; the second row checks that
        // a missing database leads to a hint naming the command that creates it.
        HttpTestServer server(
            QJsonObject{{"POST_default", QJsonObject{{"status", status}, {"body", body}}}});
        QVERIFY(server.Listening());
        const QString outbox = dir_->filePath(QStringLiteral("outbox.sqlite"));
        WriteFile(conf_, ("OUTBOX_PATH=" + outbox + "\n").toUtf8());
        StationDialog dialog(Path(conf_));
        Set(dialog, "StationCallsign", "DL1ABC");
        Set(dialog, "InfluxUrl", server.Base() + "/write?db=okris");
        Set(dialog, "InfluxToken", "s3cret");
        auto* result = dialog.findChild<QLabel*>(QStringLiteral("InfluxTestResult"));
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("InfluxSendTest")),
                          Qt::LeftButton);
        // The test runs asynchronously, so the check waits until the dialog reports it finished
        // before reading the result.
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.TestRunning(), 30000);
        QVERIFY2(result->text().contains(shown), qPrintable(result->text()));
        // The token must never appear in the text shown to the user.
        QVERIFY(!result->text().contains(QStringLiteral("s3cret")));

        const std::vector<QJsonObject> requests = server.Requests();
        // Exactly one request, which also means no retry after a 404.
        QCOMPARE(requests.size(), std::size_t{1});
        const QJsonObject& request = requests[0];
        QCOMPARE(request["path"].toString(), QStringLiteral("/write"));
        QVERIFY(request["query"].toString().contains(QStringLiteral("db=okris")));
        QVERIFY(request["query"].toString().contains(QStringLiteral("precision=ms")));
        // The token travels in the Authorization header in the form "Token <value>", and the body
        // starts with measurement, station and test tags followed by value=1.
        QCOMPARE(request["headers"].toObject()["Authorization"].toString(),
                 QStringLiteral("Token s3cret"));
        QVERIFY2(request["body"].toString().startsWith(
                     QStringLiteral("okris,station=DL1ABC,test=1 value=1 ")),
                 qPrintable(request["body"].toString()));
        // Neither saved nor queued.
        QVERIFY(!QFile::exists(outbox));
        // The test point is neither queued in the outbox nor written to conf.ini.
        QCOMPARE(ReadAll(conf_), ("OUTBOX_PATH=" + outbox + "\n").toUtf8());
    }

    void sendTestWithoutUrlSaysSo() {
        StationDialog dialog(Path(conf_));
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("InfluxSendTest")),
                          Qt::LeftButton);
        // Without an InfluxDB URL no request starts; the result label names the INFLUX_URL key at
        // once.
        QVERIFY(!dialog.TestRunning());
        QVERIFY(dialog.findChild<QLabel*>(QStringLiteral("InfluxTestResult"))
                    ->text()
                    .startsWith(QStringLiteral("INFLUX_URL: ")));
    }

  private:
    static std::filesystem::path Path(const QString& path) {
        // encodeName gives the native file-name bytes, which the dialog receives as a
        // std::filesystem::path.
        return QFile::encodeName(path).toStdString();
    }
    static void Set(StationDialog& dialog, const char* field, const QString& value) {
        // Fields are found by object name; a wrong name gives a null pointer here.
        dialog.findChild<QLineEdit*>(QString::fromLatin1(field))->setText(value);
    }

    std::unique_ptr<QTemporaryDir> dir_;
    QString conf_;
};

OKRIS_UI_TEST_MAIN(StationDialogTest)
#include "test_station_dialog.moc"
