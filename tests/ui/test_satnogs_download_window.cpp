// TLM File > Download from SatNOGS DB...: against the scripted server, a download of two pages is
// written beside the captures and imported; a refused token and a cancel leave the records as
// they were; the token is remembered only when asked, in a file only its owner reads.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <set>

#include <sys/stat.h>

#include "../core/capture_test_support.h"
#include "forward/satnogs_submission.h"
#include "http_test_server.h"
#include "ui/satnogs_download_dialog.h"
#include "ui_test_support.h"

using namespace okris;
using namespace okris::testing;

namespace {

// Bound in milliseconds both for the QTRY waits and for the timers that reject a dialog left open,
// so a broken download fails the test instead of hanging it.
constexpr int kWaitMs = 30000;

// Upper-case hex of the test beacon for a marker, leaving out the frame's first byte; the same
// text is served as a frame and expected in the written file, so both sides agree.
QString Hex(std::int64_t marker) {
    const std::vector<std::uint8_t> frame = test_support::Beacon(marker);
    return QString::fromStdString(UpperHex(std::span<const std::uint8_t>(frame).subspan(1)));
}

// One telemetry result as the server lists it; the marker comes back later as field 40 of the
// imported record.
QJsonObject Frame(std::int64_t marker, const char* timestamp) {
    return QJsonObject{{"frame", Hex(marker)}, {"timestamp", timestamp}, {"observer", "X"}};
}

// A scripted reply for HttpTestServer: status 200, a compact JSON body with the next link, a null
// previous link and the results, and an optional delay before answering; a null next ends the
// paging.
QJsonObject Page(const QJsonValue& next, const QJsonArray& results, double delay = 0) {
    const QJsonObject page{{"next", next}, {"previous", QJsonValue::Null}, {"results", results}};
    return QJsonObject{
        {"status", 200},
        {"body", QString::fromUtf8(QJsonDocument(page).toJson(QJsonDocument::Compact))},
        {"headers", QJsonObject{{"Content-Type", "application/json"}}},
        {"delay", delay}};
}

// An unreadable or missing file reads as empty, so the "token not remembered" checks also pass
// when conf.ini was never written.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

class SatnogsDownloadWindowTest : public QObject {
    Q_OBJECT

  private slots:
    // Runs before each test: a fresh temporary folder with a caps subfolder, so no captures or
    // conf.ini from one test reach the next.
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        captures_ = dir_->filePath(QStringLiteral("caps"));
        QVERIFY(QDir().mkpath(captures_));
    }

