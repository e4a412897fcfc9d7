// Connecting from the window: the Connect dialog with its capture folder, a folder that cannot
// take the capture refused before anything connects, the connection indicator beside the status
// line (which keeps its own messages), a capture that fails to write, and a SatNOGS import that
// would clear live records.
#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <deque>
#include <functional>

#include "../core/live_test_support.h"
#include "model/file_bytes.h"
#include "model/record_origins.h"
#include "readers/kiss_reader.h"
#include "transport/live_run.h"
#include "ui/connect_dialog.h"
#include "ui/live_indicator.h"
#include "ui/main_window.h"
#include "ui_test_support.h"

using namespace okris;
using namespace okris::testing;

// Registers the indicator's light enum with Qt's meta-type system, so that indicatorView_data can
// use it as a column type and QFETCH can read it back.
Q_DECLARE_METATYPE(okris::LiveIndicator::Light)

namespace {

// Every QTRY_*_WITH_TIMEOUT here polls and returns as soon as its condition holds, so a passing
// run never waits this long; only a hang uses the whole 30 s.
constexpr int kWaitMs = 30000;  // a bound for a stuck connection, not a guess at its speed

// Beacons `first` to `first + count - 1` as a KISS stream.
std::vector<std::uint8_t> BeaconStream(int first, int count) {
    // One inner vector per beacon: test_support::Kiss receives them as separate frames and joins
    // them into one byte stream.
    std::vector<std::vector<std::uint8_t>> beacons;
    // The upper bound is exclusive. For example, BeaconStream(5, 2) yields Beacon(5) and
    // Beacon(6), which the quit test later expects to find among the kept frames.
    for (int k = first; k < first + count; ++k) beacons.push_back(test_support::Beacon(k));
    return test_support::Kiss(beacons);
}

// A server that sends the next batch each time the test asks for it, then holds the line open.
class BatchServer {
  public:
    // batches_ and allowed_ are declared before server_, so they are built before it and destroyed
    // after it. The data Serve reads therefore outlives the server that calls it. The lambda hands
    // each connection's fd and the server's stopping flag to Serve.
    explicit BatchServer(std::vector<std::vector<std::uint8_t>> batches)
        : batches_(std::move(batches)),
          server_([this](int fd, const std::atomic<bool>& stopping) { Serve(fd, stopping); }) {}

    // The "host:port" text of the loopback server; the tests pass it to ConnectKiss or type it
    // into the dialog.
    std::string source() const { return server_.source(); }
    // Counts the clients that have connected; unusableFolderConnectsNothing expects 0.
    int clients() const { return server_.clients(); }
    // Allows one more batch. Calls made after every batch has been allowed send nothing more,
    // because Serve also stops at batches_.size().
    void SendNext() { ++allowed_; }

  private:
    // Polls every 5 ms until the server stops. It sends each batch once its turn is allowed, then
    // goes on sleeping without closing fd, so the peer sees an open but silent line. `sent` is
    // local to this call, so another call would start again from the first batch.
    void Serve(int fd, const std::atomic<bool>& stopping) {
        std::size_t sent = 0;
        while (!stopping) {
            if (sent < static_cast<std::size_t>(allowed_) && sent < batches_.size()) {
                // A whole batch goes out in one call, so the window may receive several beacons
                // together. Tests therefore wait on totals, not on single frames.
                test_support::SendAll(fd, batches_[sent]);
                ++sent;
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }
    }

    std::vector<std::vector<std::uint8_t>> batches_;
    // Atomic because the test thread raises it through SendNext while Serve reads it in its loop.
    std::atomic<int> allowed_{0};
    test_support::LoopbackKissServer server_;
};

// The window's message boxes, answered and noted.
struct Boxes {
    // Texts given to the warn hook, in order. Tests compare its size with the warnings they
    // expect, often zero.
    QStringList warnings;
    // Each question put to confirm; every one of them receives `answer`.
    QStringList questions;
    bool answer = true;
    // Questions with answers of their own: each asked, the answers offered, the index given
    // (from `choices`, in turn; -1, closed without one, when they run out).
    QStringList choice_questions;
    QList<QStringList> offered_answers;
    // Consumed from the front, one per question. For example, {0, 2} answers the first question
    // with 0, the second with 2, and any third with -1.
    std::deque<int> choices;
    // Runs after the choice is taken but before it is returned. This lets a test change the world
    // between being asked and answering, such as lifting the file-size limit so that Retry can
    // succeed.
    std::function<void(int choice)> before_answer;  // what the user does before answering

