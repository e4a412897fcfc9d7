// The key-state layer: synthesised key and mouse events in, GetAsyncKeyState-style states out,
// and what a selection makes of them.
#include <QRadioButton>
#include <QTabWidget>

#include "ui/key_state_tracker.h"
#include "ui_test_support.h"

using namespace okris;
using namespace okris::testing;

// A fresh tracker and a 50x50 target widget per test. Key and mouse events sent to the widget
// reach the tracker through the application-wide event filter.
class KeyStateTest : public QObject {
    Q_OBJECT

  private slots:
    void init() {
        tracker_ = std::make_unique<KeyStateTracker>();
        // Filters every object's events, so the tracker sees the target's key and mouse events and
        // also ApplicationDeactivate sent to qApp.
        qApp->installEventFilter(tracker_.get());
        target_ = std::make_unique<QWidget>();
        target_->resize(50, 50);
        target_->show();
        QVERIFY(QTest::qWaitForWindowExposed(target_.get()));
    }
    // Releases Shift and Control, so a key left down by one test does not leak into the next.
    void cleanup() {
        QTest::keyRelease(target_.get(), Qt::Key_Shift);
        QTest::keyRelease(target_.get(), Qt::Key_Control);
        target_.reset();
        tracker_.reset();
    }

    void shiftStates() {
        // The values follow GetAsyncKeyState. -32767 is 0x8001 (down, and pressed since the last
        // query); -32768 is 0x8000 (down only); 1 means pressed since the last query but now up; 0
        // means none of these. Each query clears the pressed bit.
        QCOMPARE(tracker_->Query(ChartKey::Shift), std::int16_t{0});
        QTest::keyPress(target_.get(), Qt::Key_Shift);
        QCOMPARE(tracker_->Query(ChartKey::Shift), std::int16_t{-32767});
        // Still down, but not pressed again since the previous query.
        QCOMPARE(tracker_->Query(ChartKey::Shift), std::int16_t{-32768});
        QTest::keyRelease(target_.get(), Qt::Key_Shift);
        QCOMPARE(tracker_->Query(ChartKey::Shift), std::int16_t{0});
        // Pressed and released between two queries.
        QTest::keyClick(target_.get(), Qt::Key_Shift);
        QCOMPARE(tracker_->Query(ChartKey::Shift), std::int16_t{1});
        QCOMPARE(tracker_->Query(ChartKey::Shift), std::int16_t{0});
    }

    // Control is tracked as Shift is, each apart from the other.
    void modifierStates_data() {
        // One row per modifier. The other column names the key that must stay at 0 throughout.
        QTest::addColumn<int>("qt_key");
        QTest::addColumn<int>("key");    // ChartKey
        QTest::addColumn<int>("other");  // ChartKey that stays up
        QTest::newRow("Shift") << int(Qt::Key_Shift) << int(ChartKey::Shift)
                               << int(ChartKey::Control);
        QTest::newRow("Control") << int(Qt::Key_Control) << int(ChartKey::Control)
                                 << int(ChartKey::Shift);
    }
    void modifierStates() {
        QFETCH(int, qt_key);
        QFETCH(int, key);
        QFETCH(int, other);
        const auto k = ChartKey(key);
        QCOMPARE(tracker_->Query(k), std::int16_t{0});
        QTest::keyPress(target_.get(), Qt::Key(qt_key));
        // Querying the other key first does not consume k's pressed bit, so k still reports
        // -32767.
        QCOMPARE(tracker_->Query(ChartKey(other)), std::int16_t{0});
        QCOMPARE(tracker_->Query(k), std::int16_t{-32767});
        // A press event flagged as auto-repeat while the key is down leaves the state at -32768,
        // not a fresh press.
        QKeyEvent repeat(QEvent::KeyPress, qt_key, Qt::NoModifier, QString(), true);
        QApplication::sendEvent(target_.get(), &repeat);
        QCOMPARE(tracker_->Query(k), std::int16_t{-32768});
        QTest::keyRelease(target_.get(), Qt::Key(qt_key));
        QCOMPARE(tracker_->Query(k), std::int16_t{0});
        // A press and release before one query gives 1. The next query gives 0 because that query
        // cleared the bit.
        QTest::keyClick(target_.get(), Qt::Key(qt_key));
        QCOMPARE(tracker_->Query(k), std::int16_t{1});
        QCOMPARE(tracker_->Query(k), std::int16_t{0});
        QCOMPARE(tracker_->Query(ChartKey(other)), std::int16_t{0});
    }

