// Listening to a sound card: a PulseAudio server of the test's own, the test transmitter's pass
// played into its null sink, the window listening on a source over the sink's monitor. The beacons
// arrive in the records and the capture; the device unloaded is shown as lost and is taken again
// once it is back. Skipped, with the reason, where PulseAudio cannot start.
#include <QAction>
#include <QLabel>
#include <QLineEdit>

#include <memory>

#include "listen_test_support.h"
#include "pulse_server.h"
#include "readers/kiss_reader.h"
#include "transport/live_run.h"
#include "transport/sound_card_input.h"

using namespace okris;
using namespace okris::testing;

namespace {

constexpr int kWaitMs = 30000;  // a bound for a stuck reception, not a guess at its speed
PulseServer* g_pulse = nullptr;

std::string MonitorId() {
    for (const SoundCardChoice& choice : SoundCardInputs())
        if (choice.id == kPulseSource) return choice.id;
    return {};
}

}  // namespace

class ListenSoundCardTest : public QObject {
    Q_OBJECT

  private slots:
    void init() {
        if (!g_pulse->Reason().empty())
            QSKIP(qPrintable("no PulseAudio server: " + QString::fromStdString(g_pulse->Reason())));
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
        captures_ = dir_->filePath(QStringLiteral("caps"));
        WriteFile(dir_->filePath(QStringLiteral("conf.ini")),
                  ("CAPTURE_PATH=" + captures_ + "\n").toUtf8());
        window_ = std::make_unique<MainWindow>(
            SetupIn(dir_->path(), std::make_unique<ScriptedFileDialog>(), nullptr));
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        QTRY_VERIFY_WITH_TIMEOUT(!MonitorId().empty(), kWaitMs);
    }
    void cleanup() {
        window_.reset();
        dir_.reset();
    }

    void beaconsArriveFromTheSoundCard() {
        const std::filesystem::path audio = g_pulse->Folder() / "pass.raw";
        const QByteArray pass = BeaconAudio(3, 1.0);
        WriteFile(QString::fromStdString(audio.string()), pass);
        ListenSource source;
        source.kind = ListenSource::Kind::kDevice;
        source.device_id = MonitorId();
        QVERIFY(window_->Listen(source, audio::Modem::kAuto, true));
        QTRY_VERIFY_WITH_TIMEOUT(IndicatorText(window_.get()).startsWith("listening"), kWaitMs);
        QVERIFY2(StatusText(window_.get()).startsWith("listening from Remapped Monitor of "),
                 qPrintable(StatusText(window_.get())));

        // Played while the window's loop runs: pacat from a thread of its own.
        std::atomic<int> played{-2};
        std::thread player([&] { played = g_pulse->Play(audio); });
        QTRY_VERIFY_WITH_TIMEOUT(played != -2, kWaitMs);
        player.join();
        QCOMPARE(played.load(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(window_->session().store.RecordCount(), 3, kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(IndicatorText(window_.get()),
                                  QStringLiteral("listening, 3 frames, 3 beacons"), kWaitMs);
        const QString tooltip = IndicatorTooltip(window_.get());
        QVERIFY2(tooltip.contains(": listening, 48000 Hz, level "), qPrintable(tooltip));
        QVERIFY2(tooltip.contains("3 frames, 3 beacons received"), qPrintable(tooltip));
        QVERIFY2(Find<QLineEdit>(window_.get(), "Text2")->text().contains("3"),
                 qPrintable(Find<QLineEdit>(window_.get(), "Text2")->text()));

        const std::string capture = window_->Live()->CapturePath();
        const std::string flac = window_->Live()->AudioInputs().front()->RecordingPath();
        window_->DisconnectKiss();
        // The capture holds the three beacons, as opening it again shows.
        Session reread;
        const ReadSummary summary = ReadKissFile(reread, capture);
        QCOMPARE(summary.beacons, std::int64_t{3});
        QVERIFY(QFileInfo(QString::fromStdString(flac)).size() > 0);
    }

    void removedDeviceIsLostAndTakenAgain() {
        ListenSource source;
        source.kind = ListenSource::Kind::kDevice;
        source.device_id = MonitorId();
        QVERIFY(window_->Listen(source, audio::Modem::kAuto, false));
        QTRY_VERIFY_WITH_TIMEOUT(IndicatorText(window_.get()).startsWith("listening"), kWaitMs);

        QCOMPARE(g_pulse->Pactl(std::string("unload-module ") + kPulseSourceModule), 0);
        QTRY_VERIFY2_WITH_TIMEOUT(IndicatorText(window_.get()).startsWith("device lost"),
                                  qPrintable(IndicatorTooltip(window_.get())), kWaitMs);
        QVERIFY2(IndicatorTooltip(window_.get()).contains("looked for again in "),
                 qPrintable(IndicatorTooltip(window_.get())));
        QVERIFY(window_->LiveConnected());

        QCOMPARE(g_pulse->Pactl(std::string("load-module ") + kPulseSourceModule + " " +
                                kPulseSourceArguments),
                 0);
        QTRY_VERIFY_WITH_TIMEOUT(IndicatorText(window_.get()).startsWith("listening"), kWaitMs);
        window_->DisconnectKiss();
    }

  private:
    std::unique_ptr<QTemporaryDir> dir_;
    QString captures_;
    std::unique_ptr<MainWindow> window_;
};

// The server comes first: Qt Multimedia connects to PULSE_SERVER when the application starts.
int main(int argc, char** argv) {
    PulseServer pulse;
    g_pulse = &pulse;
    if (pulse.Reason().empty()) qputenv("PULSE_SERVER", pulse.ServerAddress().c_str());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    qunsetenv("QT_SCALE_FACTOR");
    qputenv("QT_FONT_DPI", "96");
    int status = 0;
    {
        QApplication app(argc, argv);
        ListenSoundCardTest test;
        status = QTest::qExec(&test, argc, argv);
    }
    pulse.Stop();
    return status;
}
#include "test_listen_sound_card.moc"
