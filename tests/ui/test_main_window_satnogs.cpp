// The SatNOGS import as the window offers it: behind the disabled menu item and by dropping files.
#include <QAbstractItemView>
#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QLineEdit>
#include <QMimeData>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "model/beacon_builder.h"
#include "readers/file_choice.h"
#include "ui/file_dialog.h"
#include "ui/hex_dump_view.h"
#include "ui/main_window.h"
#include "ui_test_support.h"

using namespace okris;
using okris::testing::kLoadTimeoutMs;
using okris::testing::LoadsAndWaits;
using okris::testing::OpenAndWait;
using okris::testing::ScriptedFileDialog;

namespace {

// Beacon k has raw field 100 + 7 * k + channel in every channel.
std::vector<std::uint8_t> BeaconFrame(int k) {
    BeaconContent content;
    for (ChannelIndex i = 0; i < kChannelCount; ++i)
        content.raw[static_cast<std::size_t>(i)] = 100 + 7 * k + i;
    return BuildBeaconFrame(content);  // type byte first
}

QString Time(int k) {
    return QStringLiteral("2018-09-26 10:%1:00").arg(k, 2, 10, QLatin1Char('0'));
}

// One line per beacon, "time|HEX", CR LF after each; the frame without the KISS type byte.
QByteArray SatnogsExport(int first, int count) {
    QByteArray text;
    for (int k = first; k < first + count; ++k) {
        const std::vector<std::uint8_t> frame = BeaconFrame(k);
        const QByteArray ax25(reinterpret_cast<const char*>(frame.data()) + 1,
                              static_cast<qsizetype>(frame.size()) - 1);
        text += Time(k).toLatin1() + '|' + ax25.toHex().toUpper() + "\r\n";
    }
    return text;
}

QByteArray KissCapture(int first, int count) {
    std::vector<std::uint8_t> bytes;
    for (int k = first; k < first + count; ++k) {
        std::vector<std::uint8_t> stamp{9};
        const QByteArray time = Time(k).toLatin1();
        stamp.insert(stamp.end(), time.begin(), time.end());
        AppendKissFrame(bytes, stamp);
        AppendKissFrame(bytes, BeaconFrame(k));
    }
    return QByteArray(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<qsizetype>(bytes.size()));
}

}  // namespace

class MainWindowSatnogsTest : public QObject {
    Q_OBJECT

