// List5 and Text5 read the decoder's log on demand; what they show is the core's lines.
#include <QAbstractItemModelTester>
#include <QAbstractItemView>
#include <QAbstractListModel>
#include <QClipboard>
#include <QScrollBar>
#include <QTabWidget>

#include "ui/hex_dump_view.h"
#include "ui/log_list_view.h"
#include "ui_test_support.h"

using namespace okris;
using namespace okris::testing;

// A model of as many lines as a view can be asked to list, each its own number.
class ManyLines : public QAbstractListModel {
  public:
    // At a row height of 11 pixels these rows would be 2,200,000,000 pixels tall, past the largest
    // 32-bit int of 2,147,483,647, so a view that added up row heights in an int could wrap.
    static constexpr int kRows = 200'000'000;
    int rowCount(const QModelIndex& parent = {}) const override {
        // Only the invisible root has rows, so the model is a flat list; any valid parent answers
        // zero children.
        return parent.isValid() ? 0 : kRows;
    }
    QVariant data(const QModelIndex& index, int role) const override {
        // Row 199,999,999 shows "199999999"; roles other than display get an invalid QVariant.
        return role == Qt::DisplayRole ? QVariant(QString::number(index.row())) : QVariant();
    }
};

// Each test function gets a fresh MainWindow from init, loads generated captures through Load, and
// looks at List5, the log list, or Text5, the hex pane.
class LogViewsTest : public QObject {
    Q_OBJECT

