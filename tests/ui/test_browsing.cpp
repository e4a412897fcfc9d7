// Channel selection and record browsing through the controls: each event goes to the core and
// the controls then show what the core holds.
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTabWidget>

#include "ui_test_support.h"

using namespace okris;
using namespace okris::testing;

// Each slot gets a fresh MainWindow from init, and cleanup destroys it, so no selection or record
// position carries over between tests. dir_ and files_ live as long as the test object, so every
// Load across all tests writes to the same folder under a new name.
class BrowsingTest : public QObject {
    Q_OBJECT

  private slots:
    void init() {
        window_ = std::make_unique<MainWindow>(SetupIn(dir_.path()));
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        // scroll_ points into window_ and dangles once cleanup resets it, so init looks it up
        // again before each test.
        scroll_ = Find<QScrollBar>(window_.get(), "HScroll1");
    }
    void cleanup() { window_.reset(); }

    void selectionBeforeAnyFile() {
        // With no file open the bar still spans 1 to 1, and the counter shows "#1 / " with an
        // empty total.
        Click(5);
        QCOMPARE(Text("Text2"), QStringLiteral("#1 / "));
        QCOMPARE(scroll_->minimum(), 1);
        QCOMPARE(scroll_->maximum(), 1);
        QCOMPARE(scroll_->value(), 1);
    }

    void frameCaption_data() {
        QTest::addColumn<int>("channel");
        QTest::addColumn<QString>("caption");
        QTest::newRow("with unit") << 5 << "Battery 1 Volt (V)";
        QTest::newRow("without unit") << 40 << "Cmd received";
        QTest::newRow("degrees") << 73 << "Batt 3 Temp (\u00b0C)";
    }
    void frameCaption() {
        QFETCH(int, channel);
        QFETCH(QString, caption);
        Click(channel);
        QCOMPARE(Find<QGroupBox>(window_.get(), "Frame1")->title(), caption);
    }

    void selectedValueBoxIsYellowOthersWhite() {
        Load(3);
        Click(5);
        // Channel 5 is chosen first so the loop also proves that its yellow highlight is cleared
        // when 70 takes over.
        Click(70);
        for (int i = 0; i < kChannelCount; ++i) {
            const QColor expected = i == 70 ? QColor(255, 255, 192) : QColor(Qt::white);
            QCOMPARE(Box(i)->palette().color(QPalette::Base), expected);
        }
        QVERIFY(!Option(5)->isChecked());
        QVERIFY(Option(70)->isChecked());
    }

    // The indicator follows the scroll bar for every selected channel, 51 to 100 included.
    void scrollShowsRecordAndIndicator_data() {
        QTest::addColumn<int>("channel");
        QTest::newRow("50") << 50;
        QTest::newRow("60") << 60;
        QTest::newRow("100") << 100;
    }
    void scrollShowsRecordAndIndicator() {
        QFETCH(int, channel);
        Load(5);
        // The view starts on record 1 of 5, and two single steps move it to record 3, whose
        // reception time and timestamp the labels must then show.
        Click(channel);
        QCOMPARE(Text("Text2"), QStringLiteral("#1 / 5"));
        QCOMPARE(scroll_->maximum(), 5);
        // Channel 5's text is kept from record 1; it must differ at record 3, or the boxes may not
        // have been refreshed at all.
        const QString record1_value = Box(5)->text();
        scroll_->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        scroll_->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        QCOMPARE(Text("Text2"), QStringLiteral("#3 / 5"));
        QCOMPARE(Find<QLabel>(window_.get(), "Label3")->text(),
                 QStringLiteral("2018-09-26 10:02:00"));
        QCOMPARE(Find<QLabel>(window_.get(), "Label4")->text(),
                 QStringLiteral("HSKP PWR 1 Timestamp: 2018-09-26 10:02:01"));
        QVERIFY(Box(5)->text() != record1_value);
        // Every box must match, byte for byte, the text the core holds for its channel.
        for (int i = 0; i < kChannelCount; ++i)
            QCOMPARE(Box(i)->text().toStdString(),
                     window_->session().display.channels[static_cast<std::size_t>(i)].value);
    }

    void scrollBeyondTheEndStaysOnLastRecord() {
        Load(3);
        scroll_->triggerAction(QAbstractSlider::SliderToMaximum);
        QCOMPARE(scroll_->value(), 3);
        QCOMPARE(Text("Text2"), QStringLiteral("#3 / 3"));
        // QScrollBar clamps a step past its maximum, so the value stays 3 and the view stays on
        // the last record.
        scroll_->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        QCOMPARE(scroll_->value(), 3);
    }