    // Two cursor pages, then the frames are in the window; the file holds them newest first.
    void downloadIsWrittenAndImported() {
        // The first timestamp carries half a second; the file later shows it as "2024-05-01
        // 10:03:00", so fractional seconds are dropped.
        const QJsonArray first{Frame(3, "2024-05-01T10:03:00.500Z"),
                               Frame(2, "2024-05-01T10:02:00Z")};
        const QJsonArray second{Frame(1, "2024-05-01T10:01:00.000Z")};
        // The server accepts only the token KEY and answers the GETs in order; the first page's
        // next link uses {base} for the server, and the second request's cursor=p2 shows the
        // client followed it.
        HttpTestServer http(QJsonObject{
            {"token", "KEY"},
            {"GET", QJsonArray{Page("{base}/api/telemetry/?cursor=p2&satellite=99991", first),
                               Page(QJsonValue::Null, second)}}});
        QVERIFY(http.Listening());
        // Two NORAD entries, so the dialog's combo box offers two satellites.
        WriteConf(http, {"NORAD_QT7KVA=99991", "NORAD_QT7KVB=99992"});
        auto window = Window();
        // Records before: the import starts them over.
        QVERIFY(OpenAndWait(
            *window, {Utf8(WriteFile(dir_->filePath("a.kss"), CaptureBytes(NumberedBeacons(5))))}));
        // Five records before the download; three afterwards shows the import replaced them rather
        // than adding to them.
        QCOMPARE(window->session().store.RecordCount(), 5);

        QStringList offered;
        WhenModal<SatnogsDownloadDialog>([&](SatnogsDownloadDialog* dialog) {
            auto* norad = dialog->findChild<QComboBox*>(QStringLiteral("SatnogsNorad"));
            for (int k = 0; k < norad->count(); ++k) offered << norad->itemText(k);
            norad->setCurrentIndex(0);
            auto* token = dialog->findChild<QLineEdit*>(QStringLiteral("SatnogsToken"));
            QCOMPARE(token->echoMode(), QLineEdit::Password);
            token->setText(QStringLiteral("KEY"));
            dialog->findChild<QDateEdit*>(QStringLiteral("SatnogsStartDate"))
                ->setDate(QDate(2024, 5, 1));
            // Parented to the dialog, so the timer goes away with it; it only fires if the dialog
            // never closes by itself.
            QTimer::singleShot(kWaitMs, dialog, [dialog] { dialog->reject(); });  // a bound
            QTest::mouseClick(dialog->findChild<QPushButton*>("SatnogsDownloadButton"),
                              Qt::LeftButton);
        });
        QVERIFY(LoadsAndWaits(*window, [&] {
            window->findChild<QAction*>(QStringLiteral("MnuSatnogsDownload"))->trigger();
        }));

        // Each item pairs the NORAD number with the satellite named by its conf.ini key:
        // NORAD_QT7KVA=99991 is offered as "99991 (OKRIS-A)".
        QCOMPARE(offered, (QStringList{"99991 (OKRIS-A)", "99992 (OKRIS-B)"}));
        QCOMPARE(window->session().store.RecordCount(), 3);
        const QString status = StatusText(window.get());
        QVERIFY2(status.startsWith(QStringLiteral("3 frames downloaded into ") + captures_),
                 qPrintable(status));
        std::set<double> markers;
        // Field 40 of records 1 to 3 holds the markers; a set is compared so the test fixes which
        // frames arrived, not which record holds which.
        for (std::int64_t n = 1; n <= 3; ++n) markers.insert(window->session().store.Value(n, 40));
        QCOMPARE(markers, (std::set<double>{1, 2, 3}));

        // The file is named satnogs-<NORAD>-…csv and sits in CAPTURE_PATH, beside the captures.
        const QStringList files =
            QDir(captures_).entryList({QStringLiteral("satnogs-99991-*.csv")}, QDir::Files);
        QCOMPARE(files.size(), 1);
        // One "date time|hex" line per frame, with a newline after each, in the order served:
        // newest first.
        QCOMPARE(ReadAll(QDir(captures_).filePath(files[0])),
                 ("2024-05-01 10:03:00|" + Hex(3) + "\n2024-05-01 10:02:00|" + Hex(2) +
                  "\n2024-05-01 10:01:00|" + Hex(1) + "\n")
                     .toLatin1());

        const std::vector<QJsonObject> requests = http.Requests();
        // One request per page: the first carries the satellite and start date chosen in the
        // dialog, the second only follows the cursor.
        QCOMPARE(requests.size(), std::size_t{2});
        const QString query = requests[0]["query"].toString();
        QVERIFY2(query.contains(QStringLiteral("satellite=99991")), qPrintable(query));
        QVERIFY2(query.contains(QStringLiteral("start=2024-05-01")), qPrintable(query));
        QVERIFY(requests[1]["query"].toString().contains(QStringLiteral("cursor=p2")));
        // Not ticked: not remembered.
        QVERIFY(!ReadAll(dir_->filePath("conf.ini")).contains("SATNOGS_DB_TOKEN"));
    }