    // The lambdas capture `this`, so this Boxes must outlive the MessageBoxes returned. boxes_ is
    // a member that init only reassigns, which keeps its address, so hooks made by Setup stay
    // valid for the whole test.
    MessageBoxes Hooks() {
        MessageBoxes boxes;
        boxes.warn = [this](QWidget*, const QString& text) { warnings << text; };
        boxes.confirm = [this](QWidget*, const QString& question) {
            questions << question;
            return answer;
        };
        boxes.choose = [this](QWidget*, const QString& question, const QStringList& answers) {
            choice_questions << question;
            offered_answers << answers;
            // An empty queue answers -1, the value the tests use for a box closed without an
            // answer.
            const int choice = choices.empty() ? -1 : choices.front();
            if (!choices.empty()) choices.pop_front();
            if (before_answer) before_answer(choice);
            return choice;
        };
        return boxes;
    }
};

// Runs `answer` on the Connect dialog once it is open (inside its exec); `shown` notes that it
// was.
void AnswerConnectDialog(QWidget* window, std::function<void(ConnectDialog&)> answer,
                         bool* shown = nullptr) {
    // A zero-delay single shot is posted to the event loop and fires inside the dialog's exec.
    // Using `window` as the context drops the call if the window is gone. When no visible dialog
    // is found, nothing runs and `shown` stays false, which the tests check.
    QTimer::singleShot(0, window, [window, answer = std::move(answer), shown] {
        auto* dialog = window->findChild<ConnectDialog*>(QStringLiteral("ConnectDialog"));
        if (!dialog || !dialog->isVisible()) return;
        if (shown) *shown = true;
        answer(*dialog);
    });
}

// Returns the combo box's items in their order, since the tests check which source is offered
// first.
QStringList Offered(ConnectDialog& dialog) {
    auto* box = dialog.findChild<QComboBox*>(QStringLiteral("KissSource"));
    QStringList items;
    for (int k = 0; k < box->count(); ++k) items << box->itemText(k);
    return items;
}

// A file that cannot be opened reads as an empty array, so later contains() checks fail instead of
// crashing.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Caps the size of files this process writes, so the capture stops growing at its size now, as a
// full disk would; lifted again at the end of the scope.
class FileSizeLimit {
  public:
    // Saves the current limits so that Set can keep the hard limit and Lift can restore both. With
    // SIGXFSZ ignored, a write past the limit fails with EFBIG instead of ending the process.
    FileSizeLimit() {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        previous_handler_ = std::signal(SIGXFSZ, SIG_IGN);  // EFBIG instead of the signal
    }
    // Lifts the limit before restoring the old handler, so no write between the two steps can
    // raise the signal with its default action.
    ~FileSizeLimit() {
        Lift();
        std::signal(SIGXFSZ, previous_handler_);
    }
    // Changes only the soft limit. Setting it to the capture's current size makes the capture's
    // next write fail. Set returns false when setrlimit refuses, such as for a value above the
    // hard limit.
    bool Set(qint64 bytes) {
        rlimit limit = saved_;
        limit.rlim_cur = static_cast<rlim_t>(bytes);
        return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    // Restores the saved limits. Calling it more than once does no harm; the tests call it and the
    // destructor calls it again.
    void Lift() { ::setrlimit(RLIMIT_FSIZE, &saved_); }

  private:
    rlimit saved_{};
    void (*previous_handler_)(int) = SIG_DFL;
};

}  // namespace

// Each private slot is one QTest case, with init and cleanup around it. Every window is built
// through Setup, so its message boxes land in boxes_ instead of on screen, and its settings and
// captures live in the temporary folder made by init.
class LiveConnectTest : public QObject {
    Q_OBJECT

  private slots:
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
        // Reassigned rather than rebuilt, so answers, choices and before_answer from the previous
        // test cannot carry over.
        boxes_ = Boxes{};
    }
    // Windows are locals of each test and are gone by now, so the folder is removed after nothing
    // writes into it.
    void cleanup() { dir_.reset(); }

    void dialogOffersTheSourcesAndTheCaptureFolder() {
        const QString captures = dir_->filePath("caps");
        // Written before the window is built, because the remembered source and the capture folder
        // are read when the window is made.
        WriteFile(dir_->filePath("conf.ini"),
                  ("KISS_SOURCE=gs.example.org:8001\nCAPTURE_PATH=" + captures + "\n").toUtf8());
        auto dialog = std::make_unique<ScriptedFileDialog>();
        ScriptedFileDialog* folders = dialog.get();
        // File dialog answers are used in order: the first Change click is cancelled with an empty
        // path, and the second chooses "other".
        folders->folder_answers = {QString(), dir_->filePath("other")};  // cancelled, then chosen
        MainWindow window(Setup(std::move(dialog)));
        QStringList offered, shown_folders;
        bool shown = false;
        AnswerConnectDialog(
            &window,
            [&](ConnectDialog& d) {
                offered = Offered(d);
                auto* folder_box = d.findChild<QLineEdit*>(QStringLiteral("CaptureFolder"));
                auto* change = d.findChild<QPushButton*>(QStringLiteral("ChangeCaptureFolder"));
                // The folder box is read before and after each click, giving the three-entry list
                // compared below.
                shown_folders << folder_box->text();
                change->click();  // cancelled: the folder stays
                shown_folders << folder_box->text();
                change->click();
                shown_folders << folder_box->text();
                d.reject();
            },
            &shown);

        window.findChild<QAction*>(QStringLiteral("MnuConnectKiss"))->trigger();

        QVERIFY(shown);
        // The remembered source comes first, followed by the two loopback entries offered anyway.
        QCOMPARE(offered, (QStringList{"gs.example.org:8001", "127.0.0.1:8001", "127.0.0.1:8100"}));
        QCOMPARE(shown_folders, (QStringList{captures, captures, dir_->filePath("other")}));
        // Each Change click opens the picker at the folder shown; the second also starts at
        // `captures` because the first was cancelled.
        QCOMPARE(folders->asked_folder_starts, (QStringList{captures, captures}));
        // Cancelled: nothing connects, nothing is remembered, the folder is as it was.
        QVERIFY(!window.Live());
        QCOMPARE(QString::fromStdString(window.CaptureFolder()), captures);
        // The folder chosen in a dialog that was then rejected must not reach conf.ini.
        QVERIFY(!ReadAll(dir_->filePath("conf.ini")).contains("other"));
    }