  private slots:
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
        auto dialog = std::make_unique<ScriptedFileDialog>();
        dialog_ = dialog.get();
        // A pump at every step of a load: each reading of the clock is a pump's worth later.
        auto clock = std::make_shared<okris::testing::TestClock>();
        clock->step = std::chrono::milliseconds(50);
        window_ = std::make_unique<MainWindow>(
            okris::testing::SetupIn(dir_->path(), std::move(dialog), clock));
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        record_counter_ = window_->findChild<QLineEdit*>("Text2");
        QVERIFY(record_counter_);
        // Two KISS records first: the import starts the records over.
        QVERIFY(OpenAndWait(*window_, {Write("earlier.kss", KissCapture(50, 2))}));
        QCOMPARE(window_->session().store.RecordCount(), 2);
    }
    void cleanup() { window_.reset(); }

    void menuItemStaysDisabled() {
        auto* item = window_->findChild<QAction*>("MnuOpenCSV");
        QVERIFY(item);
        QVERIFY(!item->isEnabled());
        item->trigger();
        QVERIFY(dialog_->asked_filters.empty());
        QCOMPARE(window_->session().store.RecordCount(), 2);
    }

    void commandReadsTheChosenExportsWithProgress() {
        const std::string first = Write("pass a.csv", SatnogsExport(0, 3));
        const std::string second = Write("pass b.csv", SatnogsExport(3, 2));
        dialog_->answers.push_back(DialogResultFromPaths({first, second}));
        QStringList line_positions;
        const QObject listening;  // ends the connection with this test
        connect(record_counter_, &QLineEdit::textChanged, &listening, [&](const QString& text) {
            if (!text.startsWith('#')) line_positions.push_back(text);
        });

        QVERIFY(LoadsAndWaits(*window_, [&] { window_->OpenSatnogsCsvCommand(); }));

        QCOMPARE(dialog_->asked_filters,
                 (std::vector<QStringList>{{"CSV Files (*.csv)", "All Files (*)"}}));
        QCOMPARE(window_->session().store.RecordCount(), 5);
        // Each file's lines from the last to the first: the pumps show the line about to be
        // handled as the file starts, and the first line once it is done.
        QCOMPARE(line_positions, (QStringList{"2", "0", "1", "0"}));
        QVERIFY(window_->findChild<QRadioButton*>("Option1(5)")->isChecked());
        QVERIFY(record_counter_->text().endsWith("/ 5"));
        auto* value5 = window_->findChild<QLineEdit*>("Text1(5)");
        QVERIFY(value5 && !value5->text().isEmpty());
    }

    void cancelledDialogChangesNothing() {
        QVERIFY(LoadsAndWaits(*window_, [&] { window_->OpenSatnogsCsvCommand(); }));
        QCOMPARE(dialog_->asked_filters.size(), std::size_t{1});
        QCOMPARE(window_->session().store.RecordCount(), 2);
    }

    void droppedExportsAreImported_data() {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<int>("records");
        // 3 beacons in each export, 2 in each capture, 2 read before the drop.
        QTest::newRow("one export") << QStringList{"drop.csv"} << 3;
        QTest::newRow("upper-case extension") << QStringList{"DROP.CSV"} << 3;
        QTest::newRow("export and capture") << QStringList{"more.kss", "drop.csv"} << 5;
        QTest::newRow("capture alone adds") << QStringList{"more.kss"} << 4;
    }
    void droppedExportsAreImported() {
        QFETCH(QStringList, names);
        QFETCH(int, records);
        QList<QUrl> urls;
        for (const QString& name : names) {
            const bool csv = name.endsWith(".csv", Qt::CaseInsensitive);
            const std::string path = Write(name, csv ? SatnogsExport(0, 3) : KissCapture(10, 2));
            urls.push_back(QUrl::fromLocalFile(QString::fromStdString(path)));
        }
        QMimeData data;
        data.setUrls(urls);
        // As a drag ends: entered first, which makes the window the drop's target.
        QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        QCoreApplication::sendEvent(window_.get(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window_.get(), &drop);
        QVERIFY(drop.isAccepted());
        // The files are read once the drop has returned.
        QSignalSpy finished(window_.get(), &MainWindow::loadFinished);
        QVERIFY(finished.wait(kLoadTimeoutMs));

        QCOMPARE(window_->session().store.RecordCount(), records);
        QVERIFY(dialog_->asked_filters.empty());
    }

    // The log list and the hex dump held the KISS frames; they now list the imported ones alone.
    void importStartsTheLogListAndHexDumpOver() {
        auto* list5 = window_->findChild<QAbstractItemView*>("List5");
        auto* text5 = window_->findChild<HexDumpView*>("Text5");
        QVERIFY(list5 && text5);
        QCOMPARE(list5->model()->rowCount(), 22);
        text5->SelectAll();
        QVERIFY(!text5->SelectedText().isEmpty());

        // As many frames as before, so only a new log, not a count, tells the views apart.
        QVERIFY(OpenAndWait(*window_, {Write("same count.csv", SatnogsExport(7, 2))}));

        QCOMPARE(window_->session().store.RecordCount(), 2);
        QCOMPARE(list5->model()->rowCount(), 22);
        QCOMPARE(text5->LineCount(), std::int64_t{2});
        // SatNOGS lines carry the "00 00 " prefix where a KISS frame's type byte would be.
        QVERIFY(QString::fromStdString(window_->session().display.log.HexLine(0))
                    .startsWith("269 | 00 00 "));
        QVERIFY(text5->SelectedText().isEmpty());  // what was selected is gone with its frames

        QVERIFY(OpenAndWait(*window_, {Write("three.csv", SatnogsExport(0, 3))}));
        QCOMPARE(list5->model()->rowCount(), 33);
        QCOMPARE(text5->LineCount(), std::int64_t{3});
    }

  private:
    std::string Write(const QString& name, const QByteArray& bytes) {
        QFile file(dir_->filePath(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) return {};
        return file.fileName().toStdString();
    }

    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<MainWindow> window_;
    ScriptedFileDialog* dialog_ = nullptr;
    QLineEdit* record_counter_ = nullptr;
};

OKRIS_UI_TEST_MAIN(MainWindowSatnogsTest)

#include "test_main_window_satnogs.moc"