  private slots:
    // Runs before each test function; a failed QVERIFY here stops the test before list_ or hex_
    // could be used while null.
    void init() {
        window_ = std::make_unique<MainWindow>(SetupIn(dir_.path()));
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        list_ = Find<QAbstractItemView>(window_.get(), "List5");
        hex_ = Find<HexDumpView>(window_.get(), "Text5");
        QVERIFY(list_ && hex_);
        // Checks every row insertion and every data() answer of the list's model as it happens.
        model_tester_ = std::make_unique<QAbstractItemModelTester>(
            list_->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    }
    // The tester goes first, so it is gone before the window that holds the list it watches is
    // torn down.
    void cleanup() {
        model_tester_.reset();
        window_.reset();
    }

    // Three frames give 33 rows; the rows checked are the first lines, row 10 as the last of frame
    // one, row 11 as the first of frame two, and row 32 as the very last.
    void logListShowsElevenLinesPerFrame() {
        Load(3);
        const DecodedFrameLog& log = window_->session().display.log;
        QCOMPARE(list_->model()->rowCount(), 33);
        for (int row : {0, 1, 2, 3, 10, 11, 32}) {
            const QString shown = list_->model()->index(row, 0).data().toString();
            // fromLatin1 maps the core's bytes one to one, so any difference in a line fails here.
            QCOMPARE(shown, QString::fromLatin1(log.LogLine(static_cast<std::size_t>(row))));
        }
        // Row 11 opens the second frame, so the frame's first line starts each block of eleven.
        QVERIFY(list_->model()->index(11, 0).data().toString().startsWith("Timestamp PWR 1: "));
        // A second load of one frame takes 33 to 44 rows: the new lines are added after the old
        // ones.
        Load(1);
        QCOMPARE(list_->model()->rowCount(), 44);
    }

    void hexDumpShowsOneLinePerFrame() {
        Load(2);
        // Two frames give two lines in the pane.
        QCOMPARE(hex_->LineCount(), 2);
        hex_->SelectAll();
        const std::string all = window_->session().display.log.HexDumpText();
        // The pane's text is the core's, lines joined by the platform's line end.
        QString expected = QString::fromLatin1(all).replace("\r\n", "\n");
        expected.chop(1);
        QCOMPARE(hex_->SelectedText(), expected);
        // On failure, QVERIFY2 prints the first 60 characters of what was selected.
        QVERIFY2(hex_->SelectedText().startsWith("270 | 00 "),
                 qPrintable(hex_->SelectedText().left(60)));
    }

    void hexDumpSelectsByDragAndCopies() {
        Load(2);
        // The pane's tab is made current so the pane is shown and laid out before mouse events
        // reach its viewport.
        Find<QTabWidget>(window_.get(), "SSTab1")->setCurrentIndex(3);
        QWidget* viewport = hex_->viewport();
        // The column arithmetic below relies on every character advancing as far as '0', which
        // viewsShowTheirCharactersInEqualAdvances checks.
        const int cw = QFontMetrics(hex_->font()).horizontalAdvance(QLatin1Char('0'));
        const int lh = QFontMetrics(hex_->font()).lineSpacing();
        // From column 6 to column 11 of the first line: "00 82".
        const QPoint from(2 + 6 * cw, 2 + lh / 2), to(2 + 11 * cw, 2 + lh / 2);
        QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, from);
        QTest::mouseMove(viewport, to);
        // A move with the left button held in its buttons state is sent directly, so the pane sees
        // a drag with the button down whatever mouseMove delivered.
        QMouseEvent move(QEvent::MouseMove, to, viewport->mapToGlobal(to), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
        QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, to);
        const QString line = QString::fromLatin1(window_->session().display.log.HexLine(0));
        // Column 6 up to column 11, end excluded, is five characters.
        QCOMPARE(hex_->SelectedText(), line.mid(6, 5));

        // Focus is set so Ctrl+C goes to the pane, which copies its selection to the system
        // clipboard.
        hex_->setFocus();
        QTest::keyClick(hex_, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), line.mid(6, 5));
    }

    // The whole dump is reachable by scrolling, every line and every column.
    void hexDumpScrollsToTheLastLineAndColumn() {
        Load(60);
        // The vertical bar counts lines: with a page of 20 lines its maximum is 40, and 40 plus 20
        // gives the 60 lines loaded.
        QCOMPARE(hex_->verticalScrollBar()->maximum() + hex_->verticalScrollBar()->pageStep(), 60);
        const auto longest = window_->session().display.log.HexLineLength(0);
        const int cw = QFontMetrics(hex_->font()).horizontalAdvance(QLatin1Char('0'));
        // The horizontal bar counts pixels, so its maximum plus the visible width must cover the
        // line's characters times their width for the last column to come into view.
        QVERIFY(hex_->horizontalScrollBar()->maximum() + hex_->viewport()->width() >=
                int(longest) * cw);
        hex_->verticalScrollBar()->setValue(hex_->verticalScrollBar()->maximum());
        QCOMPARE(hex_->FirstVisibleLine() + hex_->verticalScrollBar()->pageStep(), 60);
    }

    // Columns line up when every character the views show advances alike, whatever face the
    // machine's fonts give for "monospace".
    void viewsShowTheirCharactersInEqualAdvances() {
        Load(3);
        const DecodedFrameLog& log = window_->session().display.log;
        // Hex digits of both cases, space and the punctuation the views use, before every list row
        // and the first hex line are added.
        QString shown = QStringLiteral("0123456789ABCDEFabcdef .,:;-+/|#()");
        for (int row = 0; row < list_->model()->rowCount(); ++row)
            shown += list_->model()->index(row, 0).data().toString();
        shown += QString::fromLatin1(log.HexLine(0));
        for (QWidget* view : {static_cast<QWidget*>(list_), static_cast<QWidget*>(hex_)}) {
            const QFontMetrics metrics(view->font());
            const int advance = metrics.horizontalAdvance(QLatin1Char('0'));
            // Every character's advance is compared with that of '0' in each view's own font; on
            // failure the view's name and the character are printed.
            for (const QChar c : shown)
                QVERIFY2(metrics.horizontalAdvance(c) == advance,
                         qPrintable(view->objectName() + ": '" + c + "'"));
        }
    }

    // Starting at the top left of a 60-line dump; the caret's line and column after the keys
    // (-1: the last line, the line's end) and the first line in view (-1: the last page).
    void hexDumpKeysMoveTheCaretAndTheView_data() {
        // line and first_line_in_pages count pages, so 1 means one page down; column is 0 or -1,
        // the line's end.
        QTest::addColumn<QList<QKeyCombination>>("keys");
        QTest::addColumn<int>("line");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("first_line_in_pages");
        const auto ctrl = Qt::ControlModifier;
        // End moves along the first line only; the view stays at the top.
        QTest::newRow("End") << QList<QKeyCombination>{Qt::Key_End} << 0 << -1 << 0;
        QTest::newRow("End, Home")
            << QList<QKeyCombination>{Qt::Key_End, Qt::Key_Home} << 0 << 0 << 0;
        QTest::newRow("Ctrl+End") << QList<QKeyCombination>{ctrl | Qt::Key_End} << -1 << -1 << -1;
        QTest::newRow("Ctrl+End, Ctrl+Home")
            << QList<QKeyCombination>{ctrl | Qt::Key_End, ctrl | Qt::Key_Home} << 0 << 0 << 0;
        // Home after Ctrl+End returns to the start of the last line, with the view still on the
        // last page.
        QTest::newRow("Ctrl+End, Home")
            << QList<QKeyCombination>{ctrl | Qt::Key_End, Qt::Key_Home} << -1 << 0 << -1;
        QTest::newRow("Page Down") << QList<QKeyCombination>{Qt::Key_PageDown} << 1 << 0 << 1;
        // Two pages down and one back up ends one page down, caret and view alike.
        QTest::newRow("Page Down twice, Page Up")
            << QList<QKeyCombination>{Qt::Key_PageDown, Qt::Key_PageDown, Qt::Key_PageUp} << 1 << 0
            << 1;
        QTest::newRow("Page Up at the top")
            << QList<QKeyCombination>{Qt::Key_PageUp} << 0 << 0 << 0;
        // Page Down on the last line leaves caret and view where Ctrl+End put them.
        QTest::newRow("Page Down at the bottom")
            << QList<QKeyCombination>{ctrl | Qt::Key_End, Qt::Key_PageDown} << -1 << -1 << -1;
    }
    void hexDumpKeysMoveTheCaretAndTheView() {
        QFETCH(QList<QKeyCombination>, keys);
        QFETCH(int, line);
        QFETCH(int, column);
        QFETCH(int, first_line_in_pages);
        Load(60);
        Find<QTabWidget>(window_.get(), "SSTab1")->setCurrentIndex(3);
        hex_->setFocus();
        for (const QKeyCombination key : keys)
            QTest::keyClick(hex_, key.key(), key.keyboardModifiers());

        const int page = hex_->verticalScrollBar()->pageStep();
        // A page of more than one line makes Page Down differ from a line step, and under 30 keeps
        // two pages within 60 lines, since 2 × 29 is 58.
        QVERIFY(page > 1 && page < 30);
        const std::int64_t want_line = line < 0 ? 59 : line * page;
        const auto line_length = static_cast<std::int64_t>(
            window_->session().display.log.HexLineLength(static_cast<std::size_t>(want_line)));
        QCOMPARE(hex_->Caret().line, want_line);
        QCOMPARE(hex_->Caret().column, column < 0 ? line_length : 0);
        // -1 means the last page starts at 60 minus page, so 40 for a page of 20.
        QCOMPARE(hex_->FirstVisibleLine(),
                 first_line_in_pages < 0 ? 60 - page : first_line_in_pages * page);
        // The caret's column is in view.
        const int cw = QFontMetrics(hex_->font()).horizontalAdvance(QLatin1Char('0'));
        // The caret's x in the viewport: the 2-pixel margin plus column times width, less the
        // horizontal scroll; it and one character's width must fit in the viewport.
        const int x = 2 + int(hex_->Caret().column) * cw - hex_->horizontalScrollBar()->value();
        QVERIFY2(x >= 0 && x + cw <= hex_->viewport()->width(), qPrintable(QString::number(x)));
        // At column 0 the pane must be scrolled fully left, not just keep column 0 in view.
        if (column == 0) QCOMPARE(hex_->horizontalScrollBar()->value(), 0);
        // Keys without Shift never leave a selection.
        QVERIFY(hex_->SelectedText().isEmpty());
    }

    void hexDumpShiftKeysSelect() {
        Load(3);
        Find<QTabWidget>(window_.get(), "SSTab1")->setCurrentIndex(3);
        hex_->setFocus();
        const DecodedFrameLog& log = window_->session().display.log;
        // Shift+End from the top left selects exactly the first line.
        QTest::keyClick(hex_, Qt::Key_End, Qt::ShiftModifier);
        QCOMPARE(hex_->SelectedText(), QString::fromLatin1(log.HexLine(0)));
        // Ctrl+End without Shift moves the caret to the end of the dump.
        QTest::keyClick(hex_, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(hex_, Qt::Key_Home, Qt::ControlModifier | Qt::ShiftModifier);
        // Shift+Ctrl+Home from the end selects back to the start, which equals the whole dump with
        // its final line end dropped.
        QString all = QString::fromLatin1(log.HexDumpText()).replace("\r\n", "\n");
        all.chop(1);
        QCOMPARE(hex_->SelectedText(), all);
    }

    // The current row follows the keys and stays in view.
    void logListKeysMoveTheCurrentRow_data() {
        QTest::addColumn<QList<QKeyCombination>>("keys");
        QTest::addColumn<int>("row");  // -1: the last; -2: a page further than the first
        const auto ctrl = Qt::ControlModifier;
        // End in the list moves to the last row, as Ctrl+End does.
        QTest::newRow("End") << QList<QKeyCombination>{Qt::Key_End} << -1;
        QTest::newRow("End, Home") << QList<QKeyCombination>{Qt::Key_End, Qt::Key_Home} << 0;
        QTest::newRow("Ctrl+End") << QList<QKeyCombination>{ctrl | Qt::Key_End} << -1;
        QTest::newRow("Ctrl+End, Ctrl+Home")
            << QList<QKeyCombination>{ctrl | Qt::Key_End, ctrl | Qt::Key_Home} << 0;
        // Only a range is checked for Page Down from the top, so the exact page size of the view
        // does not matter.
        QTest::newRow("Home, Page Down")
            << QList<QKeyCombination>{Qt::Key_Home, Qt::Key_PageDown} << -2;
        QTest::newRow("Home, Page Down, Page Up")
            << QList<QKeyCombination>{Qt::Key_Home, Qt::Key_PageDown, Qt::Key_PageUp} << 0;
        // Page Down on the last row stays there.
        QTest::newRow("End, Page Down")
            << QList<QKeyCombination>{Qt::Key_End, Qt::Key_PageDown} << -1;
    }
    void logListKeysMoveTheCurrentRow() {
        QFETCH(QList<QKeyCombination>, keys);
        QFETCH(int, row);
        // Thirty frames give 330 rows, more than one view holds.
        Load(30);
        // Tab 2 holds the log list; it is made current so the list has its real height.
        Find<QTabWidget>(window_.get(), "SSTab1")->setCurrentIndex(2);
        list_->setFocus();
        for (const QKeyCombination key : keys)
            QTest::keyClick(list_, key.key(), key.keyboardModifiers());

        const int rows = list_->model()->rowCount();
        const int current = list_->currentIndex().row();
        const int row_height = list_->visualRect(list_->model()->index(0, 0)).height();
        // Whole rows that fit: with a viewport 300 high and rows of 15 this is 20.
        const int rows_in_view = list_->viewport()->height() / row_height;
        if (row == -2) {
            // With 20 rows in view, Page Down from row 0 may land from row 19 up to row 40.
            QVERIFY2(current >= rows_in_view - 1 && current <= 2 * rows_in_view,
                     qPrintable(QString::number(current)));
        } else {
            QCOMPARE(current, row < 0 ? rows - 1 : row);
        }
        // The current row's whole rectangle lies within the viewport.
        QVERIFY(list_->viewport()->rect().contains(list_->visualRect(list_->currentIndex())));
        // Row 0 leaves the list scrolled to the top, and the last row leaves it at the bar's
        // maximum.
        if (row == 0) QCOMPARE(list_->verticalScrollBar()->value(), 0);
        if (row == -1)
            QCOMPARE(list_->verticalScrollBar()->value(), list_->verticalScrollBar()->maximum());
    }

    // A click picks the line under the pointer wherever the list is scrolled to.
    void logListClickSelectsTheLineUnderThePointer_data() {
        // 150 is a row count, as the bar counts rows here.
        QTest::addColumn<int>("scroll");        // -1: the end
        QTest::addColumn<int>("line_in_view");  // -1: the last whole line in view
        // Rows pair a scroll position with which visible line is clicked.
        QTest::newRow("top, first line") << 0 << 0;
        QTest::newRow("top, fourth line") << 0 << 3;
        QTest::newRow("middle, last line") << 150 << -1;
        QTest::newRow("end, first line") << -1 << 0;
        QTest::newRow("end, last line") << -1 << -1;
    }
    void logListClickSelectsTheLineUnderThePointer() {
        QFETCH(int, scroll);
        QFETCH(int, line_in_view);
        Load(30);
        Find<QTabWidget>(window_.get(), "SSTab1")->setCurrentIndex(2);
        // The tab's layout settles first, as it does while the next load is awaited.
        QCoreApplication::processEvents();
        QScrollBar* bar = list_->verticalScrollBar();
        // The bar's value is read back as the first row in view, and the next check confirms that
        // row's top is at the viewport's top.
        bar->setValue(scroll < 0 ? bar->maximum() : scroll);
        const int first = bar->value();
        const int row_height = list_->visualRect(list_->model()->index(first, 0)).height();
        QCOMPARE(list_->visualRect(list_->model()->index(first, 0)).top(), 0);
        const int in_view =
            line_in_view < 0 ? list_->viewport()->height() / row_height - 1 : line_in_view;
        QTest::mouseClick(list_->viewport(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(20, in_view * row_height + row_height / 2));
        QCOMPARE(list_->currentIndex().row(), first + in_view);
        // Exactly one index is selected, the clicked one.
        QCOMPARE(list_->selectionModel()->selectedIndexes(),
                 QModelIndexList{list_->model()->index(first + in_view, 0)});
        QCOMPARE(bar->value(), first);  // a whole line in view: nothing scrolls
    }

    // New lines extend the list without moving what the user looks at or has picked.
    void logListKeepsItsPlaceWhileLinesAreAdded() {
        Load(30);
        Find<QTabWidget>(window_.get(), "SSTab1")->setCurrentIndex(2);
        // The tab's layout settles first, as it does while the next load is awaited.
        QCoreApplication::processEvents();
        QScrollBar* bar = list_->verticalScrollBar();
        // Row 52 is made current and the list is scrolled to row 50, so both can be checked after
        // the load.
        list_->setCurrentIndex(list_->model()->index(52, 0));
        bar->setValue(50);
        const int maximum = bar->maximum();
        // Two more frames add 22 rows, eleven each, which the bar's maximum follows row for row.
        Load(2);
        QCOMPARE(bar->maximum(), maximum + 22);
        QCOMPARE(bar->value(), 50);
        QCOMPARE(list_->currentIndex().row(), 52);
    }

    // Ten years of both satellites are about 110 million lines; far-off lines must stay above
    // the view, not wrap round into it.
    void logListReachesTheLastOfTwoHundredMillionLines() {
        // The view is driven on its own with the huge model, with no window or decoder behind it.
        ManyLines model;
        LogListView view;
        view.setModel(&model);
        view.resize(300, 200);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // The last row must lie wholly in the viewport and row 0 wholly above it.
        view.scrollToBottom();
        const QModelIndex last = model.index(ManyLines::kRows - 1, 0);
        QVERIFY(view.viewport()->rect().contains(view.visualRect(last)));
        QVERIFY(view.visualRect(model.index(0, 0)).bottom() < 0);
        // Clicking the last row's centre checks that the point maps back to the last row as well.
        QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier,
                          view.visualRect(last).center());
        QCOMPARE(view.currentIndex(), last);
    }

  private:
    // Each call writes a new file, f1.kss, f2.kss and so on, and opens it in the current window; a
    // failed QVERIFY returns from Load only, not from the test function calling it.
    void Load(int beacons) {
        const QString path = dir_.filePath(QStringLiteral("f%1.kss").arg(++files_));
        QVERIFY(!WriteFile(path, CaptureBytes(NumberedBeacons(beacons))).isEmpty());
        QVERIFY(OpenAndWait(*window_, {path.toStdString()}));
    }

    // One folder for the whole test object: files_ keeps counting across test functions, so no
    // capture file name is ever reused.
    QTemporaryDir dir_;
    int files_ = 0;
    std::unique_ptr<MainWindow> window_;
    std::unique_ptr<QAbstractItemModelTester> model_tester_;
    // Pointers into window_, found again by init for each test function.
    QAbstractItemView* list_ = nullptr;
    HexDumpView* hex_ = nullptr;
};

OKRIS_UI_TEST_MAIN(LogViewsTest)
#include "test_log_views.moc"