    // Pressed while another program had the keyboard: seen on the click itself.
    void modifierSeenOnAClick_data() {
        QTest::addColumn<int>("modifier");
        QTest::addColumn<int>("key");
        QTest::newRow("Shift") << int(Qt::ShiftModifier) << int(ChartKey::Shift);
        QTest::newRow("Control") << int(Qt::ControlModifier) << int(ChartKey::Control);
    }
    void modifierSeenOnAClick() {
        QFETCH(int, modifier);
        QFETCH(int, key);
        // No key event arrives, only the modifier flag on the click, yet the key reads as down and
        // freshly pressed.
        QTest::mouseClick(target_.get(), Qt::LeftButton, Qt::KeyboardModifiers(modifier));
        QCOMPARE(tracker_->Query(ChartKey(key)), std::int16_t{-32767});
        QEvent deactivate(QEvent::ApplicationDeactivate);
        QApplication::sendEvent(qApp, &deactivate);
        // The bit was already consumed by the query above and deactivation releases the key, so
        // the result is 0 rather than the 1 seen in leavingTheProgramReleasesEverything.
        QCOMPARE(tracker_->Query(ChartKey(key)), std::int16_t{0});
    }

    void autoRepeatIsNoNewPress() {
        QTest::keyPress(target_.get(), Qt::Key_Shift);
        QCOMPARE(tracker_->Query(ChartKey::Shift), std::int16_t{-32767});
        // Even a repeat carrying ShiftModifier does not renew the pressed bit.
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier, QString(), true);
        QApplication::sendEvent(target_.get(), &repeat);
        QCOMPARE(tracker_->Query(ChartKey::Shift), std::int16_t{-32768});
    }

    void otherKeysDoNotCount() {
        // Neither an unrelated key nor Control moves Shift or RightButton away from 0.
        QTest::keyClick(target_.get(), Qt::Key_A);
        QTest::keyPress(target_.get(), Qt::Key_Control);
        QCOMPARE(tracker_->Query(ChartKey::Shift), std::int16_t{0});
        QCOMPARE(tracker_->Query(ChartKey::RightButton), std::int16_t{0});
        QTest::keyRelease(target_.get(), Qt::Key_Control);
    }

    void rightButtonStates() {
        QTest::mousePress(target_.get(), Qt::RightButton);
        QCOMPARE(tracker_->Query(ChartKey::RightButton), std::int16_t{-32767});
        QCOMPARE(tracker_->Query(ChartKey::Shift), std::int16_t{0});
        QTest::mouseRelease(target_.get(), Qt::RightButton);
        QCOMPARE(tracker_->Query(ChartKey::RightButton), std::int16_t{0});
        // A left click leaves RightButton at 0.
        QTest::mouseClick(target_.get(), Qt::LeftButton);
        QCOMPARE(tracker_->Query(ChartKey::RightButton), std::int16_t{0});
    }

    // Shift pressed while another program had the keyboard shows only on the click itself.
    void shiftSeenOnAClick() {
        QTest::mouseClick(target_.get(), Qt::LeftButton, Qt::ShiftModifier);
        QCOMPARE(tracker_->Query(ChartKey::Shift), std::int16_t{-32767});
    }

    void leavingTheProgramReleasesEverything() {
        QTest::keyPress(target_.get(), Qt::Key_Shift);
        QTest::mousePress(target_.get(), Qt::RightButton);
        QEvent deactivate(QEvent::ApplicationDeactivate);
        QApplication::sendEvent(qApp, &deactivate);
        // Never queried since the press, the pressed bit survives the release on deactivation, so
        // each reads 1.
        QCOMPARE(tracker_->Query(ChartKey::Shift), std::int16_t{1});
        QCOMPARE(tracker_->Query(ChartKey::RightButton), std::int16_t{1});
    }

    // In the window: a fresh Shift press turns a click on a magnetometer axis into its triple.
    void selectionWithShift_data() {
        QTest::addColumn<int>("channel");
        // 0 up, 1 freshly pressed, 2 held and already queried, 3 freshly pressed on the selected
        // button
        QTest::addColumn<int>("shift");
        QTest::addColumn<int>("chart");  // ChartKind
        QTest::addColumn<int>("first_series_channel");
        // For 34 the triple's series are 33, 34, 35; for 92 they are 91, 92, 93, as the checks
        // after the click require.
        QTest::newRow("34 with Shift") << 34 << 1 << int(ChartKind::Triple) << 33;
        QTest::newRow("92 with Shift") << 92 << 1 << int(ChartKind::Triple) << 91;
        QTest::newRow("34, Shift held") << 34 << 2 << int(ChartKind::SingleChannel) << 34;
        QTest::newRow("34 without Shift") << 34 << 0 << int(ChartKind::SingleChannel) << 34;
        // A click on the button already on runs the selection again.
        QTest::newRow("34 selected, then Shift") << 34 << 3 << int(ChartKind::Triple) << 33;
    }
    // Each row opens its own window on a three-beacon capture before clicking.
    void selectionWithShift() {
        QFETCH(int, channel);
        QFETCH(int, shift);
        QFETCH(int, chart);
        QFETCH(int, first_series_channel);
        QTemporaryDir dir;
        MainWindow window(SetupIn(dir.path()));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QString path = dir.filePath("a.kss");
        QVERIFY(!WriteFile(path, CaptureBytes(NumberedBeacons(3))).isEmpty());
        QVERIFY(OpenAndWait(window, {path.toStdString()}));

        auto* option = Find<QRadioButton>(&window, Indexed("Option1", channel));
        auto* tabs = Find<QTabWidget>(&window, "SSTab1");
        // Channels above 60 sit on the second tab, which is made current before the click.
        tabs->setCurrentIndex(channel > 60 ? 1 : 0);
        // Row 3 first checks the button without Shift, so the Shift click lands on a button
        // already on.
        if (shift == 3) {
            QTest::mouseClick(option, Qt::LeftButton);
            QCOMPARE(window.session().display.chart.kind, ChartKind::SingleChannel);
        }
        if (shift != 0) QTest::keyPress(option, Qt::Key_Shift);
        // This query consumes the pressed bit, so at the click Shift is held but not fresh and the
        // chart stays single-channel.
        if (shift == 2) window.QueryKeyState(ChartKey::Shift);  // asked since the press
        QTest::mouseClick(option, Qt::LeftButton, shift != 0 ? Qt::ShiftModifier : Qt::NoModifier);
        // Released only after the click. The chart was already chosen on the click.
        QTest::keyRelease(option, Qt::Key_Shift);

        const ChartDescription& c = window.session().display.chart;
        QCOMPARE(int(c.kind), chart);
        QCOMPARE(c.series[0].channel, first_series_channel);
        if (c.kind == ChartKind::Triple) {
            QCOMPARE(c.series[1].channel, first_series_channel + 1);
            QCOMPARE(c.series[2].channel, first_series_channel + 2);
        }
        // In every row the clicked option ends up checked, whichever chart kind results.
        QVERIFY(option->isChecked());
    }

  private:
    // cleanup resets both explicitly, target first.
    std::unique_ptr<KeyStateTracker> tracker_;
    std::unique_ptr<QWidget> target_;
};

OKRIS_UI_TEST_MAIN(KeyStateTest)
#include "test_key_state.moc"
