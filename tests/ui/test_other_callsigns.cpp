// conf.ini OKRIS_ONLY in the window: beacons of other callsigns are kept and counted in the status
// line, or left out and counted there.
#include <QLineEdit>

#include "ui_test_support.h"

using namespace okris;
using namespace okris::testing;

class OtherCallsignsTest : public QObject {
    Q_OBJECT

  private slots:
    // Three rows over the same four beacons, two of them from OKRIS-A/B and two from other
    // callsigns: without conf.ini, and with OKRIS_ONLY = NO, all four are stored and the status
    // line counts the two others; with YES only two are stored and the other two are counted as
    // left out.
    void statusLineCountsThem_data() {
        QTest::addColumn<QByteArray>("conf_ini");
        QTest::addColumn<qint64>("records");
        QTest::addColumn<QString>("status_tail");
        QTest::newRow("no conf.ini")
            << QByteArray() << qint64(4) << "; 2 records not from OKRIS-A/B";
        QTest::newRow("OKRIS_ONLY = NO")
            << QByteArray("OKRIS_ONLY = NO\r\n") << qint64(4) << "; 2 records not from OKRIS-A/B";
        QTest::newRow("OKRIS_ONLY = YES") << QByteArray("OKRIS_ONLY = YES\r\n") << qint64(2)
                                          << "; 2 beacons not from OKRIS-A/B left out";
    }
    void statusLineCountsThem() {
        QFETCH(QByteArray, conf_ini);
        QFETCH(qint64, records);
        QFETCH(QString, status_tail);
        QTemporaryDir folder;
        // The first row writes no conf.ini at all, and it expects the same result as an explicit
        // NO.
        if (!conf_ini.isEmpty())
            QVERIFY(!WriteFile(folder.filePath("conf.ini"), conf_ini).isEmpty());
        std::vector<TestBeacon> beacons = NumberedBeacons(4);
        // QT7KVB counts as OKRIS-B, so only DL0ABC and the space-padded "N6CP  " are others, which
        // gives the count of two in every row.
        beacons[1].content.source_callsign = "DL0ABC";
        beacons[2].content.source_callsign = "QT7KVB";
        beacons[3].content.source_callsign = "N6CP  ";
        const QString capture = WriteFile(folder.filePath("mixed.kss"), CaptureBytes(beacons));
        QVERIFY(!capture.isEmpty());

        MainWindow window(SetupIn(folder.path()));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(OpenAndWait(window, {QFile::encodeName(capture).toStdString()}));
        QCOMPARE(window.session().store.RecordCount(), records);
        // The status line is the capture's path followed by the tail, so the whole text is
        // compared, not just the count.
        QCOMPARE(StatusText(&window), capture + status_tail);
    }
};

OKRIS_UI_TEST_MAIN(OtherCallsignsTest)
#include "test_other_callsigns.moc"
