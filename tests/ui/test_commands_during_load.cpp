// What arrives while a load runs: every input that would change the records, the settings or the
// view is disabled or refused, so the load's records stay its own; a close waits for the load it
// cancels; Esc cancels; and how a long load shows its progress.
#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QUrl>

#include <functional>

#include "qcustomplot.h"
#include "ui/chart_view.h"
#include "ui_test_support.h"

using namespace okris;
using namespace okris::testing;

namespace {

// The status text the window shows when it refuses files handed to it during a load; the table
// expects it only for the dropped and directly handed rows, where the files arrive without passing
// a control that can be disabled.
constexpr char kRefused[] = "another command is still running";

// Notes what the controls showed each time the load's progress was shown.
class ProgressHookWindow : public MainWindow {
  public:
    using MainWindow::MainWindow;
    // The status line as it stood just after each progress show; empty when the load never showed
    // its progress.
    QStringList status_at_pump;
    // Counts the progress shows at which the snapshot button and all six listed actions were
    // disabled together.
    int pumps_with_commands_locked = 0;
    // Counts the progress shows made while the application's override cursor was the wait cursor.
    int pumps_with_hourglass = 0;

    // The base runs first, so the status and controls recorded here are the ones that progress
    // show has just set.
    void ShowLoadProgress() override {
        MainWindow::ShowLoadProgress();
        status_at_pump << StatusText(this);
        // locked stays true only while each control checked is disabled; a single enabled one
        // makes the whole show count as unlocked.
        bool locked = !findChild<QPushButton*>("Command1")->isEnabled();
        for (const char* name : {"MnuOpenKissFile", "MnuOpenAudio", "MnuConnectKiss",
                                 "MnuListenAudio", "WriteCSVFile", "WriteTLMFile"})
            locked = locked && !findChild<QAction*>(name)->isEnabled();
        if (locked) ++pumps_with_commands_locked;
        // overrideCursor is null when no override cursor is set, so it is tested before its shape
        // is read.
        const QCursor* cursor = QGuiApplication::overrideCursor();
        if (cursor && cursor->shape() == Qt::WaitCursor) ++pumps_with_hourglass;
    }
};

// Each value is one input that Intrude sends while the load is held; the data table gives every
// value its own row.
enum class Intruder {
    OpenMenu,
    OpenAudioMenu,
    ConnectMenu,
    ListenMenu,
    StationMenu,
    DownloadMenu,
    WriteCsvMenu,
    WriteTlmMenu,
    SnapshotButton,
    Drop,
    DirectOpen,
    ScrollBar,
    OptionButton,
    StyleBox,
    AxisBox,
    ChartClick,
    ChartContextMenu,
};

// What the inputs could change: records, view and settings.
struct Fingerprint {
    // The store's record count; a load that took in a file twice, or an input that loaded one,
    // changes it.
    std::int64_t records = 0;
    int position = 0;
    bool bars = false;
    int axis = 0;
    // The workspace's selected channel, which the option buttons can change.
    int selected = 0;
    // One character per channel, '1' when selected: three channels with only the second selected
    // give "010".
    std::string channels_on;
    // The bytes of conf.ini, left empty when it cannot be opened, so a settings file written
    // during the load changes the print.
    QByteArray conf;
    // The defaulted comparison covers every field, so a change to any one of them makes the
    // QCOMPARE against the earlier print fail.
    bool operator==(const Fingerprint&) const = default;
};

}  // namespace

// Lets QTest::addColumn<Intruder> and QFETCH carry the enum in the data table.
Q_DECLARE_METATYPE(Intruder)

class CommandsDuringLoadTest : public QObject {
    Q_OBJECT

