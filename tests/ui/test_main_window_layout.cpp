// Layout facts of Form1 that users and automation rely on, found by control name.
#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabWidget>

#include "ui/about_box.h"
#include "ui/form_layout.h"
#include "ui/log_list_view.h"
#include "ui_test_support.h"

using namespace okris;
using namespace okris::testing;

namespace {

// The tab page a control sits on.
int PageIndexOf(QTabWidget* tabs, QWidget* control) {
    // Walks the pages in tab order and returns the first page whose widget has the control among
    // its descendants, so a control nested in a frame on a page still counts for that page.
    for (int k = 0; k < tabs->count(); ++k)
        if (tabs->widget(k)->isAncestorOf(control)) return k;
    // Returns -1 when no page holds the control, for example for a control below the panel, so a
    // comparison with a page number fails instead of indexing out of range.
    return -1;
}

}  // namespace

// Qt Test runs each private slot as one test, calling init before it and cleanup after it, so
// every test starts from a freshly built window.
class MainWindowLayoutTest : public QObject {
    Q_OBJECT

  private slots:
    void init() {
        // The temporary directory is a member, so it lives as long as the test object and is
        // shared by every test, while the window is rebuilt per test.
        window_ = std::make_unique<MainWindow>(SetupIn(dir_.path()));
        window_->show();
        // Waits for exposure so that geometry and rendering reflect the laid-out window rather
        // than the sizes from before the first show.
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        // QVERIFY returns from init on failure, so a missing tab panel fails the test before any
        // test body uses the null tabs_.
        tabs_ = Find<QTabWidget>(window_.get(), "SSTab1");
        QVERIFY(tabs_);
    }
    // Destroying the window after each test keeps a checked option, an open About box or a changed
    // page from leaking into the next test.
    void cleanup() { window_.reset(); }

    // Opens as drawn, which is also the least it shrinks to; growing: test_main_window_resize.
    void windowOpensAtTheClientAreaSize() {
        QCOMPARE(window_->windowTitle(), QStringLiteral("OKRIS Telemetry Decoder (QD0QX)"));
        QCOMPARE(window_->objectName(), QStringLiteral("Form1"));
        QCOMPARE(window_->ClientArea()->size(), QSize(718, 695));
        // A minimum equal to the opening size means the window can never be shrunk below the size
        // it was drawn at.
        QCOMPARE(window_->minimumSize(), window_->size());
        QVERIFY(window_->windowFlags() & Qt::WindowMaximizeButtonHint);
        QVERIFY(!(window_->windowFlags() & Qt::WindowMinimizeButtonHint));
        // The rendered snapshot covers the client area alone, so it has the client size and not
        // the size of the window frame.
        QCOMPARE(window_->RenderClientArea().size(), QSize(718, 695));
    }

    void tabsInOrderWithBoard1InFront() {
        const QStringList captions = {"Board 1", "Board 2", "FC Counter / Radio", "Hexdump"};
        QCOMPARE(tabs_->count(), captions.size());
        for (int k = 0; k < captions.size(); ++k) QCOMPARE(tabs_->tabText(k), captions[k]);
        // The first page, Board 1, is the one in front when the window opens.
        QCOMPARE(tabs_->currentIndex(), 0);
        // The geometry is relative to the client area that holds the panel.
        QCOMPARE(tabs_->geometry(), QRect(8, 8, 705, 313));
    }

    // Channel numbers do not follow the tab order: channels 40 to 60 sit on page 2 and channels 61
    // to 100 on page 1, with both bounds inclusive.
    void channelBlocksOnTheirTabs_data() {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        QTest::addColumn<int>("page");
        QTest::newRow("Board 1") << 0 << 39 << 0;
        QTest::newRow("FC Counter / Radio") << 40 << 60 << 2;
        QTest::newRow("Board 2") << 61 << 100 << 1;
    }
    void channelBlocksOnTheirTabs() {
        QFETCH(int, first);
        QFETCH(int, last);
        QFETCH(int, page);
        // Each channel in the range is checked for all three of its controls, and the message
        // names the missing indexed control when one is not found.
        for (int i = first; i <= last; ++i) {
            for (const char* array : {"Option1", "Text1", "Label2"}) {
                auto* control = Find<QWidget>(window_.get(), Indexed(array, i));
                QVERIFY2(control, qPrintable(Indexed(array, i)));
                QCOMPARE(PageIndexOf(tabs_, control), page);
            }
        }
    }

