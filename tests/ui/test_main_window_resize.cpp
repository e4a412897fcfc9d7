// Form1 grown and maximised: the value grid stays as drawn, the chart, the status line and the
// record scroll bar take the extra room, and the window never gets smaller than drawn. Run on an
// offscreen screen of 1920 x 1080 so that maximising has room to grow.
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabWidget>

#include "ui/chart_view.h"
#include "ui_test_support.h"

using namespace okris;
using namespace okris::testing;

namespace {

// Gives a control's rectangle in client-area coordinates, or an empty rectangle when no control
// has that name, so a missing control fails the comparison without crashing.
QRect InClient(QWidget* window, const char* name) {
    auto* control = Find<QWidget>(window, name);
    if (control == nullptr) return {};
    // The window passed in is always the test's MainWindow, which is what allows the static cast
    // to reach the client area.
    auto* main = static_cast<MainWindow*>(window);
    return QRect(control->mapTo(main->ClientArea(), QPoint(0, 0)), control->size());
}

// As drawn, relative to the client area.
const QList<QPair<const char*, QRect>> kDrawn = {
    {"SSTab1", {8, 8, 705, 313}},    {"Label5", {8, 328, 377, 17}},
    {"Label6", {392, 328, 161, 17}}, {"Label3", {560, 328, 153, 17}},
    {"Frame1", {8, 344, 705, 313}},  {"MSChart1", {16, 360, 689, 289}},
    {"Check1", {680, 632, 25, 17}},  {"Check2", {654, 632, 25, 17}},
    {"Command1", {8, 664, 33, 21}},  {"Text4", {48, 664, 505, 19}},
    {"Text2", {560, 664, 65, 19}},   {"HScroll1", {632, 664, 81, 25}},
};

// Linear search of the drawn layout by name; an unknown name gives an empty rectangle.
QRect Drawn(const char* name) {
    for (const auto& [n, r] : kDrawn)
        if (qstrcmp(n, name) == 0) return r;
    return {};
}

}  // namespace

// Each test starts from a window that has loaded a capture and is showing one channel, so the
// chart and the record scroll bar have data while the window is resized.
class MainWindowResizeTest : public QObject {
    Q_OBJECT

  private slots:
    void init() {
        window_ = std::make_unique<MainWindow>(SetupIn(dir_.path()));
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        // The size right after the first show is the drawn size that later steps treat as the
        // least size.
        drawn_size_ = window_->size();
        const QString path = dir_.filePath("a.kss");
        // A capture of 30 numbered beacons gives the scroll bar records 1 to 30; an empty result
        // from WriteFile counts as failure.
        QVERIFY(!WriteFile(path, CaptureBytes(NumberedBeacons(30))).isEmpty());
        QVERIFY(OpenAndWait(*window_, {path.toStdString()}));
        // Clicking channel 5's option button puts the chart in single-channel mode, which the next
        // line confirms.
        QTest::mouseClick(Find<QRadioButton>(window_.get(), Indexed("Option1", 5)), Qt::LeftButton);
        QCOMPARE(window_->session().display.chart.kind, ChartKind::SingleChannel);
    }
    void cleanup() { window_.reset(); }

    void drawnSizeIsTheLeast() {
        QCOMPARE(window_->ClientArea()->size(), QSize(718, 695));
        QCOMPARE(window_->minimumSize(), drawn_size_);
        // A maximum width above 4000 leaves growing practically unbounded.
        QVERIFY(window_->maximumSize().width() > 4000);
        QVERIFY(window_->windowFlags() & Qt::WindowMaximizeButtonHint);
        window_->resize(400, 300);
        // The window settles back at its drawn size after being asked for a smaller one; QTRY
        // allows for the resize arriving later.
        QTRY_COMPARE(window_->size(), drawn_size_);
        for (const auto& [name, rect] : kDrawn) QCOMPARE(InClient(window_.get(), name), rect);
    }