  private slots:
    // Runs before each test function, so every test starts from a new folder, window, clock and
    // captures.
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
        // The setup takes the dialog; dialog_ keeps only a plain pointer to it, for scripting
        // answers and reading which filters were asked for.
        auto dialog = std::make_unique<ScriptedFileDialog>();
        dialog_ = dialog.get();
        // Shared with the window; tests that set its step let time pass between progress checks,
        // the others leave it stopped.
        clock_ = std::make_shared<TestClock>();
        MainWindowSetup setup = SetupIn(dir_->path(), std::move(dialog), clock_);
        // A snapshot that ran would call these; none may run inside a load.
        setup.snapshot.show_status = [this] { ++snapshot_steps_; };
        setup.snapshot.locate_converter = [] { return QString(); };
        setup.snapshot.show_converter_not_found = [this](QWidget*) { ++snapshot_steps_; };
        // show_status and show_converter_not_found both count into snapshot_steps_, so any
        // snapshot that ran leaves a non-zero count.
        window_ = std::make_unique<ProgressHookWindow>(std::move(setup));
        window_->show();
        // Clicks and child geometry depend on the window really being on screen.
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        // 2, 3 and 7 beacons: the totals checked later, such as 7 + 5, are sums of these counts.
        a_ = Capture("a.kss", 2);
        b_ = Capture("b.kss", 3);
        other_ = Capture("other.kss", 7);
        // Cleared after setup, so only what the test itself sets off is counted.
        snapshot_steps_ = 0;
        dialogs_ = 0;
    }
    void cleanup() {
        // The window is destroyed before the temporary folder it was set up in is removed.
        window_.reset();
        dir_.reset();
    }

    void intruderDoesNotRunInsideALoad_data() {
        QTest::addColumn<Intruder>("intruder");
        QTest::addColumn<bool>("says_refused");
        QTest::newRow("File > Open Kiss File") << Intruder::OpenMenu << false;
        QTest::newRow("File > Open audio...") << Intruder::OpenAudioMenu << false;
        QTest::newRow("File > Connect to KISS TNC...") << Intruder::ConnectMenu << false;
        QTest::newRow("File > Listen to audio input...") << Intruder::ListenMenu << false;
        QTest::newRow("File > Station and forwarding...") << Intruder::StationMenu << false;
        QTest::newRow("TLM File > Download from SatNOGS DB...") << Intruder::DownloadMenu << false;
        QTest::newRow("TLM File > Write CSV File") << Intruder::WriteCsvMenu << false;
        QTest::newRow("TLM File > Write TLM File") << Intruder::WriteTlmMenu << false;
        QTest::newRow("snapshot button") << Intruder::SnapshotButton << false;
        QTest::newRow("dropped files") << Intruder::Drop << true;
        QTest::newRow("files handed over directly") << Intruder::DirectOpen << true;
        QTest::newRow("record scroll bar") << Intruder::ScrollBar << false;
        QTest::newRow("option button") << Intruder::OptionButton << false;
        QTest::newRow("B box") << Intruder::StyleBox << false;
        QTest::newRow("T box") << Intruder::AxisBox << false;
        QTest::newRow("chart click") << Intruder::ChartClick << false;
        QTest::newRow("chart context menu") << Intruder::ChartContextMenu << false;
    }
    // Holds a load on its first file, sends one input, and checks that nothing changed and that
    // everything works again once the load ends.
    void intruderDoesNotRunInsideALoad() {
        QFETCH(Intruder, intruder);
        QFETCH(bool, says_refused);
        // Records to browse and a chart to click before the load.
        QVERIFY(OpenAndWait(*window_, {Utf8(other_)}));
        // Away from both ends and from the record a click in the chart's middle stands for.
        Find<QScrollBar>(window_.get(), "HScroll1")->setValue(2);
        QCOMPARE(window_->session().display.record_position, 2);
        // The name sorts before a.kss and b.kss, and the load is expected to reach it first, so it
        // stops before reading either of them.
        HeldCapture held(dir_->filePath("0held.kss"));
        QVERIFY(held.Held());
        // If an input did open a file dialog, this answer would load "other" a second time and the
        // record total would show 7 more.
        dialog_->answers.push_back(DialogResultFromPaths({Utf8(other_)}));
        // The spy exists before the load starts, so a loadFinished emitted before the wait below
        // is still counted.
        QSignalSpy finished(window_.get(), &MainWindow::loadFinished);

        // OpenFiles returns while the load is still running, held on the first file.
        window_->OpenFiles({Utf8(b_), Utf8(a_), Utf8(held.path())});
        QVERIFY(window_->LoadRunning());
        // Taken only once the load is running, so whatever changes after it is the intruder's
        // doing.
        const Fingerprint before = Print();
        Intrude(intruder);
        QVERIFY(window_->LoadRunning());
        QCOMPARE(Print(), before);
        // Even after the intruder, such as a refused direct open, the open action must still be
        // disabled.
        QVERIFY(!window_->findChild<QAction*>("MnuOpenKissFile")->isEnabled());
        // Lets the held file be read, so the load can go on to a and b.
        held.Release();
        QVERIFY(finished.count() > 0 || finished.wait(kLoadTimeoutMs));

        // The records are the load's alone: 2 of a and 3 of b, none of the 7 in "other" again.
        QCOMPARE(window_->session().store.RecordCount(), 7 + 5);
        QCOMPARE(window_->session().display.log.FrameCount(), std::size_t{7 + 5});
        QVERIFY(dialog_->asked_filters.empty());
        QCOMPARE(snapshot_steps_, 0);
        QCOMPARE(dialogs_, 0);
        const QStringList written = QDir(dir_->path()).entryList({"*.csv", "*.tlm", "*.bmp"});
        QVERIFY2(written.isEmpty(), qPrintable(written.join(", ")));
        // The final status starts with b's path, b being the last file read; where the input was
        // refused, the refusal sits in that same line after it.
        QCOMPARE(Status().contains(kRefused), says_refused);
        QCOMPARE(Status().startsWith(b_), true);
        // Afterwards every command runs again.
        QVERIFY(Find<QPushButton>(window_.get(), "Command1")->isEnabled());
        for (const char* name :
             {"MnuOpenKissFile", "MnuOpenAudio", "MnuConnectKiss", "MnuListenAudio", "MnuStation",
              "MnuSatnogsDownload", "WriteCSVFile", "WriteTLMFile"})
            QVERIFY(window_->findChild<QAction*>(name)->isEnabled());
        for (const char* name : {"HScroll1", "MSChart1", "Check1", "Check2", "Option1(0)"})
            QVERIFY2(Find<QWidget>(window_.get(), name)->isEnabled(), name);
        // Not every action is expected back: these two stay disabled once the load has ended.
        QVERIFY(!window_->findChild<QAction*>("MnuOpenCSV")->isEnabled());
        QVERIFY(!window_->findChild<QAction*>("MnuCancelLoad")->isEnabled());
        // The table takes the name of the last file read: b.kss gives b_beacon.csv.
        window_->findChild<QAction*>("WriteCSVFile")->trigger();
        QCOMPARE(Status(), dir_->filePath("b_beacon.csv") + " has been written");
    }

    // The close is put off until the load it cancels has ended; then the window closes.
    void closeDuringALoadCancelsItAndClosesAfterwards_data() {
        // Whether the close comes from File > Exit or from closing the window itself.
        QTest::addColumn<bool>("by_menu");
        QTest::newRow("window close") << false;
        QTest::newRow("File > Exit") << true;
    }
    // The close must wait for the load it cancels, and the window must close once that load has
    // finished.
    void closeDuringALoadCancelsItAndClosesAfterwards() {
        QFETCH(bool, by_menu);
        HeldCapture held(dir_->filePath("0held.kss"));
        QVERIFY(held.Held());
        QSignalSpy finished(window_.get(), &MainWindow::loadFinished);
        window_->OpenFiles({Utf8(a_), Utf8(held.path())});
        // Waits until the held capture is being read, so the cancel reaches the load in the middle
        // of that file.
        QVERIFY(held.WaitOpened());  // the cancel comes while the held capture is read
        if (by_menu)
            window_->findChild<QAction*>("MenuFileExit")->trigger();
        else
            QVERIFY(!window_->close());
        // The close was refused for now, so the window is still shown while the load runs.
        QVERIFY(window_->isVisible());
        held.Release();
        QVERIFY(finished.count() > 0 || finished.wait(kLoadTimeoutMs));
        // The window closes only after loadFinished, in a later event, so the check is retried
        // until the timeout.
        QTRY_VERIFY_WITH_TIMEOUT(!window_->isVisible(), kLoadTimeoutMs);
        // The held capture came first and was cancelled: nothing of the load is left.
        QCOMPARE(window_->session().store.RecordCount(), 0);
    }

    // Esc cancels: the file being read leaves nothing, the one read before it stays, the one
    // after it is not read.
    void escapeCancelsTheFileBeingRead() {
        // The name sorts between a.kss and z.kss, so a is read before it and z after it.
        HeldCapture held(dir_->filePath("m-held.kss"));
        QVERIFY(held.Held());
        const QString z = Capture("z.kss", 3);
        QSignalSpy finished(window_.get(), &MainWindow::loadFinished);
        window_->OpenFiles({Utf8(z), Utf8(held.path()), Utf8(a_)});
        // Cancel is offered only while a load runs.
        QVERIFY(window_->findChild<QAction*>("MnuCancelLoad")->isEnabled());
        // Waits for a's 2 records, so the Esc arrives while the held file is being read.
        QTRY_COMPARE_WITH_TIMEOUT(window_->session().store.RecordCount(), 2, kLoadTimeoutMs);
        QTest::keyClick(window_.get(), Qt::Key_Escape);
        held.Release();
        QVERIFY(finished.count() > 0 || finished.wait(kLoadTimeoutMs));
        // Only a's 2 records remain: none from the cancelled held file and none of z's 3.
        QCOMPARE(window_->session().store.RecordCount(), 2);
        QCOMPARE(window_->session().display.log.FrameCount(), std::size_t{2});
        QVERIFY2(Status().startsWith(a_ + "; loading cancelled: " + held.path() +
                                     " left out with the file after it"),
                 qPrintable(Status()));
        QVERIFY(!window_->LoadRunning());
        // Once the load has ended, the wait cursor is gone.
        QVERIFY(QGuiApplication::overrideCursor() == nullptr);
    }

    // The snapshot runs no events of the window: a drop queued before it is read after it.
    void snapshotRunsNoEventsOfTheWindow() {
        // A loaded record gives the snapshot something to show.
        QVERIFY(OpenAndWait(*window_, {Utf8(a_)}));
        bool dropped = false;
        // A queued call stands in for a drop that is waiting in the event queue.
        QMetaObject::invokeMethod(
            window_.get(), [&] { dropped = true; }, Qt::QueuedConnection);
        // The click runs the snapshot to its end before returning, as snapshot_steps_ shows.
        QTest::mouseClick(Find<QPushButton>(window_.get(), "Command1"), Qt::LeftButton);
        QVERIFY(snapshot_steps_ > 0);
        // Still unset, so the snapshot processed no queued events of the window.
        QVERIFY(!dropped);
        // The test's own event loop then delivers the queued call.
        QTRY_VERIFY(dropped);
    }

    // Nothing is shown before the pacing interval has passed, however many files and lines.
    void stoppedClockNeverPumps() {
        // With the clock left stopped, no pacing interval ever passes.
        QVERIFY(
            OpenAndWait(*window_, {Utf8(a_), Utf8(b_), Utf8(Write("lines.csv", ManyLines(300)))}));
        // 3 + 2 from the two captures; the 300 short lines add no records.
        QCOMPARE(window_->session().store.RecordCount(), 3 + 2);
        QVERIFY(window_->status_at_pump.isEmpty());
    }

    void quickLoadShowsOnlyThePath() {
        // 25 ms per step stays below the half second that brings in the fuller progress text.
        clock_->step = std::chrono::milliseconds(25);
        QVERIFY(OpenAndWait(*window_, {Utf8(a_), Utf8(b_)}));
        QVERIFY(!window_->status_at_pump.isEmpty());
        for (const QString& status : window_->status_at_pump)
            QVERIFY2(status == a_ || status == b_, qPrintable(status));
        // Every progress show happened with the commands locked.
        QCOMPARE(window_->pumps_with_commands_locked, window_->status_at_pump.size());
    }

    // Past half a second: file k of n and the share of it read, the hourglass throughout, and
    // only the path once the load is over.
    void longLoadShowsFileAndShareRead() {
        // 600 ms per step is past half a second, so each show carries the file number and the
        // share read.
        clock_->step = std::chrono::milliseconds(600);
        QVERIFY(OpenAndWait(*window_, {Utf8(a_), Utf8(b_)}));
        const QRegularExpression progress(
            QStringLiteral(R"(^(.*) \(file ([12]) of 2, (\d+) %\)$)"));
        QStringList seen;
        for (const QString& status : window_->status_at_pump) {
            const QRegularExpressionMatch m = progress.match(status);
            QVERIFY2(m.hasMatch(), qPrintable(status));
            // File 1 must be a and file 2 must be b, in the order the load read them.
            QCOMPARE(m.captured(1), m.captured(2) == "1" ? a_ : b_);
            seen << m.captured(2) + ":" + m.captured(3);
        }
        // Each file must have been shown both at its start and at its end.
        for (const char* expected : {"1:0", "1:100", "2:0", "2:100"})
            QVERIFY2(seen.contains(expected), qPrintable(seen.join(' ')));
        // The wait cursor was set at every progress show.
        QCOMPARE(window_->pumps_with_hourglass, window_->status_at_pump.size());
        QVERIFY(QGuiApplication::overrideCursor() == nullptr);
        // Once the load is over, the status is b's path alone, with no progress suffix.
        QCOMPARE(Status(), b_);
    }

    // A SatNOGS export's share is counted in lines.
    void longImportCountsItsShareInLines() {
        clock_->step = std::chrono::milliseconds(600);
        // With 256 lines, 25 % stands for 64 of them and 50 % for 128.
        const QString csv = Write("lines.csv", ManyLines(256));
        QVERIFY(OpenAndWait(*window_, {Utf8(csv)}));
        QCOMPARE(window_->status_at_pump,
                 (QStringList{csv + " (file 1 of 1, 0 %)", csv + " (file 1 of 1, 0 %)",
                              csv + " (file 1 of 1, 25 %)", csv + " (file 1 of 1, 50 %)",
                              csv + " (file 1 of 1, 75 %)", csv + " (file 1 of 1, 100 %)"}));
    }

  private:
    // Gathers everything an intruder could alter: the session's records, view and channel choices,
    // and the settings file on disk.
    Fingerprint Print() const {
        const Session& s = window_->session();
        Fingerprint p;
        p.records = s.store.RecordCount();
        p.position = s.display.record_position;
        p.bars = s.display.chart_as_bars;
        p.axis = static_cast<int>(s.display.chart_axis);
        p.selected = s.workspace.SelectedChannel;
        for (const ChannelControls& c : s.display.channels) p.channels_on += c.selected ? '1' : '0';
        QFile conf(dir_->filePath("conf.ini"));
        if (conf.open(QIODevice::ReadOnly)) p.conf = conf.readAll();
        return p;
    }

    // Sends one input to the window while the load is held.
    void Intrude(Intruder intruder) {
        // A dialog that opened is counted and closed, so the test goes on to fail.
        QTimer::singleShot(0, window_.get(), [this] {
            // Only dialogs that are children of the window and visible are counted.
            for (QDialog* dialog : window_->findChildren<QDialog*>()) {
                if (!dialog->isVisible()) continue;
                ++dialogs_;
                dialog->reject();
            }
        });
        auto menu = [this](const char* name) { window_->findChild<QAction*>(name)->trigger(); };
        auto* chart = Find<ChartView>(window_.get(), "MSChart1");
        // Created before the click, so the ChartClick case can show that recordClicked was never
        // emitted.
        QSignalSpy clicked(chart, &ChartView::recordClicked);
        switch (intruder) {
            case Intruder::OpenMenu:
                return menu("MnuOpenKissFile");
            case Intruder::OpenAudioMenu:
                return menu("MnuOpenAudio");
            case Intruder::ConnectMenu:
                return menu("MnuConnectKiss");
            case Intruder::ListenMenu:
                return menu("MnuListenAudio");
            case Intruder::StationMenu:
                return menu("MnuStation");
            case Intruder::DownloadMenu:
                return menu("MnuSatnogsDownload");
            case Intruder::WriteCsvMenu:
                return menu("WriteCSVFile");
            case Intruder::WriteTlmMenu:
                return menu("WriteTLMFile");
            case Intruder::SnapshotButton:
                return QTest::mouseClick(Find<QPushButton>(window_.get(), "Command1"),
                                         Qt::LeftButton);
            case Intruder::Drop: {
                QMimeData data;
                data.setUrls({QUrl::fromLocalFile(other_)});
                // The enter comes first, as in a real drag, and then the drop; neither may be
                // accepted during the load.
                QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton,
                                      Qt::NoModifier);
                QApplication::sendEvent(window_.get(), &enter);
                QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton,
                                Qt::NoModifier);
                QApplication::sendEvent(window_.get(), &drop);
                QVERIFY(!drop.isAccepted());
                QTest::qWait(0);  // where an accepted drop would be read
                return;
            }
            case Intruder::DirectOpen:
                return window_->OpenFiles({Utf8(other_)});
            case Intruder::ScrollBar: {
                auto* bar = Find<QScrollBar>(window_.get(), "HScroll1");
                // The left arrow: one record back from the last.
                return QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(3, bar->height() / 2));
            }
            case Intruder::OptionButton:
                // Option1(7) is a channel other than the one selected now, so a click that went
                // through would change the selected channel.
                return QTest::mouseClick(Find<QRadioButton>(window_.get(), "Option1(7)"),
                                         Qt::LeftButton);
            case Intruder::StyleBox:
                return QTest::mouseClick(Find<QCheckBox>(window_.get(), "Check1"), Qt::LeftButton);
            case Intruder::AxisBox:
                return QTest::mouseClick(Find<QCheckBox>(window_.get(), "Check2"), Qt::LeftButton);
            case Intruder::ChartClick: {
                // The middle of the plot area, passed to the plot widget found there.
                const QPoint at = chart->plotArea().center();
                QWidget* plot = chart->childAt(at);
                QVERIFY(plot != nullptr);
                QTest::mouseClick(plot, Qt::LeftButton, {}, plot->mapFrom(chart, at));
                QCOMPARE(clicked.count(), 0);
                return;
            }
            case Intruder::ChartContextMenu: {
                auto* plot = chart->findChild<QCustomPlot*>();
                // The event is sent straight to the plot; afterwards the chart must have no
                // visible popup menu.
                const QPoint at = plot->axisRect()->rect().center();
                QContextMenuEvent open(QContextMenuEvent::Mouse, at, plot->mapToGlobal(at));
                QApplication::sendEvent(plot, &open);
                QTest::qWait(0);
                const auto* popup = chart->findChild<QMenu*>();
                QVERIFY(popup == nullptr || !popup->isVisible());
                return;
            }
        }
    }

    // Lines too short to be beacons: an export that is quick to read however long.
    static QByteArray ManyLines(int count) {
        QByteArray text;
        // count copies of one CRLF-ended line, so 256 lines come to 256 progress units.
        for (int k = 0; k < count; ++k) text += "2021-01-01 00:00:01|82A0\r\n";
        return text;
    }
    QString Write(const QString& name, const QByteArray& bytes) {
        // Returns WriteFile's result, which the tests use as the file's path.
        return WriteFile(dir_->filePath(name), bytes);
    }
    QString Capture(const QString& name, int beacons) {
        // Writes a capture of beacons numbered 0 to beacons - 1.
        return Write(name, CaptureBytes(NumberedBeacons(beacons)));
    }
    QString Status() { return StatusText(window_.get()); }

    std::unique_ptr<QTemporaryDir> dir_;
    std::shared_ptr<TestClock> clock_;
    // Destroyed in cleanup before dir_.
    std::unique_ptr<ProgressHookWindow> window_;
    ScriptedFileDialog* dialog_ = nullptr;
    int snapshot_steps_ = 0;
    int dialogs_ = 0;
    // The paths of the three captures made in init.
    QString a_, b_, other_;
};

OKRIS_UI_TEST_MAIN(CommandsDuringLoadTest)
#include "test_commands_during_load.moc"