    // Each value box and unit label on its own channel's row, at the set distances.
    void everyChannelRowLinesUp() {
        // Positions are mapped to the tab panel so that rows on hidden pages can be compared
        // without switching pages; the value box sits 136 px and the unit label 192 px right of
        // the option button.
        for (int i = 0; i < kChannelCount; ++i) {
            auto* option = Find<QRadioButton>(window_.get(), Indexed("Option1", i));
            auto* value = Find<QLineEdit>(window_.get(), Indexed("Text1", i));
            auto* unit = Find<QLabel>(window_.get(), Indexed("Label2", i));
            QVERIFY(option && value && unit);
            const QPoint o = option->mapTo(tabs_, QPoint(0, 0));
            QCOMPARE(value->mapTo(tabs_, QPoint(0, 0)), o + QPoint(136, 0));
            QCOMPARE(unit->mapTo(tabs_, QPoint(0, 0)), o + QPoint(192, 0));
            QCOMPARE(option->size(), QSize(129, 17));
            QCOMPARE(value->size(), QSize(49, 19));
            QVERIFY(value->isReadOnly());
        }
    }

    // Positions are relative to the panel's top left corner and fit rows 16 px apart: channel 29
    // is row 9 of its block, so 48 + 9 * 16 = 192, channel 39 is row 3 of the lower block, so 240
    // + 3 * 16 = 288, and channel 60 is row 6 from 40, so 32 + 6 * 16 = 128.
    void rowsPlacedFromTheTabPanelCorner_data() {
        QTest::addColumn<int>("channel");
        QTest::addColumn<QPoint>("at");
        QTest::newRow("first of Board 1") << 0 << QPoint(8, 48);
        QTest::newRow("third column") << 2 << QPoint(480, 48);
        QTest::newRow("last upper row") << 29 << QPoint(480, 192);
        QTest::newRow("lower block") << 30 << QPoint(8, 240);
        QTest::newRow("39 alone in its row") << 39 << QPoint(8, 288);
        QTest::newRow("FC counters") << 40 << QPoint(8, 32);
        QTest::newRow("last FC row") << 60 << QPoint(480, 128);
        QTest::newRow("Board 2") << 61 << QPoint(8, 48);
        QTest::newRow("100 alone in its row") << 100 << QPoint(8, 288);
    }
    void rowsPlacedFromTheTabPanelCorner() {
        QFETCH(int, channel);
        QFETCH(QPoint, at);
        auto* option = Find<QRadioButton>(window_.get(), Indexed("Option1", channel));
        // Brings the control's page to the front first, since isVisibleTo is false for controls on
        // a page that is not current.
        tabs_->setCurrentIndex(PageIndexOf(tabs_, option));
        QCOMPARE(option->mapTo(tabs_, QPoint(0, 0)), at);
        QVERIFY(option->isVisibleTo(window_.get()));
    }

    // "°C" (one byte in the core) follows the value boxes of channels 36 to 39 in the lower
    // block of Board 1, and no others there.
    void degreesShownOnlyWhereTheyBelong() {
        // Covers the lower block of Board 1, channels 30 to 39, where only 36 and above carry a
        // unit and the others have an empty label.
        for (int i = 30; i <= 39; ++i) {
            const QString unit = Find<QLabel>(window_.get(), Indexed("Label2", i))->text();
            QCOMPARE(unit, i >= 36 ? QStringLiteral("\u00b0C") : QString());
        }
        QCOMPARE(Find<QRadioButton>(window_.get(), Indexed("Option1", 5))->text(),
                 QStringLiteral("Battery 1 Volt"));
        QCOMPARE(Find<QRadioButton>(window_.get(), Indexed("Option1", 31))->toolTip(),
                 QStringLiteral("If you press Shift and Click you can see XYZ-Graphs"));
    }

    // Each entry gives a control's page and its rectangle relative to the tab panel, which takes
    // in the tab bar and the page frame.
    void tabPageControls() {
        struct Expect {
            const char* name;
            int page;
            QRect rect;  // relative to the tab panel
        };
        for (const Expect& e :
             {Expect{"Label4", 0, {8, 24, 345, 17}}, Expect{"Label7", 0, {8, 216, 345, 17}},
              Expect{"Label9", 1, {8, 24, 353, 17}}, Expect{"Label8", 1, {8, 216, 361, 17}},
              Expect{"List5", 2, {8, 160, 689, 147}}, Expect{"Text5", 3, {8, 32, 689, 273}}}) {
            auto* control = Find<QWidget>(window_.get(), e.name);
            QVERIFY2(control, e.name);
            QCOMPARE(PageIndexOf(tabs_, control), e.page);
            // The control's page is made current before its rectangle is measured.
            tabs_->setCurrentIndex(e.page);
            QCOMPARE(QRect(control->mapTo(tabs_, QPoint(0, 0)), control->size()), e.rect);
        }
        // The list that finds its lines by arithmetic, not one that lays out every line.
        QVERIFY(qobject_cast<LogListView*>(Find<QWidget>(window_.get(), "List5")));
        // Label4 is the caption of the upper block of Board 1 and must be shown in a bold font.
        QVERIFY(Find<QLabel>(window_.get(), "Label4")->font().bold());
    }