    void connectMakesTheChosenFolderAndRemembersIt() {
        BatchServer server({BeaconStream(1, 2)});
        server.SendNext();
        auto dialog = std::make_unique<ScriptedFileDialog>();
        // None of these nested folders exist yet; connecting has to create them all.
        const QString chosen = dir_->filePath("new/nested/caps");
        dialog->folder_answers = {chosen};
        MainWindow window(Setup(std::move(dialog)));
        AnswerConnectDialog(&window, [&](ConnectDialog& d) {
            d.findChild<QComboBox*>(QStringLiteral("KissSource"))
                ->setEditText(QString::fromStdString(" " + server.source() + " "));
            d.findChild<QPushButton*>(QStringLiteral("ChangeCaptureFolder"))->click();
            d.findChild<QPushButton*>(QStringLiteral("ConnectButton"))->click();
        });

        window.findChild<QAction*>(QStringLiteral("MnuConnectKiss"))->trigger();

        QVERIFY(window.LiveConnected());
        QTRY_COMPARE_WITH_TIMEOUT(window.session().store.RecordCount(), 2, kWaitMs);
        // Exactly one capture file, named by the live-capture pattern, in the chosen folder.
        const QStringList files = QDir(chosen).entryList({QStringLiteral("okris-live-*.kss")});
        QCOMPARE(files.size(), 1);
        QCOMPARE(QString::fromStdString(window.session().workspace.InputPath),
                 QDir(chosen).filePath(files[0]));
        const QByteArray conf = ReadAll(dir_->filePath("conf.ini"));
        // QVERIFY2 prints the whole conf.ini on failure, to show what was remembered instead.
        QVERIFY2(conf.contains(("CAPTURE_PATH=" + chosen).toUtf8()), conf.constData());
        QVERIFY(conf.contains(QByteArray::fromStdString("KISS_SOURCE=" + server.source())));
        QVERIFY(boxes_.warnings.isEmpty());
    }

    void unusableFolderConnectsNothing_data() {
        // Each row names a folder the capture cannot be created in.
        QTest::addColumn<QString>("folder");  // "@/" stands for the temporary folder
        QTest::newRow("a file in its place") << "@/taken";
        QTest::newRow("a file as its parent") << "@/taken/caps";
        // Nothing can be made there, not even by root.
        QTest::newRow("missing parent on a read-only file system") << "/proc/okris-none/caps";
        QTest::newRow("a folder without write permission") << "@/locked";
    }
    void unusableFolderConnectsNothing() {
        QFETCH(QString, folder);
        // Turns "@/" into the temporary folder. For example, "@/taken/caps" becomes
        // "<tmp>/taken/caps", whose parent is a plain file.
        folder.replace(QStringLiteral("@/"), dir_->path() + "/");
        // The plain file "taken" is what the first two rows collide with; WriteFile returns an
        // empty path on failure.
        QVERIFY(!WriteFile(dir_->filePath("taken"), "not a folder").isEmpty());
        if (folder.endsWith(QStringLiteral("/locked"))) {
            // Root bypasses the permission bits, so the locked-folder row would connect and cannot
            // be tested there.
            if (::geteuid() == 0) QSKIP("root writes into a folder without write permission");
            QVERIFY(QDir().mkdir(folder));
            // Read and enter only: the folder can be listed, but no capture can be created in it.
            QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        }
        WriteFile(dir_->filePath("conf.ini"), ("CAPTURE_PATH=" + folder + "\n").toUtf8());
        BatchServer server({BeaconStream(1, 2)});
        server.SendNext();
        MainWindow window(Setup());
        // An unusable folder is still shown as the capture folder; the refusal happens when
        // connecting, not when the setting is read.
        QCOMPARE(QString::fromStdString(window.CaptureFolder()), folder);

        // The folder is checked before connecting, so ConnectKiss refuses here with the server
        // ready and a batch allowed.
        QVERIFY(!window.ConnectKiss(server.source()));

        QVERIFY(!window.LiveConnected());
        // Nothing to disconnect: the Disconnect action stays disabled after a refusal.
        QVERIFY(!window.findChild<QAction*>(QStringLiteral("MnuDisconnect"))->isEnabled());
        QCOMPARE(boxes_.warnings.size(), 1);
        QVERIFY2(boxes_.warnings[0].contains(folder), qPrintable(boxes_.warnings[0]));
        QVERIFY2(boxes_.warnings[0].startsWith("Not connected"), qPrintable(boxes_.warnings[0]));
        QCOMPARE(IndicatorText(window), QStringLiteral("off"));
        // Nothing decoded that nobody records: give a connection every chance to show.
        for (int k = 0; k < 20; ++k) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCOMPARE(server.clients(), 0);
        QCOMPARE(window.session().store.RecordCount(), 0);
        // The plain file in the folder's place is left as it was.
        QCOMPARE(ReadAll(dir_->filePath("taken")), QByteArray("not a folder"));
        // The source typed is offered first next time.
        QStringList offered;
        AnswerConnectDialog(&window, [&](ConnectDialog& d) {
            offered = Offered(d);
            d.reject();
        });
        window.findChild<QAction*>(QStringLiteral("MnuConnectKiss"))->trigger();
        // A refused connection still remembers the source typed.
        QCOMPARE(offered.value(0), QString::fromStdString(server.source()));
    }

