// File > Open Kiss File with the dialog answered by a script, files from the command line and
// from a drop, and the two exports from the TLM File menu.
#include <QGroupBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QRadioButton>
#include <QTimer>
#include <QUrl>

#include "ui_test_support.h"

using namespace okris;
using namespace okris::testing;

namespace {

// Notes what the user sees each time a load's progress is shown, and whether the hourglass shows
// meanwhile.
class ObservedWindow : public MainWindow {
  public:
    using MainWindow::MainWindow;
    // The status line text after each progress display, in order. Several entries can repeat the
    // same path.
    QStringList status_at_pump;
    // Counts the progress displays made while the application override cursor was the wait cursor.
    int pumps_with_hourglass = 0;

    void ShowLoadProgress() override {
        MainWindow::ShowLoadProgress();
        status_at_pump << StatusText(this);
        // overrideCursor() is null when no override cursor is set. A pump with no override is then
        // simply not counted.
        const QCursor* cursor = QGuiApplication::overrideCursor();
        if (cursor && cursor->shape() == Qt::WaitCursor) ++pumps_with_hourglass;
    }
};

}  // namespace

// Opens KISS captures through the scripted dialog, the command line, a drop and the export menu
// items. Checks the order of reading, the records counted, and what the window shows afterwards.
class OpenCommandTest : public QObject {
    Q_OBJECT

  private slots:
    void init() {
        auto dialog = std::make_unique<ScriptedFileDialog>();
        dialog_ = dialog.get();
        // Every reading of the clock is a pacing interval later: the window shows each step of a
        // load, and these short loads stay below the time that shows their progress.
        clock_ = std::make_shared<TestClock>(TestClock{std::chrono::milliseconds(50)});
        // clock_ is kept as a field, so the test holds the same clock that the window reads.
        window_ = std::make_unique<ObservedWindow>(SetupIn(dir_.path(), std::move(dialog), clock_));
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        // Two and three beacons, so that a total of 5 shows both files were read, and 2 or 3 shows
        // only one was.
        a_ = Capture("a.kss", 2);
        b_ = Capture("b.kss", 3);
    }
    void cleanup() { window_.reset(); }

    void readsChosenFilesInSortedOrder() {
        // The dialog answers b before a. The progress must still name a first, so the window sorts
        // the names itself.
        dialog_->answers.push_back(DialogResultFromPaths({Utf8(b_), Utf8(a_)}));
        QVERIFY(LoadsAndWaits(*window_,
                              [&] { window_->findChild<QAction*>("MnuOpenKissFile")->trigger(); }));

        QCOMPARE(dialog_->asked_filters.size(), size_t{1});
        QCOMPARE(dialog_->asked_filters[0].first(), QStringLiteral("KISS Files (*.kss)"));
        QVERIFY(dialog_->asked_filters[0].last().startsWith("All Files"));
        // Removing duplicates keeps the first appearance of each path. The resulting order is the
        // order the files were read in.
        QStringList shown_paths = window_->status_at_pump;
        shown_paths.removeDuplicates();
        QCOMPARE(shown_paths, (QStringList{a_, b_}));
        // Equal counts mean every progress display happened under the hourglass. The following
        // check confirms the cursor is restored once the load ends.
        QCOMPARE(window_->pumps_with_hourglass, window_->status_at_pump.size());
        QVERIFY(QGuiApplication::overrideCursor() == nullptr);
        QCOMPARE(Records(), 5);
        // The input path is the last file read, which after sorting is b.
        QCOMPARE(QString::fromStdString(window_->session().workspace.InputPath), b_);
        // Channel 5 selected and the record under the scroll bar shown.
        QVERIFY(Find<QRadioButton>(window_.get(), Indexed("Option1", 5))->isChecked());
        QCOMPARE(Find<QGroupBox>(window_.get(), "Frame1")->title(),
                 QStringLiteral("Battery 1 Volt (V)"));
        QCOMPARE(Text("Text2"), QStringLiteral("#1 / 5"));
        QVERIFY(!Find<QLineEdit>(window_.get(), Indexed("Text1", 5))->text().isEmpty());
    }