    // Each row adds extra room to the drawn size; the odd width of 101 makes the status line and
    // scroll bar split an odd amount.
    void grownWindow_data() {
        QTest::addColumn<QSize>("extra");
        QTest::newRow("as drawn") << QSize(0, 0);
        QTest::newRow("wider") << QSize(300, 0);
        QTest::newRow("taller") << QSize(0, 150);
        QTest::newRow("odd width") << QSize(101, 33);
        QTest::newRow("full HD") << QSize(1190, 300);
    }
    void grownWindow() {
        QFETCH(QSize, extra);
        QWidget* client = window_->ClientArea();
        auto* chart = Find<ChartView>(window_.get(), "MSChart1");
        // The plot area is taken at the drawn size, so its growth and its return can be compared
        // with it.
        const QRect plot_before = chart->plotArea();
        window_->resize(drawn_size_ + extra);
        // The client grows by exactly the extra size, so the window frame takes none of it.
        QTRY_COMPARE(client->size(), QSize(718, 695) + extra);
        const int dx = extra.width(), dy = extra.height();

        // The value grid and the captions left of Label3 as drawn, to the pixel.
        for (const char* name : {"SSTab1", "Label5", "Label6"})
            QCOMPARE(InClient(window_.get(), name), Drawn(name));
        // 488,200 is the panel's corner at 8,8 plus channel 29's panel-relative position 480,192,
        // so the grid has not moved.
        QCOMPARE(
            Find<QRadioButton>(window_.get(), Indexed("Option1", 29))->mapTo(client, QPoint(0, 0)),
            QPoint(488, 200));

        // The chart takes all the extra room; what lies right of or below it moves along.
        QCOMPARE(InClient(window_.get(), "Frame1"), QRect(8, 344, 705 + dx, 313 + dy));
        QCOMPARE(InClient(window_.get(), "MSChart1"), QRect(16, 360, 689 + dx, 289 + dy));
        QCOMPARE(InClient(window_.get(), "Label3"), QRect(560 + dx, 328, 153, 17));
        QCOMPARE(InClient(window_.get(), "Check1"), QRect(680 + dx, 632 + dy, 25, 17));
        QCOMPARE(InClient(window_.get(), "Check2"), QRect(654 + dx, 632 + dy, 25, 17));
        QCOMPARE(InClient(window_.get(), "Command1"), QRect(8, 664 + dy, 33, 21));
        // The plot inside follows its widget: the axis margins stay, the data area grows.
        QTRY_COMPARE(chart->plotArea().right(), plot_before.right() + dx);
        QCOMPARE(chart->plotArea().left(), plot_before.left());
        QCOMPARE(chart->plotArea().bottom(), plot_before.bottom() + dy);

        // The status line and the scroll bar share the extra width, in one row that still ends
        // at the frame's right edge, with the counter between them.
        const QRect status = InClient(window_.get(), "Text4");
        const QRect counter = InClient(window_.get(), "Text2");
        const QRect scroll = InClient(window_.get(), "HScroll1");
        QCOMPARE(status.topLeft(), QPoint(48, 664 + dy));
        // The two widths must grow by dx between them, each by at least dx / 2 in integer
        // division; for dx = 101 one grows by 50 and the other by 51.
        QCOMPARE((status.width() - 505) + (scroll.width() - 81), dx);
        QVERIFY(status.width() - 505 >= dx / 2);
        QVERIFY(scroll.width() - 81 >= dx / 2);
        // The counter keeps its 8 px gaps on both sides and its size, so it rides along between
        // the two growing controls.
        QCOMPARE(counter.left(), status.right() + 8);
        QCOMPARE(counter.size(), QSize(65, 19));
        QCOMPARE(scroll.left(), counter.right() + 8);
        QCOMPARE(scroll.right(), InClient(window_.get(), "Frame1").right());
        QCOMPARE(scroll.top(), 664 + dy);
        QCOMPARE(scroll.height(), 25);

        // Back to the least size: everything as drawn again.
        window_->resize(drawn_size_);
        QTRY_COMPARE(client->size(), QSize(718, 695));
        for (const auto& [name, rect] : kDrawn) QCOMPARE(InClient(window_.get(), name), rect);
        // The plot area returns exactly to its starting rectangle, so growing leaves no drift
        // behind.
        QCOMPARE(chart->plotArea(), plot_before);
    }