    void indicatorView_data() {
        // Each decimal digit is one link's state, read from the lowest digit; the rows use 0 off,
        // 1 connecting, 2 connected and 3 retrying.
        QTest::addColumn<int>("links");  // LinkState of each link, in decimal digits
        QTest::addColumn<int>("beacons");
        QTest::addColumn<int>("unwritten");
        QTest::addColumn<QString>("capture_error");
        QTest::addColumn<int>("dropped");  // frames too long, none of them followed by a beacon
        QTest::addColumn<LiveIndicator::Light>("light");
        QTest::addColumn<QString>("text");
        using L = LiveIndicator::Light;
        QTest::newRow("connecting")
            << 1 << 0 << 0 << "" << 0 << L::Waiting << "connecting, 0 beacons";
        QTest::newRow("connected") << 2 << 12 << 0 << "" << 0 << L::Ok << "connected, 12 beacons";
        QTest::newRow("one beacon") << 2 << 1 << 0 << "" << 0 << L::Ok << "connected, 1 beacon";
        QTest::newRow("retrying") << 3 << 4 << 0 << "" << 0 << L::Waiting
                                  << "retrying in 5 s, 4 beacons";
        // The value 32 yields two links: state 2 on port 8002, then state 3 on port 8003. The
        // connected link decides the text.
        QTest::newRow("best link wins")
            << 32 << 4 << 0 << "" << 0 << L::Ok << "connected, 4 beacons";
        QTest::newRow("off after a disconnect")
            << 0 << 7 << 0 << "" << 0 << L::Off << "off, 7 beacons";
        // Frames waiting to be written turn the light to Trouble and add their count to the text.
        QTest::newRow("unwritten frames")
            << 2 << 9 << 3 << "No space left on device" << 0 << L::Trouble
            << "connected, 9 beacons, 3 frames unwritten";
        // A capture error with nothing waiting still turns the light to Trouble, but adds nothing
        // to the text.
        QTest::newRow("capture failing, nothing waiting")
            << 2 << 9 << 0 << "cannot sync" << 0 << L::Trouble << "connected, 9 beacons";
        // With no beacon after the dropped frames, the light waits and the text counts the drops
        // instead of beacons.
        QTest::newRow("a peer sending only frames too long")
            << 2 << 0 << 0 << "" << 14 << L::Waiting << "connected, 14 frames dropped";
    }
    void indicatorView() {
        QFETCH(int, links);
        QFETCH(int, beacons);
        QFETCH(int, unwritten);
        QFETCH(QString, capture_error);
        QFETCH(int, dropped);
        QFETCH(LiveIndicator::Light, light);
        QFETCH(QString, text);
        LiveStatus status;
        // Peels one digit per pass and stops after the highest digit. A single digit such as 0
        // still yields one link.
        for (int digits = links;; digits /= 10) {
            LinkStatus link;
            link.source = "127.0.0.1:" + std::to_string(8000 + digits % 10);
            link.state = static_cast<LinkState>(digits % 10);
            // Only a retrying link has a delay, which gives the "retrying in 5 s" text.
            link.retry_in_seconds = link.state == LinkState::Retrying ? 5 : 0;
            status.links.push_back(link);
            if (digits < 10) break;
        }
        status.capture_path = "/caps/okris-live-1.kss";
        status.counts.received.beacons = beacons;
        status.unwritten_frames = unwritten;
        status.capture_error = capture_error.toStdString();
        // Both counters get the same value, matching the row's claim that no beacon followed any
        // dropped frame.
        status.counts.oversize_dropped = status.counts.oversize_since_beacon = dropped;

        // The second argument is the records line that the view appends to the tooltip.
        const LiveIndicator::View view = LiveIndicatorView(&status, "2 records in view");

        QCOMPARE(view.light, light);
        QCOMPARE(view.text, text);
        // The tooltip is the live status text followed by the records line, as the check after
        // this one confirms.
        QVERIFY(view.tooltip.startsWith(QString::fromStdString(LiveIndicatorTooltip(status))));
        QVERIFY(view.tooltip.endsWith(QStringLiteral("\n2 records in view")));
        // With no live run at all, the indicator reads "off".
        QCOMPARE(LiveIndicatorView(nullptr, "none").text, QStringLiteral("off"));
    }

    void recordOriginsNameTheNewest_data() {
        QTest::addColumn<int>("files");
        QTest::addColumn<QString>("first_line");
        QTest::addColumn<int>("lines");
        QTest::newRow("none") << 0 << "7 records in view" << 1;
        QTest::newRow("one") << 1 << "7 records in view, from:" << 2;
        // At the limit there is one header line plus one line per file, with no summary line.
        QTest::newRow("as many as shown")
            << int(kMaxOriginLines) << "7 records in view, from:" << int(kMaxOriginLines) + 1;
        // Two files over the limit give the header, one summary line and kMaxOriginLines file
        // lines: kMaxOriginLines + 2 lines in all.
        QTest::newRow("two more") << int(kMaxOriginLines) + 2
                                  << "7 records in view, from:" << int(kMaxOriginLines) + 2;
    }
    void recordOriginsNameTheNewest() {
        QFETCH(int, files);
        QFETCH(QString, first_line);
        QFETCH(int, lines);
        RecordOrigins origins;
        // File k holds 10 × k records, so each line's count shows which file it is.
        for (int k = 1; k <= files; ++k) origins.AddFile("/f" + std::to_string(k) + ".kss", 10 * k);
        const QStringList text =
            QString::fromStdString(RecordOriginsText(7, origins.All())).split('\n');
        QCOMPARE(text.size(), lines);
        QCOMPARE(text[0], first_line);
        if (files == 0) return;
        // The last line is always the newest file. Older files are the ones folded into the
        // summary.
        QCOMPARE(text.last(), QStringLiteral("  /f%1.kss (%2 records)").arg(files).arg(10 * files));
        const int left_out = files - int(kMaxOriginLines);
        // The summary is the second line and counts the files left out. For example, with two
        // files over the limit it reads "(2 earlier files)".
        if (left_out > 0) QCOMPARE(text[1], QStringLiteral("  (%1 earlier files)").arg(left_out));
    }