    // Syncing the bar to the core is no move of the user's: it never reaches the core again.
    void syncingTheScrollBarRaisesNoChange() {
        QSignalSpy changes(scroll_, &QScrollBar::valueChanged);
        Load(4);
        Click(7);
        // The core's position is moved directly and then pushed to the controls, so the bar
        // reaches 3 without emitting valueChanged, and the counter keeps showing record 1.
        window_->session().display.record_position = 3;  // as a core command may move it
        window_->ShowDisplayState();
        QCOMPARE(scroll_->value(), 3);
        QCOMPARE(changes.count(), 0);
        QCOMPARE(Text("Text2"), QStringLiteral("#1 / 4"));
        // The user's step starts from the synced value 3 and lands on 4; it is the only change the
        // spy records, and the core then shows record 4.
        scroll_->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        QCOMPARE(changes.count(), 1);
        QCOMPARE(Text("Text2"), QStringLiteral("#4 / 4"));
    }

    void checkBoxRedrawsSingleChannelChart() {
        Load(3);
        auto* check = Find<QCheckBox>(window_.get(), "Check1");
        Click(31);
        // The revision is read after channel 31 is selected, so a larger one afterwards proves
        // that the check box alone caused the redraw.
        const auto revision = window_->session().display.chart.revision;
        QTest::mouseClick(check, Qt::LeftButton);
        QVERIFY(!check->isChecked());
        QVERIFY(!window_->session().display.chart_as_bars);
        QVERIFY(window_->session().display.chart.revision > revision);
        QCOMPARE(window_->session().display.chart.kind, ChartKind::SingleChannel);
        QCOMPARE(window_->session().display.chart.type, ChartType::Line);
    }

    // Texts the core holds in Windows-1252 and the UTF-8 status line both arrive intact.
    void textEncodings() {
        // The non-ASCII letter in the file name must survive QFile::encodeName on the way in and
        // still appear unchanged in the status line.
        const QString path = dir_.filePath(QStringLiteral("\u00dcberflug 3.kss"));
        QVERIFY(!WriteFile(path, CaptureBytes(NumberedBeacons(1))).isEmpty());
        QVERIFY(OpenAndWait(*window_, {QFile::encodeName(path).toStdString()}));
        QCOMPARE(StatusText(window_.get()), path);
        // The unit of channel 12 is stored in Windows-1252 and must appear as the degree sign.
        QCOMPARE(Find<QLabel>(window_.get(), Indexed("Label2", 12))->text(),
                 QStringLiteral("\u00b0C"));
        QCOMPARE(Find<QLabel>(window_.get(), "Label6")->text(), QStringLiteral("QT7KVA (OKRIS-A)"));
    }

  private:
    void Load(int beacons) {
        // ++files_ gives each load a new name (pass1.kss, pass2.kss, and so on), because the
        // folder outlives each window.
        const QString path = dir_.filePath(QStringLiteral("pass%1.kss").arg(++files_));
        QVERIFY(!WriteFile(path, CaptureBytes(NumberedBeacons(beacons))).isEmpty());
        // A failing QVERIFY returns only from Load, so the calling test carries on and its later
        // checks fail as well.
        QVERIFY(OpenAndWait(*window_, {path.toStdString()}));
    }
    QRadioButton* Option(int i) { return Find<QRadioButton>(window_.get(), Indexed("Option1", i)); }
    QLineEdit* Box(int i) { return Find<QLineEdit>(window_.get(), Indexed("Text1", i)); }
    QString Text(const char* name) { return Find<QLineEdit>(window_.get(), name)->text(); }
    void Click(int channel) {
        auto* tabs = Find<QTabWidget>(window_.get(), "SSTab1");
        // The tab whose page contains the option is made current so that the click lands on a
        // visible button; if no page contains it, the current tab stays.
        for (int k = 0; k < tabs->count(); ++k)
            if (tabs->widget(k)->isAncestorOf(Option(channel))) tabs->setCurrentIndex(k);
        QTest::mouseClick(Option(channel), Qt::LeftButton);
    }

    QTemporaryDir dir_;
    int files_ = 0;
    std::unique_ptr<MainWindow> window_;
    QScrollBar* scroll_ = nullptr;
};

OKRIS_UI_TEST_MAIN(BrowsingTest)
#include "test_browsing.moc"