    void maximised() {
        window_->showMaximized();
        QTRY_VERIFY(window_->isMaximized());
        QWidget* client = window_->ClientArea();
        // On the 1920 x 1080 screen set up in main, a maximised client is well over 1500 by 800.
        QTRY_VERIFY(client->width() > 1500 && client->height() > 800);
        QCOMPARE(InClient(window_.get(), "SSTab1"), QRect(8, 8, 705, 313));
        // At the drawn size the frame's bottom right is 8 + 705 - 1 = 712 = 718 - 6 and 344 + 313
        // - 1 = 656 = 695 - 39, and these margins stay once maximised.
        QCOMPARE(InClient(window_.get(), "Frame1").bottomRight(),
                 QPoint(client->width() - 6, client->height() - 39));
        QCOMPARE(InClient(window_.get(), "HScroll1").right(), client->width() - 6);
        QVERIFY(InClient(window_.get(), "HScroll1").width() > 500);
        // The client snapshot follows the client's current size, both maximised and after
        // restoring.
        QCOMPARE(RenderedSize(), client->size());
        window_->showNormal();
        QTRY_COMPARE(client->size(), QSize(718, 695));
        QCOMPARE(RenderedSize(), QSize(718, 695));
    }

    // Home, End, Page Up and Down in the record scroll bar of a grown window.
    void scrollBarKeysAfterGrowing_data() {
        // With 30 records numbered from 1, Home goes to 1 and End to 30, and the page rows imply a
        // page step of 10: 3 becomes 13 and 17 becomes 7.
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("record");
        QTest::newRow("Home") << 17 << int(Qt::Key_Home) << 1;
        QTest::newRow("End") << 3 << int(Qt::Key_End) << 30;
        QTest::newRow("Page Down") << 3 << int(Qt::Key_PageDown) << 13;
        QTest::newRow("Page Up") << 17 << int(Qt::Key_PageUp) << 7;
    }
    void scrollBarKeysAfterGrowing() {
        QFETCH(int, start);
        QFETCH(int, key);
        QFETCH(int, record);
        window_->resize(drawn_size_ + QSize(400, 200));
        // The drawn 718 x 695 plus 400 x 200 gives 1118 x 895.
        QTRY_COMPARE(window_->ClientArea()->size(), QSize(1118, 895));
        auto* scroll = Find<QScrollBar>(window_.get(), "HScroll1");
        scroll->setValue(start);
        // Setting the scroll bar's value updates the session's record position before any key is
        // pressed.
        QCOMPARE(window_->session().display.record_position, start);
        window_->activateWindow();
        scroll->setFocus();
        QTest::keyClick(scroll, Qt::Key(key));
        QCOMPARE(scroll->value(), record);
        QCOMPARE(window_->session().display.record_position, record);
        // The counter's text begins with # and the new record number, followed by a space.
        QVERIFY(Find<QLineEdit>(window_.get(), "Text2")
                    ->text()
                    .startsWith(QStringLiteral("#%1 ").arg(record)));
    }

  private:
    // Size of a fresh snapshot of the client area.
    QSize RenderedSize() { return window_->RenderClientArea().size(); }

    QTemporaryDir dir_;
    std::unique_ptr<MainWindow> window_;
    // Window size right after the first show, recorded in init.
    QSize drawn_size_;
};

// A 1920 x 1080 offscreen screen at 96 dpi, whatever the machine has.
int main(int argc, char** argv) {
    // The configuration file lives in this directory, which must outlast QApplication, so it is
    // scoped to main.
    QTemporaryDir dir;
    const QString config = dir.filePath("screens.json");
    // Without the screen configuration the test cannot run on a known screen, so main ends with
    // status 1.
    if (WriteFile(config,
                  R"({"synchronousWindowSystemEvents": true, "windowFrameMargins": false,
                      "screens": [{"name": "Screen1", "x": 0, "y": 0, "width": 1920,
                                   "height": 1080, "logicalDpi": 96, "logicalBaseDpi": 96,
                                   "dpr": 1}]})")
            .isEmpty())
        return 1;
    // The platform plugin is chosen when QApplication is constructed, so the variable has to be
    // set before it.
    qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).toLocal8Bit());
    // High-DPI scaling is turned off and the font DPI fixed, so that layout pixels equal device
    // pixels on any machine.
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    qunsetenv("QT_SCALE_FACTOR");
    qputenv("QT_FONT_DPI", "96");
    QApplication app(argc, argv);
    MainWindowResizeTest test;
    // Runs every test slot of the resize test on the configured screen and returns its result
    // code.
    return QTest::qExec(&test, argc, argv);
}

#include "test_main_window_resize.moc"