    // Live records of one capture add up in one line, after the files opened meanwhile.
    void liveRecordsAddUpPerCapture() {
        RecordOrigins origins;
        // The capture stays in its first place even though /a.kss arrives between its two
        // additions.
        origins.AddLive("/c1.kss", 2);
        origins.AddFile("/a.kss", 1);
        origins.AddLive("/c1.kss", 3);
        origins.AddLive("/c2.kss", 1);
        // Live lines say "received" and file lines say "record", singular for one. 2 + 3 add up to
        // 5 for /c1.kss.
        QCOMPARE(QString::fromStdString(RecordOriginsText(7, origins.All())),
                 QStringLiteral("7 records in view, from:\n  /c1.kss (5 received)\n"
                                "  /a.kss (1 record)\n  /c2.kss (1 received)"));
    }

    // The indicator sits in the status bar: the client area keeps its size and its controls.
    void indicatorIsBelowTheClientArea() {
        MainWindow window(Setup());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* indicator = Find<LiveIndicator>(&window, QStringLiteral("LiveIndicator"));
        QVERIFY(indicator);
        QVERIFY(indicator->isVisible());
        // The indicator belongs to the status bar and not to the client area, so it cannot take
        // space from the client area's controls.
        QVERIFY(window.statusBar()->isAncestorOf(indicator));
        QVERIFY(!window.ClientArea()->isAncestorOf(indicator));
        // The client area must keep this exact size with the indicator present.
        QCOMPARE(window.ClientArea()->size(), QSize(718, 695));
        QCOMPARE(IndicatorText(window), QStringLiteral("off"));
    }

    // Live counts go to the indicator; a message in the status line stays until the next one.
    void statusLineKeepsItsMessagesWhileBeaconsArrive() {
        BatchServer server({BeaconStream(1, 3), BeaconStream(4, 3)});
        server.SendNext();
        MainWindow window(Setup());
        QVERIFY(window.ConnectKiss(server.source()));
        QTRY_COMPARE_WITH_TIMEOUT(IndicatorText(window), QStringLiteral("connected, 3 beacons"),
                                  kWaitMs);
        // Writing the CSV puts its own message in the status line, which the live counts must not
        // overwrite.
        window.findChild<QAction*>(QStringLiteral("WriteCSVFile"))->trigger();
        const QString written = StatusLine(window);
        QVERIFY2(written.endsWith(QStringLiteral(" has been written")), qPrintable(written));

        // The second batch of three beacons takes the count to 6.
        server.SendNext();
        QTRY_COMPARE_WITH_TIMEOUT(IndicatorText(window), QStringLiteral("connected, 6 beacons"),
                                  kWaitMs);
        // The status line still holds the CSV message after new beacons.
        QCOMPARE(StatusLine(window), written);
    }

    // The tooltip counts the records in view and names where they came from, until an import
    // starts them over.
    void tooltipNamesWhereTheRecordsCameFrom() {
        // a.kss holds two numbered beacons, which become the first two records in view.
        const QString a = WriteFile(dir_->filePath("a.kss"), CaptureBytes(NumberedBeacons(2)));
        BatchServer server({BeaconStream(1, 3)});
        server.SendNext();
        MainWindow window(Setup());
        QVERIFY(OpenAndWait(window, {Utf8(a)}));
        QVERIFY(Tooltip(window).contains(a + " (2 records)"));
        QVERIFY(window.ConnectKiss(server.source()));
        QTRY_COMPARE_WITH_TIMEOUT(IndicatorText(window), QStringLiteral("connected, 3 beacons"),
                                  kWaitMs);
        const QString capture = QString::fromStdString(window.Live()->CapturePath());
        // 2 records from a.kss plus 3 received gives 5 in view.
        QTRY_VERIFY_WITH_TIMEOUT(Tooltip(window).contains("5 records in view"), kWaitMs);
        const QString tooltip = Tooltip(window);
        // The origins are listed in the order they arrived: the file first, then the capture.
        QVERIFY2(tooltip.contains(a + " (2 records)\n  " + capture + " (3 received)"),
                 qPrintable(tooltip));

        // A SatNOGS import while connected asks first; boxes_.answer is true by default, so it
        // goes ahead and starts the view over.
        QVERIFY(
            OpenAndWait(window, {Utf8(WriteFile(dir_->filePath("pass.csv"), SatnogsLines(4)))}));
        QCOMPARE(boxes_.questions.size(), 1);
        QCOMPARE(window.session().store.RecordCount(), 4);
        QTRY_VERIFY_WITH_TIMEOUT(Tooltip(window).contains("4 records in view"), kWaitMs);
        // After the import, neither the file nor the capture appears as an origin.
        QVERIFY2(!Tooltip(window).contains(a) && !Tooltip(window).contains(capture + " ("),
                 qPrintable(Tooltip(window)));
    }