    // Two commands: a and b give 5 records, then b again gives 3. The total of 8 shows that
    // records add up across commands and that a file read twice counts twice.
    void recordsAccumulateOverCommands() {
        dialog_->answers.push_back(DialogResultFromPaths({Utf8(a_), Utf8(b_)}));
        dialog_->answers.push_back(DialogResultFromPaths({Utf8(b_)}));
        QVERIFY(LoadsAndWaits(*window_, [&] { window_->OpenKissFileCommand(); }));
        QVERIFY(LoadsAndWaits(*window_, [&] { window_->OpenKissFileCommand(); }));
        QCOMPARE(Records(), 8);
        QCOMPARE(Text("Text2"), QStringLiteral("#1 / 8"));
    }

    // Cancelling changes nothing: no file of the previous selection is read again and the
    // value boxes keep the record they showed.
    void cancelChangesNothing() {
        dialog_->answers.push_back(DialogResultFromPaths({Utf8(a_), Utf8(b_)}));
        dialog_->answers.push_back(DialogResult{DialogResult::Kind::Cancelled, {}});
        QVERIFY(LoadsAndWaits(*window_, [&] { window_->OpenKissFileCommand(); }));
        const QString value = Find<QLineEdit>(window_.get(), Indexed("Text1", 5))->text();
        window_->status_at_pump.clear();
        QVERIFY(LoadsAndWaits(*window_, [&] { window_->OpenKissFileCommand(); }));
        QCOMPARE(Records(), 5);
        QVERIFY(window_->status_at_pump.isEmpty());
        QCOMPARE(Find<QLineEdit>(window_.get(), Indexed("Text1", 5))->text(), value);
    }

