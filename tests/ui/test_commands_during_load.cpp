// What arrives while a load runs: menu commands, the snapshot button, drops and direct calls are
// refused, so the load's records stay its own; and how a long load shows its progress.
#include <QAction>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRegularExpression>
#include <QUrl>

#include <functional>

#include "ui_test_support.h"

using namespace okris;
using namespace okris::testing;

namespace {

constexpr char kRefused[] = "another command is still running";

// Runs a test's action inside the load's first event pump, as a user's click would arrive, and
// notes what the controls showed at every pump.
class PumpHookWindow : public MainWindow {
  public:
    using MainWindow::MainWindow;
    std::function<void()> at_first_pump;
    QStringList status_at_pump;
    int pumps_with_commands_locked = 0;
    int pumps_with_hourglass = 0;

    void ProcessPendingEvents() override {
        if (at_first_pump) {
            QMetaObject::invokeMethod(this, std::exchange(at_first_pump, nullptr),
                                      Qt::QueuedConnection);
        }
        MainWindow::ProcessPendingEvents();
        status_at_pump << StatusText(this);
        bool locked = !findChild<QPushButton*>("Command1")->isEnabled();
        for (const char* name :
             {"MnuOpenKissFile", "MnuConnectKiss", "WriteCSVFile", "WriteTLMFile"})
            locked = locked && !findChild<QAction*>(name)->isEnabled();
        if (locked) ++pumps_with_commands_locked;
        const QCursor* cursor = QGuiApplication::overrideCursor();
        if (cursor && cursor->shape() == Qt::WaitCursor) ++pumps_with_hourglass;
    }
};

enum class Intruder {
    OpenMenu,
    ConnectMenu,
    WriteCsvMenu,
    WriteTlmMenu,
    SnapshotButton,
    Drop,
    DirectOpen
};

}  // namespace

Q_DECLARE_METATYPE(Intruder)

class CommandsDuringLoadTest : public QObject {
    Q_OBJECT