    void satnogsImportWhileConnectedAsksFirst_data() {
        QTest::addColumn<bool>("connected");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<int>("questions");
        QTest::addColumn<int>("records");
        // Declined: the view keeps its 3 live records, and the files opened with the import are
        // dropped.
        QTest::newRow("connected, declined") << true << false << 1 << 3;
        QTest::newRow("connected, confirmed") << true << true << 1 << 4;
        QTest::newRow("disconnected: nothing to ask") << false << false << 0 << 4;
    }
    // Worked rows: declined gives 3; confirmed gives 4 SatNOGS records plus 2 from b.kss, so 6;
    // disconnected gives the same 6 without a question.
    void satnogsImportWhileConnectedAsksFirst() {
        QFETCH(bool, connected);
        QFETCH(bool, answer);
        QFETCH(int, questions);
        QFETCH(int, records);
        boxes_.answer = answer;
        BatchServer server({BeaconStream(1, 3), BeaconStream(4, 2)});
        server.SendNext();
        const QString csv = WriteFile(dir_->filePath("pass.csv"), SatnogsLines(4));
        // A second file opened together with the CSV; whether it stays depends on the import.
        const QString kss = WriteFile(dir_->filePath("b.kss"), CaptureBytes(NumberedBeacons(2)));
        MainWindow window(Setup());
        QVERIFY(window.ConnectKiss(server.source()));
        QTRY_COMPARE_WITH_TIMEOUT(window.session().store.RecordCount(), 3, kWaitMs);
        const QString capture = QString::fromStdString(window.Live()->CapturePath());
        // Disconnecting first leaves nothing live to lose, so no question is expected.
        if (!connected) window.DisconnectKiss();

        // A declined import leaves out the captures dropped with it, which would come after it.
        QVERIFY(OpenAndWait(window, {Utf8(csv), Utf8(kss)}));

        QCOMPARE(boxes_.questions.size(), questions);
        // The question names the capture whose records would be cleared.
        if (questions > 0) QVERIFY(boxes_.questions[0].contains(capture));
        const int after_files = records + (answer || !connected ? 2 : 0);
        QCOMPARE(window.session().store.RecordCount(), after_files);
        if (!connected) return;
        // Reception goes on either way, after what the view holds.
        server.SendNext();
        // The second batch, Beacon(4) and Beacon(5), lands after what the view holds, two rows
        // further on.
        QTRY_COMPARE_WITH_TIMEOUT(window.session().store.RecordCount(), after_files + 2, kWaitMs);
        // The row after_files + 2 must hold 5.0, the place where Beacon(5) lands.
        QCOMPARE(window.session().store.Value(after_files + 2, 40), 5.0);
    }

    // A connection that received nothing leaves no empty capture behind, and says so.
    void disconnectWithNothingReceivedRemovesTheCapture() {
        // No batches at all: the server accepts a connection and then stays silent.
        BatchServer server({});
        MainWindow window(Setup());
        QVERIFY(window.ConnectKiss(server.source()));
        const QString capture = QString::fromStdString(window.Live()->CapturePath());
        QTRY_COMPARE_WITH_TIMEOUT(IndicatorText(window), QStringLiteral("connected, 0 beacons"),
                                  kWaitMs);
        // The capture file exists from the moment of connecting, before anything is received.
        QVERIFY(QFileInfo::exists(capture));

        window.DisconnectKiss();

        QVERIFY(!QFileInfo::exists(capture));
        const QString line = StatusLine(window);
        // The status line names the removed capture, so the user knows why no file is left.
        QVERIFY2(line.contains(QStringLiteral("nothing was received")) &&
                     line.contains(QFileInfo(capture).fileName() + " was removed"),
                 qPrintable(line));
    }