    void tooManyNamesShowsTheMessageAndReadsNothing() {
        dialog_->answers.push_back(DialogResultFromPaths({Utf8(a_)}));
        QVERIFY(LoadsAndWaits(*window_, [&] { window_->OpenKissFileCommand(); }));
        // Copies the chosen-files list from the first command, to compare with after the refused
        // selection.
        const auto list3 = window_->session().display.chosen_files;

        dialog_->answers.push_back(DialogResult{DialogResult::Kind::TooManyNames, {}});
        QString shown_text;
        QMessageBox::StandardButtons buttons;
        // A zero-delay timer fires once the message box's own event loop is running. It reads the
        // box and accepts it, so the command can return. If no modal box exists, shown_text stays
        // empty and the comparison below fails.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            shown_text = box->text();
            buttons = box->standardButtons();
            box->accept();
        });
        QVERIFY(LoadsAndWaits(*window_, [&] { window_->OpenKissFileCommand(); }));
        QCOMPARE(shown_text, QStringLiteral("Es wurden zu viele Dateien ausgew\u00e4hlt!"));
        QCOMPARE(buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QCOMPARE(Records(), 2);
        QCOMPARE(window_->session().display.chosen_files, list3);
    }

    // Nothing was loaded in init, so 0 records and no progress display show that a failed dialog
    // reads nothing at all.
    void failedDialogReadsNothing() {
        dialog_->answers.push_back(DialogResult{DialogResult::Kind::Failed, {}});
        QVERIFY(LoadsAndWaits(*window_, [&] { window_->OpenKissFileCommand(); }));
        QCOMPARE(Records(), 0);
        QVERIFY(window_->status_at_pump.isEmpty());
    }

    // The missing file does not stop the one before it: a's 2 records are kept, and the status
    // line names the missing path.
    void unreadableFileNamedInTheStatusLine() {
        const QString missing = dir_.filePath("gone.kss");
        dialog_->answers.push_back(DialogResultFromPaths({Utf8(a_), Utf8(missing)}));
        QVERIFY(LoadsAndWaits(*window_, [&] { window_->OpenKissFileCommand(); }));
        QCOMPARE(Records(), 2);
        QVERIFY2(StatusText(window_.get()).contains(missing),
                 qPrintable(StatusText(window_.get())));
    }

    // No dialog, so no limit on the length of the names: every file is read, in sorted order.
    void commandLineFilesReadAsChosen() {
        std::vector<std::string> paths;
        // Sixty names, each padded with 40 x's and numbered 59 down to 00. They are created in the
        // reverse of sorted order, and together they are too long for the dialog.
        for (int k = 0; k < 60; ++k) {
            const QString name = QStringLiteral("pass-%1-%2.kss")
                                     .arg(59 - k, 2, 10, QLatin1Char('0'))
                                     .arg(QString(40, QLatin1Char('x')));
            paths.push_back(Utf8(Capture(name, 1)));
        }
        // The same list given to the dialog would be refused as too many names.
        QVERIFY(DialogResultFromPaths(paths).kind == DialogResult::Kind::TooManyNames);
        QVERIFY(OpenAndWait(*window_, paths));
        QCOMPARE(Records(), 60);
        // The first progress display names pass-00 and the last names pass-59, so the files were
        // read sorted, not in creation order.
        QVERIFY(window_->status_at_pump.first().contains("pass-00-"));
        QVERIFY(window_->status_at_pump.last().contains("pass-59-"));
    }

    void droppedFilesAreRead() {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(b_), QUrl::fromLocalFile(a_)});
        const QPoint at = window_->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window_.get(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window_.get(), &drop);
        // Reading happens after the drop returns, so the count is polled through the event loop.
        QTRY_COMPARE(Records(), 5);
        QStringList shown_paths = window_->status_at_pump;
        shown_paths.removeDuplicates();
        QCOMPARE(shown_paths, (QStringList{a_, b_}));
    }

    void dragWithoutFilesIsRefused() {
        QMimeData data;
        data.setText("not a file");
        QDragEnterEvent enter(window_->rect().center(), Qt::CopyAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        // A new QEvent starts out accepted. Clearing that flag first means the check reflects only
        // the window's own handling.
        enter.setAccepted(false);
        QApplication::sendEvent(window_.get(), &enter);
        QVERIFY(!enter.isAccepted());
    }

    // Each row gives a menu action's object name and the file it should write beside the input
    // b.kss.
    void exportsFromTheMenu_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("suffix");
        QTest::newRow("Write CSV File") << "WriteCSVFile"
                                        << "b_beacon.csv";
        QTest::newRow("Write TLM File") << "WriteTLMFile"
                                        << "b.tlm";
    }
    void exportsFromTheMenu() {
        QFETCH(QString, action);
        QFETCH(QString, suffix);
        window_->findChild<QAction*>(action)->trigger();
        // With no input file yet, either export only reports that.
        QCOMPARE(StatusText(window_.get()), QStringLiteral("no input file"));

        QVERIFY(OpenAndWait(*window_, {Utf8(b_)}));
        window_->findChild<QAction*>(action)->trigger();
        // The export lands in the same folder as b.kss, named after it.
        const QString written = dir_.filePath(suffix);
        QVERIFY(QFile::exists(written));
        QCOMPARE(StatusText(window_.get()), written + " has been written");
    }

  private:
    // Writes a capture of `beacons` numbered beacons into the test folder and returns its path.
    QString Capture(const QString& name, int beacons) {
        return WriteFile(dir_.filePath(name), CaptureBytes(NumberedBeacons(beacons)));
    }
    // Number of records currently in the session's store.
    std::int64_t Records() { return window_->session().store.RecordCount(); }
    // Text of the QLineEdit with the given object name.
    QString Text(const char* name) { return Find<QLineEdit>(window_.get(), name)->text(); }

    // One folder for the whole run, since the test object outlives each test function. init
    // rewrites a.kss and b.kss every time, and files made by earlier tests remain.
    QTemporaryDir dir_;
    std::shared_ptr<TestClock> clock_;
    std::unique_ptr<ObservedWindow> window_;
    ScriptedFileDialog* dialog_ = nullptr;
    QString a_, b_;
};

// Expands to the test program's main function for this test class.
OKRIS_UI_TEST_MAIN(OpenCommandTest)
#include "test_open_command.moc"
