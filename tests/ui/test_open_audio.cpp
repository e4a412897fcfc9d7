// Recordings opened in the window: File > Open audio... and dropped audio files are decoded on
// the load's thread into captures in the capture folder, whose records are then shown; the
// status line tells the seconds of audio decoded, and a bad recording says why without stopping
// the other files of the command.
#include <QAction>
#include <QMimeData>
#include <QRegularExpression>
#include <QUrl>

#include "modulation/audio_files.h"
#include "modulation/modulator.h"
#include "ui_test_support.h"

using namespace okris;
using namespace okris::testing;

namespace {

// Notes the status line each time the load's progress is shown.
class ObservedWindow : public MainWindow {
  public:
    using MainWindow::MainWindow;
    QStringList status_at_pump;

    void ShowLoadProgress() override {
        MainWindow::ShowLoadProgress();
        status_at_pump << StatusText(this);
    }
};

enum class Route { Menu, Drop };

}  // namespace

Q_DECLARE_METATYPE(Route)

class OpenAudioTest : public QObject {
    Q_OBJECT

  private slots:
    void init() {
        captures_ = dir_.filePath(QStringLiteral("caps"));
        WriteFile(dir_.filePath(QStringLiteral("conf.ini")),
                  ("CAPTURE_PATH=" + captures_ + "\n").toUtf8());
        auto dialog = std::make_unique<ScriptedFileDialog>();
        dialog_ = dialog.get();
        // Every reading of the clock is a second later: each step of a load is shown, with
        // its progress.
        auto clock = std::make_shared<TestClock>(TestClock{std::chrono::seconds(1)});
        window_ = std::make_unique<ObservedWindow>(SetupIn(dir_.path(), std::move(dialog), clock));
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    }
    void cleanup() {
        window_.reset();
        QDir(captures_).removeRecursively();
    }

    void recordingsBecomeRecords_data() {
        QTest::addColumn<Route>("route");
        QTest::addColumn<QStringList>("names");  // *.kss are captures, the rest recordings
        QTest::addColumn<int>("records");
        QTest::addColumn<QStringList>("captures");  // made in the capture folder
        QTest::addColumn<QString>("last");          // the recording read last...
        QTest::addColumn<QString>("input");         // ...into this capture
        QTest::newRow("File > Open audio...")
            << Route::Menu << QStringList{"pass.wav"} << 3 << QStringList{"pass.kss"} << "pass.wav"
            << "pass.kss";
        QTest::newRow("dropped WAV")
            << Route::Drop << QStringList{"pass.WAV"} << 3 << QStringList{"pass.kss"} << "pass.WAV"
            << "pass.kss";
        QTest::newRow("dropped WAV and capture") << Route::Drop << QStringList{"pass.wav", "a.kss"}
                                                 << 5 << QStringList{"pass.kss"} << "pass.wav"
                                                 << "pass.kss";
        // Of equal names, the folders' order: other/ first.
        QTest::newRow("two recordings of one name")
            << Route::Drop << QStringList{"pass.wav", "other/pass.wav"} << 6
            << QStringList{"pass-2.kss", "pass.kss"} << "pass.wav"
            << "pass-2.kss";
    }
    void recordingsBecomeRecords() {
        QFETCH(Route, route);
        QFETCH(QStringList, names);
        QFETCH(int, records);
        QFETCH(QStringList, captures);
        QFETCH(QString, last);
        QFETCH(QString, input);
        std::vector<std::string> paths;
        for (const QString& name : names) {
            QDir().mkpath(QFileInfo(dir_.filePath(name)).path());
            paths.push_back(Utf8(name.endsWith(".kss") ? Capture(name, 2) : Recording(name, 3)));
        }
        if (route == Route::Menu) {
            dialog_->answers.push_back(DialogResultFromPaths(paths));
            QVERIFY(LoadsAndWaits(
                *window_, [&] { window_->findChild<QAction*>("MnuOpenAudio")->trigger(); }));
            QCOMPARE(dialog_->asked_filters.size(), size_t{1});
            QVERIFY(dialog_->asked_filters[0].first().contains("*.wav *.flac *.ogg"));
            QVERIFY(dialog_->asked_filters[0].last().startsWith("All Files"));
        } else {
            QSignalSpy finished(window_.get(), &MainWindow::loadFinished);
            Drop(paths);
            QVERIFY(finished.wait(kLoadTimeoutMs));
        }
        QCOMPARE(window_->session().store.RecordCount(), records);
        QCOMPARE(QDir(captures_).entryList(QDir::Files, QDir::Name), captures);
        QCOMPARE(QString::fromStdString(window_->session().workspace.InputPath),
                 captures_ + "/" + input);
        // The status line tells where the last recording's records went.
        QCOMPARE(StatusText(window_.get()),
                 dir_.filePath(last) + " decoded into " + captures_ + "/" + input);
        // Decoding told its progress in seconds of audio, the recording named.
        const QRegularExpression seconds("pass\\.wav \\(file \\d of \\d, \\d+ s of [1-9]\\d* s\\)$",
                                         QRegularExpression::CaseInsensitiveOption);
        QVERIFY2(!window_->status_at_pump.filter(seconds).isEmpty(),
                 qPrintable(window_->status_at_pump.join("\n")));
    }

    void badRecordingSaysWhyAndTheOthersLoad() {
        const QString bad = WriteFile(dir_.filePath("bad.wav"), "these are not samples");
        const QString capture = Capture("a.kss", 2);
        QSignalSpy finished(window_.get(), &MainWindow::loadFinished);
        Drop({Utf8(bad), Utf8(capture)});
        QVERIFY(finished.wait(kLoadTimeoutMs));
        QCOMPARE(window_->session().store.RecordCount(), 2);
        const QString status = StatusText(window_.get());
        QVERIFY2(status.startsWith("could not read " + bad + ": "), qPrintable(status));
        QVERIFY(QDir(captures_).entryList(QDir::Files).isEmpty());
    }

  private:
    QString Capture(const QString& name, int beacons) {
        return WriteFile(dir_.filePath(name), CaptureBytes(NumberedBeacons(beacons)));
    }
    // `beacons` numbered beacons in G3RUH 9600 at 48 kHz, with seconds of silence after them so
    // that decoding tells its progress.
    QString Recording(const QString& name, int beacons) {
        modulation::ModulatorSettings settings;
        modulation::Modulator modulator(settings);
        modulator.AppendSilence(0.2);
        for (const TestBeacon& beacon : NumberedBeacons(beacons)) {
            const std::vector<std::uint8_t> frame = BuildBeaconFrame(beacon.content);
            modulator.AppendFrame(std::span(frame).subspan(1));  // no KISS type byte on the air
            modulator.AppendSilence(0.1);
        }
        modulator.AppendSilence(3.0);
        const QString path = dir_.filePath(name);
        const auto failed = modulation::WriteAudioFile(
            Utf8(path), modulator.Samples(), settings.sample_rate, modulation::AudioFormat::kWav);
        if (failed) qWarning("%s", failed->c_str());
        return path;
    }
    void Drop(const std::vector<std::string>& paths) {
        QMimeData data;
        QList<QUrl> urls;
        for (const std::string& path : paths)
            urls << QUrl::fromLocalFile(QString::fromStdString(path));
        data.setUrls(urls);
        const QPoint at = window_->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window_.get(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window_.get(), &drop);
    }

    QTemporaryDir dir_;
    QString captures_;
    std::unique_ptr<ObservedWindow> window_;
    ScriptedFileDialog* dialog_ = nullptr;
};

OKRIS_UI_TEST_MAIN(OpenAudioTest)
#include "test_open_audio.moc"