    // A refused token is said in the dialog, never shown, never remembered; nothing is imported.
    void refusedTokenIsSaid() {
        // No GET pages are scripted; the token typed below differs from KEY, so the server refuses
        // it.
        HttpTestServer http(QJsonObject{{"token", "KEY"}});
        QVERIFY(http.Listening());
        WriteConf(http, {"NORAD_QT7KVA=99991"});
        auto window = Window();
        QString said;
        WhenModal<SatnogsDownloadDialog>([&](SatnogsDownloadDialog* dialog) {
            dialog->findChild<QLineEdit*>(QStringLiteral("SatnogsToken"))
                ->setText(QStringLiteral("WRONG-s3cret"));
            // Ticked on purpose, to show that even when asked, a refused token is not written to
            // conf.ini.
            dialog->findChild<QCheckBox*>(QStringLiteral("SatnogsRememberToken"))->setChecked(true);
            QTest::mouseClick(dialog->findChild<QPushButton*>("SatnogsDownloadButton"),
                              Qt::LeftButton);
            auto* status = dialog->findChild<QLabel*>(QStringLiteral("SatnogsDownloadStatus"));
            // The label is read only after the download attempt has ended, then the dialog is
            // closed by hand.
            QTRY_VERIFY_WITH_TIMEOUT(!dialog->Downloading(), kWaitMs);
            said = status->text();
            dialog->reject();
        });
        QVERIFY(LoadsAndWaits(*window, [&] {
            window->findChild<QAction*>(QStringLiteral("MnuSatnogsDownload"))->trigger();
        }));
        QVERIFY2(said.contains(QStringLiteral("refused the token")), qPrintable(said));
        // The token's text must not leak into the message shown.
        QVERIFY(!said.contains(QStringLiteral("s3cret")));
        QVERIFY(!ReadAll(dir_->filePath("conf.ini")).contains("SATNOGS_DB_TOKEN"));
        QVERIFY(QDir(captures_).entryList({QStringLiteral("satnogs-*")}).isEmpty());
        // The window started empty and stays empty.
        QCOMPARE(window->session().store.RecordCount(), 0);
    }

    // Cancel while the server holds back a page: the dialog closes and nothing is imported; the
    // frames of the pages before are kept in the file, never lost. The token remembered before
    // is offered again.
    void cancelEndsTheDownload_data() {
        QTest::addColumn<int>("pages_before");
        QTest::newRow("during the first page") << 0;
        QTest::newRow("during the second page") << 1;
    }
    void cancelEndsTheDownload() {
        QFETCH(int, pages_before);
        // The delay keeps this request pending at the server long enough for the cancel to arrive
        // while it waits.
        const QJsonObject held =
            Page(QJsonValue::Null, QJsonArray{Frame(1, "2024-05-01T10:01:00Z")}, /*delay=*/20);
        QJsonArray pages;
        // With one page before, a first page holding frame 2 answers at once and links to the held
        // page.
        if (pages_before == 1)
            pages.append(Page("{base}/api/telemetry/?cursor=p2&satellite=99991",
                              QJsonArray{Frame(2, "2024-05-01T10:02:00Z")}));
        pages.append(held);
        HttpTestServer http(QJsonObject{{"GET", pages}});
        QVERIFY(http.Listening());
        // The token is already in conf.ini, so the dialog fills it in and ticks the remember box.
        WriteConf(http, {"NORAD_QT7KVA=99991", "SATNOGS_DB_TOKEN=KEY"});
        auto window = Window();
        bool was_downloading = false;
        QString said;
        WhenModal<SatnogsDownloadDialog>([&](SatnogsDownloadDialog* dialog) {
            QCOMPARE(dialog->findChild<QLineEdit*>(QStringLiteral("SatnogsToken"))->text(),
                     QStringLiteral("KEY"));
            QVERIFY(
                dialog->findChild<QCheckBox*>(QStringLiteral("SatnogsRememberToken"))->isChecked());
            dialog->findChild<QDateEdit*>(QStringLiteral("SatnogsStartDate"))
                ->setDate(QDate(2024, 5, 1));
            QTest::mouseClick(dialog->findChild<QPushButton*>("SatnogsDownloadButton"),
                              Qt::LeftButton);
            // Cancelled once the held request is at the server.
            QTRY_COMPARE_WITH_TIMEOUT(http.Count(QStringLiteral("GET")), pages_before + 1, kWaitMs);
            // Read before the cancel, to prove the cancel came during a download rather than after
            // one.
            was_downloading = dialog->Downloading();
            QTest::mouseClick(dialog->findChild<QPushButton*>("SatnogsCancelButton"),
                              Qt::LeftButton);
            said = dialog->findChild<QLabel*>(QStringLiteral("SatnogsDownloadStatus"))->text();
        });
        QVERIFY(LoadsAndWaits(*window, [&] {
            window->findChild<QAction*>(QStringLiteral("MnuSatnogsDownload"))->trigger();
        }));
        QVERIFY(was_downloading);
        QVERIFY2(said.startsWith(QStringLiteral("cancelled")), qPrintable(said));
        const QStringList files = QDir(captures_).entryList({QStringLiteral("satnogs-*")});
        // Cancelling during the first page leaves no file; after one finished page the file holds
        // that page's frame only.
        QCOMPARE(files.size(), pages_before);
        if (pages_before == 1) {
            QCOMPARE(ReadAll(QDir(captures_).filePath(files[0])),
                     ("2024-05-01 10:02:00|" + Hex(2) + "\n").toLatin1());
            QVERIFY2(said.contains(QStringLiteral("(not imported)")), qPrintable(said));
        }
        // In both cases nothing is imported, even the frame already written to the file.
        QCOMPARE(window->session().store.RecordCount(), 0);
    }

