// List5 and Text5 read the decoder's log on demand; what they show is the core's lines.
#include <QAbstractItemModelTester>
#include <QClipboard>
#include <QListView>
#include <QScrollBar>
#include <QTabWidget>

#include "ui/hex_dump_view.h"
#include "ui_test_support.h"

using namespace okris;
using namespace okris::testing;

class LogViewsTest : public QObject {
    Q_OBJECT

  private slots:
    void init() {
        window_ = std::make_unique<MainWindow>(SetupIn(dir_.path()));
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        list_ = Find<QListView>(window_.get(), "List5");
        hex_ = Find<HexDumpView>(window_.get(), "Text5");
        QVERIFY(list_ && hex_);
        // Checks every row insertion and every data() answer of the list's model as it happens.
        model_tester_ = std::make_unique<QAbstractItemModelTester>(
            list_->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    }
    void cleanup() {
        model_tester_.reset();
        window_.reset();
    }

    void logListShowsElevenLinesPerFrame() {
        Load(3);
        const DecodedFrameLog& log = window_->session().display.log;
        QCOMPARE(list_->model()->rowCount(), 33);
        for (int row : {0, 1, 2, 3, 10, 11, 32}) {
            const QString shown = list_->model()->index(row, 0).data().toString();
            QCOMPARE(shown, QString::fromLatin1(log.LogLine(static_cast<std::size_t>(row))));
        }
        QVERIFY(list_->model()->index(11, 0).data().toString().startsWith("Timestamp PWR 1: "));
        Load(1);
        QCOMPARE(list_->model()->rowCount(), 44);
    }

    void hexDumpShowsOneLinePerFrame() {
        Load(2);
        QCOMPARE(hex_->LineCount(), 2);
        hex_->SelectAll();
        const std::string all = window_->session().display.log.HexDumpText();
        // The pane's text is the core's, lines joined by the platform's line end.
        QString expected = QString::fromLatin1(all).replace("\r\n", "\n");
        expected.chop(1);
        QCOMPARE(hex_->SelectedText(), expected);
        QVERIFY2(hex_->SelectedText().startsWith("270 | 00 "),
                 qPrintable(hex_->SelectedText().left(60)));
    }

    void hexDumpSelectsByDragAndCopies() {
        Load(2);
        Find<QTabWidget>(window_.get(), "SSTab1")->setCurrentIndex(3);
        QWidget* viewport = hex_->viewport();
        const int cw = QFontMetrics(hex_->font()).horizontalAdvance(QLatin1Char('0'));
        const int lh = QFontMetrics(hex_->font()).lineSpacing();
        // From column 6 to column 11 of the first line: "00 82".
        const QPoint from(2 + 6 * cw, 2 + lh / 2), to(2 + 11 * cw, 2 + lh / 2);
        QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, from);
        QTest::mouseMove(viewport, to);
        QMouseEvent move(QEvent::MouseMove, to, viewport->mapToGlobal(to), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
        QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, to);
        const QString line = QString::fromLatin1(window_->session().display.log.HexLine(0));
        QCOMPARE(hex_->SelectedText(), line.mid(6, 5));

        hex_->setFocus();
        QTest::keyClick(hex_, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), line.mid(6, 5));
    }

    // The whole dump is reachable by scrolling, every line and every column.
    void hexDumpScrollsToTheLastLineAndColumn() {
        Load(60);
        QCOMPARE(hex_->verticalScrollBar()->maximum() + hex_->verticalScrollBar()->pageStep(), 60);
        const auto longest = window_->session().display.log.HexLineLength(0);
        const int cw = QFontMetrics(hex_->font()).horizontalAdvance(QLatin1Char('0'));
        QVERIFY(hex_->horizontalScrollBar()->maximum() + hex_->viewport()->width() >=
                int(longest) * cw);
        hex_->verticalScrollBar()->setValue(hex_->verticalScrollBar()->maximum());
        QCOMPARE(hex_->FirstVisibleLine() + hex_->verticalScrollBar()->pageStep(), 60);
    }

  private:
    void Load(int beacons) {
        const QString path = dir_.filePath(QStringLiteral("f%1.kss").arg(++files_));
        QVERIFY(!WriteFile(path, CaptureBytes(NumberedBeacons(beacons))).isEmpty());
        window_->OpenFiles({path.toStdString()});
    }

    QTemporaryDir dir_;
    int files_ = 0;
    std::unique_ptr<MainWindow> window_;
    std::unique_ptr<QAbstractItemModelTester> model_tester_;
    QListView* list_ = nullptr;
    HexDumpView* hex_ = nullptr;
};

OKRIS_UI_TEST_MAIN(LogViewsTest)
#include "test_log_views.moc"