    // Writing fails once the capture reaches the size this process may write: the frames are
    // decoded all the same, a box beside the window says so without holding it up, the indicator
    // counts them until they are written, and once they are the box goes and the status line says
    // the capture caught up.
    void captureThatCannotBeWrittenIsToldAndCounted() {
        // Five batches of two beacons each, allowed one at a time, so each step of the failure can
        // be checked in turn.
        BatchServer server({BeaconStream(1, 2), BeaconStream(3, 2), BeaconStream(5, 2),
                            BeaconStream(7, 2), BeaconStream(9, 2)});
        server.SendNext();
        auto window = std::make_unique<MainWindow>(Setup());
        QVERIFY(window->ConnectKiss(server.source()));
        QTRY_COMPARE_WITH_TIMEOUT(window->session().store.RecordCount(), 2, kWaitMs);
        const QString capture = QString::fromStdString(window->Live()->CapturePath());
        // Two beacons give 4 frames written, because each beacon goes into the capture with a time
        // frame before it.
        QTRY_VERIFY_WITH_TIMEOUT(window->Live()->Status().frames_written == 4, kWaitMs);
        FileSizeLimit limit;
        // The limit is set to the capture's size now, so the next frame written fails as on a full
        // disk.
        QVERIFY(limit.Set(QFileInfo(capture).size()));

        server.SendNext();
        // Decoding goes on while writing fails: both new beacons still become records.
        QTRY_COMPARE_WITH_TIMEOUT(window->session().store.RecordCount(), 4, kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(WriteFailureBox(*window), kWaitMs);
        QVERIFY2(WriteFailureBox(*window)->text().contains(capture),
                 qPrintable(WriteFailureBox(*window)->text()));
        // The failure box does not block the window; reception and the rest of the UI go on.
        QVERIFY(!WriteFailureBox(*window)->isModal());
        QTRY_VERIFY_WITH_TIMEOUT(IndicatorText(*window).endsWith(" frames unwritten"), kWaitMs);
        QCOMPARE(Indicator(*window)->Shown().light, LiveIndicator::Light::Trouble);
        server.SendNext();  // still failing: the same box
        QTRY_COMPARE_WITH_TIMEOUT(window->session().store.RecordCount(), 6, kWaitMs);
        // A second failing batch reuses the open box instead of stacking another.
        QCOMPARE(window->findChildren<QMessageBox*>().size(), 1);

        // With room again, the frames that were waiting are written together with the new batch.
        limit.Lift();
        server.SendNext();
        QTRY_COMPARE_WITH_TIMEOUT(IndicatorText(*window), QStringLiteral("connected, 8 beacons"),
                                  kWaitMs);
        // All 8 beacons are written, each with its time frame: 16 frames.
        QCOMPARE(window->Live()->Status().frames_written, std::int64_t{16});
        QTRY_VERIFY_WITH_TIMEOUT(!WriteFailureBox(*window), kWaitMs);
        QVERIFY2(StatusLine(*window).contains(QStringLiteral("capture caught up")),
                 qPrintable(StatusLine(*window)));
        // The failure was told by its own box, never through the warn hook.
        QVERIFY(boxes_.warnings.isEmpty());

        // Failing again: a box again, and at the quit the frames still unwritten are not lost
        // without asking.
        QVERIFY(limit.Set(QFileInfo(capture).size()));
        server.SendNext();
        QTRY_COMPARE_WITH_TIMEOUT(window->session().store.RecordCount(), 10, kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(window->Live()->Status().unwritten_frames > 0, kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(WriteFailureBox(*window), kWaitMs);
        const std::int64_t unwritten = window->Live()->Status().unwritten_frames;
        // Choice 2 is the third answer offered, "Quit and lose".
        boxes_.choices = {2};
        // close() returns true because that answer lets the window close.
        QVERIFY(window->close());
        QCOMPARE(boxes_.choice_questions.size(), 1);
        QVERIFY2(
            boxes_.choice_questions[0].startsWith(QString::number(unwritten) + " received frames"),
            qPrintable(boxes_.choice_questions[0]));
        QVERIFY(boxes_.choice_questions[0].contains(capture));
        QCOMPARE(boxes_.offered_answers[0],
                 (QStringList{"Retry", "Save them elsewhere...",
                              QStringLiteral("Quit and lose %1 frames").arg(unwritten)}));
        // Quitting also closes the failure box.
        QVERIFY(!WriteFailureBox(*window));
    }

    // Quitting while frames wait to be written: retried, saved elsewhere with their time frames,
    // or lost, as the user answers; a box closed without an answer keeps the window open.
    void quitWithUnwrittenFramesAsksWhatToDo_data() {
        // Choices are used in turn, one per question asked.
        QTest::addColumn<QList<int>>("choices");        // 0 Retry, 1 Save them elsewhere..., 2 Quit
        // Save paths are used in turn; an empty entry cancels the file dialog.
        QTest::addColumn<QStringList>("save_answers");  // "@/" the temporary folder; "" cancelled
        QTest::addColumn<bool>("room_made");            // the limit lifted before the first answer
        QTest::addColumn<bool>("closes");
        QTest::addColumn<QString>("kept_in");  // where the unwritten beacons end up; "" lost
        QTest::addColumn<int>("warnings");
        QTest::newRow("retry once there is room")
            << QList<int>{0} << QStringList{} << true << true << "capture" << 0;
        QTest::newRow("retry while still full, then quit and lose")
            << QList<int>{0, 2} << QStringList{} << false << true << "" << 0;
        QTest::newRow("save them elsewhere")
            << QList<int>{1} << QStringList{"@/kept.kss"} << false << true << "@/kept.kss" << 0;
        QTest::newRow("saving cancelled, then saved")
            << QList<int>{1, 1} << QStringList{"", "@/kept.kss"} << false << true << "@/kept.kss"
            << 0;
        QTest::newRow("saving fails, then quit and lose")
            << QList<int>{1, 2} << QStringList{"@/missing/kept.kss"} << false << true << "" << 1;
        QTest::newRow("closed without an answer")
            << QList<int>{-1} << QStringList{} << false << false << "" << 0;
    }
    void quitWithUnwrittenFramesAsksWhatToDo() {
        QFETCH(QList<int>, choices);
        QFETCH(QStringList, save_answers);
        QFETCH(bool, room_made);
        QFETCH(bool, closes);
        QFETCH(QString, kept_in);
        QFETCH(int, warnings);
        // Takes the path by value, so replacing "@/" leaves the row's text unchanged.
        const auto in_folder = [&](QString path) {
            return path.replace(QStringLiteral("@/"), dir_->path() + "/");
        };
        // Four beacons give 8 frames written; the two held back give 4 frames that cannot be
        // written.
        BatchServer server({BeaconStream(1, 4), BeaconStream(5, 2)});
        server.SendNext();
        auto dialog = std::make_unique<ScriptedFileDialog>();
        for (const QString& answer : save_answers)
            dialog->save_answers.push_back(in_folder(answer));
        auto window = std::make_unique<MainWindow>(Setup(std::move(dialog)));
        QVERIFY(window->ConnectKiss(server.source()));
        // All of the first batch must be in the capture before the limit is set, or its own frames
        // would be the ones left unwritten.
        QTRY_VERIFY_WITH_TIMEOUT(window->Live()->Status().frames_written == 8, kWaitMs);
        const QString capture = QString::fromStdString(window->Live()->CapturePath());
        FileSizeLimit limit;
        QVERIFY(limit.Set(QFileInfo(capture).size()));
        server.SendNext();
        // Two beacons, each with its time frame, are the 4 frames waiting.
        QTRY_VERIFY_WITH_TIMEOUT(window->Live()->Status().unwritten_frames == 4, kWaitMs);
        boxes_.choices.assign(choices.begin(), choices.end());
        // The lambda captures `limit` by reference; it stays alive until after close() returns
        // below.
        if (room_made) boxes_.before_answer = [&](int) { limit.Lift(); };

        // Only an answer of -1 keeps the window open; every other row ends by closing it.
        QCOMPARE(window->close(), closes);

        // One question per choice consumed. For example, {0, 2} asks twice: Retry fails while
        // still full, then the user quits.
        QCOMPARE(boxes_.choice_questions.size(), choices.size());
        for (const QStringList& offered : boxes_.offered_answers)
            QCOMPARE(offered.value(2), QStringLiteral("Quit and lose 4 frames"));
        // A save into a missing folder fails with one warning, and the question is asked again.
        QCOMPARE(boxes_.warnings.size(), warnings);
        // Lifted before reading the files, so the rest of the test, and the window when it is
        // destroyed, can write again.
        limit.Lift();
        if (!closes) {
            // The window stays open and its frames still wait, so nothing was lost.
            QCOMPARE(window->Live()->Status().unwritten_frames, std::int64_t{4});
            return;
        }
        if (kept_in != "capture") {
            // The capture ends with the last beacon it holds whole, not a time frame.
            const auto in_capture = SplitKissFrames(ReadWholeFile(Utf8(capture)).bytes);
            // The capture holds only the first batch: four beacons, each with its time frame, 8
            // frames in all.
            QCOMPARE(in_capture.size(), std::size_t{8});
            // The last frame is a whole beacon, not a time frame cut off from the beacon that
            // followed it.
            QCOMPARE(in_capture.back(), test_support::Beacon(4));
        }
        if (kept_in.isEmpty()) return;
        const std::vector<std::vector<std::uint8_t>> frames = SplitKissFrames(
            ReadWholeFile(Utf8(kept_in == "capture" ? capture : in_folder(kept_in))).bytes);
        // What was kept starts with the first unwritten beacon's time frame.
        const std::size_t first = kept_in == "capture" ? 8 : 0;
        QCOMPARE(frames.size(), first + 4);
        // Each beacon is kept with the time frame written before it, so the layout is time,
        // Beacon(5), time, Beacon(6).
        QCOMPARE(frames[first][0], kTimestampFrameType);
        QCOMPARE(frames[first + 1], test_support::Beacon(5));
        QCOMPARE(frames[first + 2][0], kTimestampFrameType);
        QCOMPARE(frames[first + 3], test_support::Beacon(6));
    }

  private:
    // Every window's message boxes go to boxes_. The default file dialog is empty, for tests that
    // never ask for a folder or file.
    MainWindowSetup Setup(std::unique_ptr<FileDialog> dialog = {}) {
        MainWindowSetup setup = SetupIn(dir_->path(), std::move(dialog));
        setup.messages = boxes_.Hooks();
        return setup;
    }
    static LiveIndicator* Indicator(MainWindow& window) {
        return Find<LiveIndicator>(&window, QStringLiteral("LiveIndicator"));
    }
    static QString IndicatorText(MainWindow& window) {
        return Find<QLabel>(&window, QStringLiteral("LiveIndicatorText"))->text();
    }
    static QString Tooltip(MainWindow& window) { return Indicator(window)->toolTip(); }
    // The box that tells the capture cannot be written, while it is open.
    static QMessageBox* WriteFailureBox(MainWindow& window) {
        auto* box = window.findChild<QMessageBox*>(QStringLiteral("CaptureWriteFailure"));
        return box && box->isVisible() ? box : nullptr;
    }
    // Another name for the shared helper, so status-line checks read like the others in this file.
    static QString StatusLine(MainWindow& window) { return StatusText(&window); }
    // A SatNOGS export of `count` beacons, each with its own time: "time|HEX" lines of the frames
    // without their KISS type byte.
    static QByteArray SatnogsLines(int count) {
        QByteArray text;
        for (int k = 0; k < count; ++k) {
            // Beacons are numbered from 100, so imported records never match the live beacons
            // numbered from 1.
            const std::vector<std::uint8_t> frame = test_support::Beacon(100 + k);
            // The seconds field is zero-padded to two digits: 00, 01, 02 and so on, one second
            // apart, which is enough for the four lines used here.
            text += QStringLiteral("2021-01-01 00:00:%1|").arg(k, 2, 10, QLatin1Char('0')).toUtf8();
            // The first byte of each frame, its KISS type byte, is dropped; the rest becomes
            // upper-case hex.
            text += QByteArray(reinterpret_cast<const char*>(frame.data()) + 1,
                               static_cast<qsizetype>(frame.size()) - 1)
                        .toHex()
                        .toUpper();
            // Each line ends with CRLF.
            text += "\r\n";
        }
        return text;
    }

    std::unique_ptr<QTemporaryDir> dir_;
    // Hooks made by Setup point into this member, so it lives as long as the test object.
    Boxes boxes_;
};

OKRIS_UI_TEST_MAIN(LiveConnectTest)
#include "test_live_connect.moc"