    // Ticked: the token that worked is kept in conf.ini, which only its owner may then read.
    void tickedTokenIsRememberedOwnerOnly() {
        HttpTestServer http(QJsonObject{
            {"token", "KEY"},
            {"GET",
             QJsonArray{Page(QJsonValue::Null, QJsonArray{Frame(1, "2024-05-01T10:01:00Z")})}}});
        QVERIFY(http.Listening());
        // A single NORAD entry, so the combo box preselects it.
        WriteConf(http, {"NORAD_QT7KVB=99992"});
        auto window = Window();
        WhenModal<SatnogsDownloadDialog>([&](SatnogsDownloadDialog* dialog) {
            QCOMPARE(dialog->findChild<QComboBox*>(QStringLiteral("SatnogsNorad"))->currentText(),
                     QStringLiteral("99992 (OKRIS-B)"));
            dialog->findChild<QLineEdit*>(QStringLiteral("SatnogsToken"))->setText("KEY");
            dialog->findChild<QCheckBox*>(QStringLiteral("SatnogsRememberToken"))->setChecked(true);
            dialog->findChild<QDateEdit*>(QStringLiteral("SatnogsStartDate"))
                ->setDate(QDate(2024, 5, 1));
            QTimer::singleShot(kWaitMs, dialog, [dialog] { dialog->reject(); });  // a bound
            QTest::mouseClick(dialog->findChild<QPushButton*>("SatnogsDownloadButton"),
                              Qt::LeftButton);
        });
        QVERIFY(LoadsAndWaits(*window, [&] {
            window->findChild<QAction*>(QStringLiteral("MnuSatnogsDownload"))->trigger();
        }));
        QCOMPARE(window->session().store.RecordCount(), 1);
        const QString conf = dir_->filePath("conf.ini");
        // The token gets a line of its own; WriteConf ends every line with a newline, so the
        // newline before it is there too.
        QVERIFY(ReadAll(conf).contains("\nSATNOGS_DB_TOKEN=KEY\n"));
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(conf).constData(), &st), 0);
        // The mask keeps only the permission bits, dropping the file-type bits; 0600 is read and
        // write for the owner and nothing for anyone else.
        QCOMPARE(int(st.st_mode & 0777), 0600);
    }

  private:
    // Points CAPTURE_PATH at the caps folder and SATNOGS_URL at the test server's telemetry path,
    // then appends each given line; the file goes in the folder that Window passes to SetupIn.
    void WriteConf(const HttpTestServer& http, const QStringList& lines) {
        QByteArray text = "CAPTURE_PATH=" + captures_.toUtf8() +
                          "\nSATNOGS_URL=" + http.Base().toUtf8() + "/api/telemetry/\n";
        for (const QString& line : lines) text += line.toUtf8() + "\n";
        QVERIFY(!WriteFile(dir_->filePath(QStringLiteral("conf.ini")), text).isEmpty());
    }
    std::unique_ptr<MainWindow> Window() {
        MainWindowSetup setup = SetupIn(dir_->path());
        // Ten milliseconds between requests, so paging through the scripted pages takes no real
        // time.
        setup.satnogs_request_interval = std::chrono::milliseconds(10);
        return std::make_unique<MainWindow>(std::move(setup));
    }

    // Held by pointer so init can replace it before each test; replacing it deletes the previous
    // QTemporaryDir, which removes its folder.
    std::unique_ptr<QTemporaryDir> dir_;
    QString captures_;
};

OKRIS_UI_TEST_MAIN(SatnogsDownloadWindowTest)
#include "test_satnogs_download_window.moc"