  private slots:
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
        auto dialog = std::make_unique<ScriptedFileDialog>();
        dialog_ = dialog.get();
        clock_ = std::make_shared<TestClock>();
        MainWindowSetup setup = SetupIn(dir_->path(), std::move(dialog), clock_);
        // A snapshot that ran would call these; none may run inside a load.
        setup.snapshot.show_status = [this] { ++snapshot_steps_; };
        setup.snapshot.locate_converter = [] { return QString(); };
        setup.snapshot.show_converter_not_found = [this](QWidget*) { ++snapshot_steps_; };
        window_ = std::make_unique<PumpHookWindow>(std::move(setup));
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        a_ = Capture("a.kss", 2);
        b_ = Capture("b.kss", 3);
        other_ = Capture("other.kss", 7);
        snapshot_steps_ = 0;
        connect_dialogs_ = 0;
    }
    void cleanup() {
        window_.reset();
        dir_.reset();
    }

    void intruderDoesNotRunInsideALoad_data() {
        QTest::addColumn<Intruder>("intruder");
        QTest::addColumn<bool>("says_refused");
        QTest::newRow("File > Open Kiss File") << Intruder::OpenMenu << false;
        QTest::newRow("File > Connect to KISS TNC...") << Intruder::ConnectMenu << false;
        QTest::newRow("TLM File > Write CSV File") << Intruder::WriteCsvMenu << false;
        QTest::newRow("TLM File > Write TLM File") << Intruder::WriteTlmMenu << false;
        QTest::newRow("snapshot button") << Intruder::SnapshotButton << false;
        QTest::newRow("dropped files") << Intruder::Drop << true;
        QTest::newRow("files handed over directly") << Intruder::DirectOpen << true;
    }
    void intruderDoesNotRunInsideALoad() {
        QFETCH(Intruder, intruder);
        QFETCH(bool, says_refused);
        clock_->step = std::chrono::milliseconds(50);  // a pump at every step of the load
        dialog_->answers.push_back(DialogResultFromPaths({Utf8(other_)}));
        bool intruder_ran = false;
        window_->at_first_pump = [&] {
            Intrude(intruder);
            intruder_ran = true;
        };

        window_->OpenFiles({Utf8(b_), Utf8(a_)});

        QVERIFY(intruder_ran);
        QVERIFY(window_->pumps_with_commands_locked > 0);
        QCOMPARE(window_->pumps_with_commands_locked, window_->status_at_pump.size());
        // The records are the load's alone: 2 of a and 3 of b, none of the 7 in "other".
        QCOMPARE(window_->session().store.RecordCount(), 5);
        QCOMPARE(window_->session().display.log.FrameCount(), std::size_t{5});
        QVERIFY(dialog_->asked_filters.empty());
        QCOMPARE(snapshot_steps_, 0);
        QCOMPARE(connect_dialogs_, 0);
        const QStringList written = QDir(dir_->path()).entryList({"*.csv", "*.tlm", "*.bmp"});
        QVERIFY2(written.isEmpty(), qPrintable(written.join(", ")));
        QCOMPARE(Status().contains(kRefused), says_refused);
        QCOMPARE(Status().startsWith(b_), true);
        // Afterwards every command runs again.
        QVERIFY(Find<QPushButton>(window_.get(), "Command1")->isEnabled());
        for (const char* name :
             {"MnuOpenKissFile", "MnuConnectKiss", "WriteCSVFile", "WriteTLMFile"})
            QVERIFY(window_->findChild<QAction*>(name)->isEnabled());
        QVERIFY(!window_->findChild<QAction*>("MnuOpenCSV")->isEnabled());
        window_->findChild<QAction*>("WriteCSVFile")->trigger();
        QCOMPARE(Status(), dir_->filePath("b_beacon.csv") + " has been written");
    }

    // The snapshot runs the window's events once; a drop arriving then waits for no one.
    void dropDuringTheSnapshotIsRefused() {
        window_->OpenFiles({Utf8(a_)});
        QMetaObject::invokeMethod(
            window_.get(), [this] { Intrude(Intruder::Drop); }, Qt::QueuedConnection);
        QTest::mouseClick(Find<QPushButton>(window_.get(), "Command1"), Qt::LeftButton);
        QVERIFY(snapshot_steps_ > 0);
        QCOMPARE(window_->session().store.RecordCount(), 2);
        QVERIFY2(Status().contains(kRefused), qPrintable(Status()));
    }

    // Nothing is pumped before the pacing interval has passed, however many files and lines.
    void stoppedClockNeverPumps() {
        window_->OpenFiles({Utf8(a_), Utf8(b_), Utf8(Write("lines.csv", ManyLines(300)))});
        QCOMPARE(window_->session().store.RecordCount(), 3 + 2);
        QVERIFY(window_->status_at_pump.isEmpty());
    }

    void quickLoadShowsOnlyThePath() {
        clock_->step = std::chrono::milliseconds(25);
        window_->OpenFiles({Utf8(a_), Utf8(b_)});
        QVERIFY(!window_->status_at_pump.isEmpty());
        for (const QString& status : window_->status_at_pump)
            QVERIFY2(status == a_ || status == b_, qPrintable(status));
    }

    // Past half a second: file k of n and the share of it read, the hourglass throughout, and
    // only the path once the load is over.
    void longLoadShowsFileAndShareRead() {
        clock_->step = std::chrono::milliseconds(600);
        window_->OpenFiles({Utf8(a_), Utf8(b_)});
        const QRegularExpression progress(
            QStringLiteral(R"(^(.*) \(file ([12]) of 2, (\d+) %\)$)"));
        QStringList seen;
        for (const QString& status : window_->status_at_pump) {
            const QRegularExpressionMatch m = progress.match(status);
            QVERIFY2(m.hasMatch(), qPrintable(status));
            QCOMPARE(m.captured(1), m.captured(2) == "1" ? a_ : b_);
            seen << m.captured(2) + ":" + m.captured(3);
        }
        for (const char* expected : {"1:0", "1:100", "2:0", "2:100"})
            QVERIFY2(seen.contains(expected), qPrintable(seen.join(' ')));
        QCOMPARE(window_->pumps_with_hourglass, window_->status_at_pump.size());
        QVERIFY(QGuiApplication::overrideCursor() == nullptr);
        QCOMPARE(Status(), b_);
    }

    // A SatNOGS export's share is counted in lines.
    void longImportCountsItsShareInLines() {
        clock_->step = std::chrono::milliseconds(600);
        const QString csv = Write("lines.csv", ManyLines(256));
        window_->OpenFiles({Utf8(csv)});
        QCOMPARE(window_->status_at_pump,
                 (QStringList{csv + " (file 1 of 1, 0 %)", csv + " (file 1 of 1, 0 %)",
                              csv + " (file 1 of 1, 25 %)", csv + " (file 1 of 1, 50 %)",
                              csv + " (file 1 of 1, 75 %)", csv + " (file 1 of 1, 100 %)"}));
    }

  private:
    void Intrude(Intruder intruder) {
        switch (intruder) {
            case Intruder::OpenMenu:
                return window_->findChild<QAction*>("MnuOpenKissFile")->trigger();
            case Intruder::ConnectMenu:
                // A dialog that opened is counted and closed, so the test goes on to fail.
                QTimer::singleShot(0, window_.get(), [this] {
                    if (auto* dialog = window_->findChild<QDialog*>("ConnectDialog")) {
                        ++connect_dialogs_;
                        dialog->reject();
                    }
                });
                window_->findChild<QAction*>("MnuConnectKiss")->trigger();
                return;
            case Intruder::WriteCsvMenu:
                return window_->findChild<QAction*>("WriteCSVFile")->trigger();
            case Intruder::WriteTlmMenu:
                return window_->findChild<QAction*>("WriteTLMFile")->trigger();
            case Intruder::SnapshotButton:
                return QTest::mouseClick(Find<QPushButton>(window_.get(), "Command1"),
                                         Qt::LeftButton);
            case Intruder::Drop: {
                QMimeData data;
                data.setUrls({QUrl::fromLocalFile(other_)});
                QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton,
                                      Qt::NoModifier);
                QApplication::sendEvent(window_.get(), &enter);
                QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton,
                                Qt::NoModifier);
                QApplication::sendEvent(window_.get(), &drop);
                QVERIFY(!drop.isAccepted());
                QCoreApplication::processEvents();  // where an accepted drop would be read
                return;
            }
            case Intruder::DirectOpen:
                return window_->OpenFiles({Utf8(other_)});
        }
    }

    // Lines too short to be beacons: an export that is quick to read however long.
    static QByteArray ManyLines(int count) {
        QByteArray text;
        for (int k = 0; k < count; ++k) text += "2021-01-01 00:00:01|82A0\r\n";
        return text;
    }
    QString Write(const QString& name, const QByteArray& bytes) {
        return WriteFile(dir_->filePath(name), bytes);
    }
    QString Capture(const QString& name, int beacons) {
        return Write(name, CaptureBytes(NumberedBeacons(beacons)));
    }
    QString Status() { return StatusText(window_.get()); }

    std::unique_ptr<QTemporaryDir> dir_;
    std::shared_ptr<TestClock> clock_;
    std::unique_ptr<PumpHookWindow> window_;
    ScriptedFileDialog* dialog_ = nullptr;
    int snapshot_steps_ = 0;
    int connect_dialogs_ = 0;
    QString a_, b_, other_;
};

OKRIS_UI_TEST_MAIN(CommandsDuringLoadTest)
#include "test_commands_during_load.moc"