    // Inside the panel the pages, their labels and the log list show the form's grey, so a
    // snapshot's transparent colour covers them as it covers the rest of the form.
    void tabPagesShowTheFormsGrey_data() {
        // Each row lists points relative to the tab panel that lie on no control of that page.
        QTest::addColumn<int>("page");
        QTest::addColumn<QList<QPoint>>("empty");  // relative to the tab panel
        // Both board pages share one list of points because their rows sit at the same positions.
        const QList<QPoint> boards = {{600, 30}, {232, 100}, {690, 300}, {300, 225}};
        QTest::newRow("Board 1") << 0 << boards;
        QTest::newRow("Board 2") << 1 << boards;
        // List5 has no lines in a fresh window, so points inside it still show the background.
        QTest::newRow("FC Counter / Radio, List5 empty")
            << 2 << QList<QPoint>{{600, 153}, {232, 60}, {300, 250}};
        QTest::newRow("Hexdump") << 3 << QList<QPoint>{{400, 27}, {690, 308}};
    }
    void tabPagesShowTheFormsGrey() {
        QFETCH(int, page);
        QFETCH(QList<QPoint>, empty);
        tabs_->setCurrentIndex(page);
        // The snapshot is taken after the page switch, so it shows the page under test.
        const QImage image = window_->RenderClientArea();
        // The panel's offset in the client area turns panel-relative points into pixel positions
        // of the client-area image.
        const QPoint panel = tabs_->mapTo(window_->ClientArea(), QPoint(0, 0));
        for (const QPoint& p : empty) {
            // Guards the test data: a point that falls on a text box would measure the box's
            // colour rather than the page's.
            QVERIFY2(!tabs_->childAt(p) || !qobject_cast<QLineEdit*>(tabs_->childAt(p)),
                     "a point on a text box is not an empty one");
            // Expects the exact grey, not a near colour, so that a colour key matching that grey
            // covers the pages as well.
            QCOMPARE(image.pixelColor(panel + p), QColor(240, 240, 240));
        }
    }

    // Value boxes only show values: neither Tab nor a click nor a page switch gives them focus.
    void valueBoxesTakeNoFocus() {
        // Focus changes are only reported for an active window, so the test waits for activation
        // before moving focus.
        window_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window_.get()));
        // Value boxes are recognised by the object-name prefix that Indexed gives the Text1 array.
        auto is_value_box = [] {
            const QWidget* focus = QApplication::focusWidget();
            return focus && focus->objectName().startsWith(QLatin1String("Text1("));
        };
        auto* first = Find<QRadioButton>(window_.get(), Indexed("Option1", 0));
        first->setFocus();
        QCOMPARE(QApplication::focusWidget(), first);
        // Twelve Tab presses from channel 0's option button step past several rows; none may land
        // on a value box.
        for (int k = 0; k < 12; ++k) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QVERIFY2(!is_value_box(), qPrintable(QApplication::focusWidget()->objectName()));
        }
        // Visits the other two pages and ends on page 0, checking after each switch where focus
        // has gone.
        for (int page : {1, 2, 0}) {
            // Focus is reset to channel 0's option button each round, so the click and the switch
            // start from a known focus.
            Find<QRadioButton>(window_.get(), Indexed("Option1", 0))->setFocus();
            QTest::mouseClick(Find<QLineEdit>(window_.get(), Indexed("Text1", 0)), Qt::LeftButton);
            QVERIFY(!is_value_box());
            tabs_->setCurrentIndex(page);
            QVERIFY2(!is_value_box(), qPrintable(QApplication::focusWidget()->objectName()));
        }
    }

    void controlsBelowTheTabs() {
        struct Expect {
            const char* name;
            QRect rect;  // relative to the client area
        };
        // These rectangles are relative to the client area, not to the tab panel.
        QWidget* client = window_->ClientArea();
        for (const Expect& e :
             {Expect{"Label5", {8, 328, 377, 17}}, Expect{"Label6", {392, 328, 161, 17}},
              Expect{"Label3", {560, 328, 153, 17}}, Expect{"Frame1", {8, 344, 705, 313}},
              Expect{"MSChart1", {16, 360, 689, 289}}, Expect{"Check1", {680, 632, 25, 17}},
              Expect{"Command1", {8, 664, 33, 21}}, Expect{"Text4", {48, 664, 505, 19}},
              Expect{"Text2", {560, 664, 65, 19}}, Expect{"HScroll1", {632, 664, 81, 25}}}) {
            auto* control = Find<QWidget>(window_.get(), e.name);
            QVERIFY2(control, e.name);
            QCOMPARE(QRect(control->mapTo(client, QPoint(0, 0)), control->size()), e.rect);
        }
        auto* frame = Find<QGroupBox>(window_.get(), "Frame1");
        auto* chart = Find<QWidget>(window_.get(), "MSChart1");
        auto* check = Find<QCheckBox>(window_.get(), "Check1");
        // The chart is placed inside the frame, which is why its rectangle sits 8 px inside the
        // frame's.
        QCOMPARE(chart->parentWidget(), frame);
        QCOMPARE(chart->toolTip(), QStringLiteral("graphical value"));
        // The check box lies over the chart's lower right corner.
        QCOMPARE(check->parentWidget(), frame);
        // Later siblings are painted above earlier ones, so the check box coming after the chart
        // among the frame's children draws it over the chart.
        QVERIFY(frame->children().indexOf(check) > frame->children().indexOf(chart));
        QCOMPARE(check->text(), QStringLiteral("B"));
        QCOMPARE(Find<QLabel>(window_.get(), "Label6")->palette().color(QPalette::WindowText),
                 QColor(0, 0, 255));
        QCOMPARE(Find<QLineEdit>(window_.get(), "Text4")->palette().color(QPalette::Text),
                 QColor(128, 128, 128));
        QCOMPARE(Find<QLineEdit>(window_.get(), "Text2")->alignment() & Qt::AlignRight,
                 Qt::AlignRight);
    }

    void menus() {
        struct Expect {
            const char* name;
            const char* text;
            bool enabled;
        };
        // Each menu action is found by object name and checked for its text, its enabled state and
        // the absence of any shortcut.
        for (const Expect& e :
             {Expect{"MnuOpenKissFile", "Open Kiss File", true},
              Expect{"MnuOpenCSV", "Open SatNOGS CSV", false},
              Expect{"MnuOpenAudio", "Open audio...", true},
              Expect{"MnuConnectKiss", "Connect to KISS TNC...", true},
              Expect{"MnuListenAudio", "Listen to audio input...", true},
              Expect{"MnuDisconnect", "Disconnect", false},
              Expect{"MnuStation", "Station and forwarding...", true},
              Expect{"MenuFileExit", "Exit", true}, Expect{"WriteCSVFile", "Write CSV File", true},
              Expect{"WriteTLMFile", "Write TLM File", true},
              Expect{"MnuSatnogsDownload", "Download from SatNOGS DB...", true},
              Expect{"MnuInfo", "Info", true}}) {
            auto* action = window_->findChild<QAction*>(e.name);
            QVERIFY2(action, e.name);
            QCOMPARE(action->text(), QString::fromLatin1(e.text));
            QCOMPARE(action->isEnabled(), e.enabled);
            QVERIFY(action->shortcut().isEmpty());
        }
        QStringList top;
        for (QAction* a : window_->menuBar()->actions()) top << a->text();
        // The menu bar's top-level entries appear in this order and no others.
        QCOMPARE(top, (QStringList{"File", "TLM File", "Info"}));
        // Enabled only while a load runs, and then also by Esc.
        auto* cancel = window_->findChild<QAction*>("MnuCancelLoad");
        QVERIFY(cancel);
        QCOMPARE(cancel->text(), QStringLiteral("Cancel loading"));
        QVERIFY(!cancel->isEnabled());
        // Escape is the only shortcut among the checked actions.
        QCOMPARE(cancel->shortcut(), QKeySequence(Qt::Key_Escape));
        // QMenu::actions also lists separators, so these counts include them.
        QCOMPARE(window_->findChild<QMenu*>("MnuFile")->actions().size(), 9);
        QCOMPARE(window_->findChild<QMenu*>("MnuSettings")->actions().size(), 3);
    }

    // Channel 5 is on page 0 and channel 70 on page 1; all option buttons form one exclusive set
    // across pages.
    void optionButtonsExclusiveAcrossTabs() {
        auto* five = Find<QRadioButton>(window_.get(), Indexed("Option1", 5));
        auto* seventy = Find<QRadioButton>(window_.get(), Indexed("Option1", 70));
        QTest::mouseClick(five, Qt::LeftButton);
        QVERIFY(five->isChecked());
        // Channel 70's page is brought to the front so that the simulated click lands on a visible
        // button.
        tabs_->setCurrentIndex(1);
        QTest::mouseClick(seventy, Qt::LeftButton);
        int checked = 0;
        // Counts checked buttons over every channel, so exactly one may remain checked after the
        // second click.
        for (int i = 0; i < kChannelCount; ++i)
            checked += Find<QRadioButton>(window_.get(), Indexed("Option1", i))->isChecked();
        QCOMPARE(checked, 1);
        QVERIFY(seventy->isChecked());
    }

    void aboutBoxIsOneModelessWindow() {
        QAction* info = window_->findChild<QAction*>("MnuInfo");
        // Triggering twice must show the same box again rather than open a second one.
        info->trigger();
        info->trigger();
        // The box is a child of the main window in the object tree even though it is a window of
        // its own.
        const auto boxes = window_->findChildren<AboutBox*>();
        QCOMPARE(boxes.size(), 1);
        AboutBox* box = boxes.first();
        QVERIFY(box->isVisible());
        QVERIFY(box->isWindow());
        QVERIFY(!box->isModal());
        QCOMPARE(box->windowTitle(), QStringLiteral("Info"));
        QCOMPARE(box->size(), QSize(554, 354));
        QCOMPARE(box->findChild<QLabel*>("Label2")->text(),
                 QStringLiteral("Version 0.3    (26 Sep 2018)"));
        QCOMPARE(box->findChild<QLabel*>("Label1")->text(),
                 QStringLiteral("OKRIS Telemetry Decoder"));
        QVERIFY(box->findChild<QLabel*>("Label11")->text().contains("warranty"));
        QCOMPARE(box->findChild<QLabel*>("Image1")->pixmap().size(), QSize(300, 239));

        // The main window stays usable, and closing it takes the About box along.
        QTest::mouseClick(Find<QRadioButton>(window_.get(), Indexed("Option1", 7)), Qt::LeftButton);
        QVERIFY(Find<QRadioButton>(window_.get(), Indexed("Option1", 7))->isChecked());
        // QPointer becomes null if the box is deleted, so either deletion or hiding on close
        // passes.
        const QPointer<AboutBox> watched(box);
        window_->close();
        // QTRY_VERIFY keeps processing events until the condition holds or a timeout passes, since
        // closing can finish later.
        QTRY_VERIFY(watched.isNull() || !watched->isVisible());
    }

    void aboutBoxClosedByUserLoadsAgain() {
        QAction* info = window_->findChild<QAction*>("MnuInfo");
        info->trigger();
        QPointer<AboutBox> first(window_->findChild<AboutBox*>());
        first->close();
        // Closing the box deletes it, so the next trigger has to build a new one.
        QTRY_VERIFY(first.isNull());
        info->trigger();
        QVERIFY(window_->findChild<AboutBox*>() != nullptr);
        QVERIFY(window_->findChild<AboutBox*>()->isVisible());
    }

    // With the About box open, Exit leaves no window showing, which ends the event loop.
    void exitEndsTheProgram() {
        // Precondition: the program ends once its last visible window closes, which the Exit
        // action relies on.
        QVERIFY(QGuiApplication::quitOnLastWindowClosed());
        window_->findChild<QAction*>("MnuInfo")->trigger();
        QVERIFY(window_->findChild<AboutBox*>()->isVisible());
        window_->findChild<QAction*>("MenuFileExit")->trigger();
        // Looks at every top-level widget, the About box included, since any visible one keeps the
        // program running.
        auto nothing_shows = [] {
            const QWidgetList windows = QApplication::topLevelWidgets();
            return std::none_of(windows.begin(), windows.end(),
                                [](QWidget* w) { return w->isVisible(); });
        };
        QTRY_VERIFY(nothing_shows());
    }

  private:
    // One directory per test object, shared by all tests and removed when the object is destroyed.
    QTemporaryDir dir_;
    std::unique_ptr<MainWindow> window_;
    // Non-owning pointer into the current window; valid only between init and cleanup.
    QTabWidget* tabs_ = nullptr;
};

OKRIS_UI_TEST_MAIN(MainWindowLayoutTest)
#include "test_main_window_layout.moc"
