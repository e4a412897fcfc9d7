// Listening in the window: File > Listen to audio input... with its UDP choice receives a pass
// sent in datagrams on 127.0.0.1 into a capture and the records, remembers AUDIO_SOURCE, keeps the
// audio as FLAC when asked (also when nothing was decoded), replaces a KISS connection and is
// replaced by one, and tells a sound card that is not there as lost and looked for.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "listen_test_support.h"
#include "live/listen_watch.h"
#include "settings/startup_settings.h"
#include "transport/live_run.h"
#include "ui/listen_dialog.h"
#include "ui/live_indicator.h"

using namespace okris;
using namespace okris::testing;

namespace {

constexpr int kWaitMs = 30000;  // a bound for a stuck reception, not a guess at its speed

// A bound and closed UDP port on the loopback, or one kept bound by the object.
class LoopbackUdpPort {
  public:
    explicit LoopbackUdpPort(bool keep) : fd_(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        if (!keep) Close();
    }
    ~LoopbackUdpPort() { Close(); }
    std::uint16_t port() const { return port_; }

  private:
    void Close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    int fd_;
    std::uint16_t port_ = 0;
};

// Bytes waiting for the socket bound to 127.0.0.1:`port`.
std::size_t ReceiveQueue(std::uint16_t port) {
    std::ifstream table("/proc/net/udp");
    std::string line;
    std::getline(table, line);
    char wanted[16];
    std::snprintf(wanted, sizeof wanted, "0100007F:%04X", port);
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues;
        fields >> slot >> local >> remote >> state >> queues;
        if (local == wanted) return std::stoul(queues.substr(queues.find(':') + 1), nullptr, 16);
    }
    return 0;
}

// Sends `audio` to 127.0.0.1:`port` in datagrams of 2,048 bytes, letting the window's loop read
// them as they come so that none overflows the socket's buffer.
void SendDatagrams(std::uint16_t port, const QByteArray& audio) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(port);
    constexpr qsizetype kDatagram = 2048;
    for (qsizetype at = 0; at < audio.size(); at += kDatagram) {
        for (int k = 0; k < 5000 && ReceiveQueue(port) > (32u << 10); ++k)
            QCoreApplication::processEvents();
        const qsizetype n = std::min(kDatagram, audio.size() - at);
        ::sendto(fd, audio.constData() + at, static_cast<std::size_t>(n), 0,
                 reinterpret_cast<const sockaddr*>(&to), sizeof to);
    }
    ::close(fd);
    for (int k = 0; k < 5000 && ReceiveQueue(port) > 0; ++k) QCoreApplication::processEvents();
}

// Runs `answer` on the Listen dialog once it is open (inside its exec).
void AnswerListenDialog(QWidget* window, std::function<void(ListenDialog&)> answer,
                        bool* shown = nullptr) {
    QTimer::singleShot(0, window, [window, answer = std::move(answer), shown] {
        auto* dialog = window->findChild<ListenDialog*>(QStringLiteral("ListenDialog"));
        if (!dialog || !dialog->isVisible()) return;
        if (shown) *shown = true;
        answer(*dialog);
    });
}

void ChooseUdp(ListenDialog& d, const QString& address, int port, bool keep_audio) {
    d.findChild<QRadioButton*>(QStringLiteral("UdpChoice"))->click();
    d.findChild<QLineEdit*>(QStringLiteral("UdpAddress"))->setText(address);
    d.findChild<QSpinBox*>(QStringLiteral("UdpPort"))->setValue(port);
    d.findChild<QCheckBox*>(QStringLiteral("KeepAudio"))->setChecked(keep_audio);
    d.findChild<QPushButton*>(QStringLiteral("ListenButton"))->click();
}

}  // namespace

class ListenWindowTest : public QObject {
    Q_OBJECT

  private slots:
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
        captures_ = dir_->filePath(QStringLiteral("caps"));
        WriteFile(dir_->filePath(QStringLiteral("conf.ini")),
                  ("CAPTURE_PATH=" + captures_ + "\n").toUtf8());
        warnings_.clear();
    }
    void cleanup() {
        window_.reset();
        dir_.reset();
    }

    void udpChoiceReceivesThePass() {
        OpenWindow();
        const LoopbackUdpPort free_port(false);
        const std::uint16_t port = free_port.port();
        bool shown = false;
        AnswerListenDialog(
            window_.get(), [&](ListenDialog& d) { ChooseUdp(d, "127.0.0.1", port, false); },
            &shown);
        window_->findChild<QAction*>(QStringLiteral("MnuListenAudio"))->trigger();
        QVERIFY(shown);
        QVERIFY(window_->LiveConnected());
        const QString source = QStringLiteral("udp:127.0.0.1:%1").arg(port);
        QVERIFY2(StatusText(window_.get())
                     .startsWith("listening on " + source + ", recording into okris-live-"),
                 qPrintable(StatusText(window_.get())));
        QVERIFY(IndicatorText(window_.get()).startsWith("listening, 0 frames, 0 beacons"));
        auto* signal = Find<QWidget>(window_.get(), "SignalDock");
        QVERIFY(signal->isVisible());
        QCOMPARE(Remembered().audio_source, Utf8(source));

        SendDatagrams(port, BeaconAudio(3));
        QTRY_COMPARE_WITH_TIMEOUT(window_->session().store.RecordCount(), 3, kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(IndicatorText(window_.get()),
                                  QStringLiteral("listening, 3 frames, 3 beacons"), kWaitMs);
        // The level of the last half second: the silence after the pass, once the datagrams
        // after the last frame are read too (the last record can come before them).
        QTRY_VERIFY2_WITH_TIMEOUT(IndicatorTooltip(window_.get())
                                      .startsWith(source + ": listening, 48000 Hz, level silence"),
                                  qPrintable(IndicatorTooltip(window_.get())), kWaitMs);
        const QString tooltip = IndicatorTooltip(window_.get());
        QVERIFY2(tooltip.contains("3 frames, 3 beacons received"), qPrintable(tooltip));
        // The records are the pass's beacons, in order, and the capture holds them.
        const std::string capture = window_->Live()->CapturePath();
        QCOMPARE(QString::fromStdString(window_->session().workspace.InputPath),
                 QString::fromStdString(capture));

        auto* stop = window_->findChild<QAction*>(QStringLiteral("MnuDisconnect"));
        QCOMPARE(stop->text(), QStringLiteral("Stop listening"));
        stop->trigger();
        QVERIFY(!window_->LiveConnected());
        QVERIFY(!signal->isVisible());
        const QString name = QFileInfo(QString::fromStdString(capture)).fileName();
        QCOMPARE(StatusText(window_.get()),
                 "stopped listening; " + name + " holds what was received");
        QVERIFY(QFileInfo(QString::fromStdString(capture)).size() > 0);
        QVERIFY(QDir(captures_).entryList({"*.flac"}, QDir::Files).isEmpty());
    }

    // The audio is kept although nothing in it decoded: the empty capture goes, the FLAC stays.
    void keptAudioStaysWhenNothingWasDecoded() {
        OpenWindow();
        const LoopbackUdpPort free_port(false);
        AnswerListenDialog(window_.get(), [&](ListenDialog& d) {
            ChooseUdp(d, "127.0.0.1", free_port.port(), true);
        });
        window_->findChild<QAction*>(QStringLiteral("MnuListenAudio"))->trigger();
        QVERIFY(window_->LiveConnected());
        const QString capture = QString::fromStdString(window_->Live()->CapturePath());
        const QString flac = capture.chopped(4) + ".flac";
        QVERIFY2(StatusText(window_.get()).contains(" and " + QFileInfo(flac).fileName()),
                 qPrintable(StatusText(window_.get())));
        SendDatagrams(free_port.port(), QByteArray(48000 * 2, '\0'));  // a second of silence
        window_->DisconnectKiss();
        QCOMPARE(StatusText(window_.get()),
                 "stopped listening; nothing was received: the empty capture " +
                     QFileInfo(capture).fileName() + " was removed; the audio is in " +
                     QFileInfo(flac).fileName());
        QVERIFY(!QFileInfo::exists(capture));
        QVERIFY(QFileInfo(flac).size() > 0);
    }

    void dialogOffersTheRememberedSource_data() {
        QTest::addColumn<QString>("remembered");  // AUDIO_SOURCE
        QTest::addColumn<bool>("udp");            // the UDP choice is checked
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("device");  // the device offered
        QTest::newRow("none") << "" << true << "127.0.0.1" << 7355 << "";
        QTest::newRow("udp") << "udp:127.0.0.1:7400" << true << "127.0.0.1" << 7400 << "";
        QTest::newRow("udp ipv6") << "udp:[::1]:7356" << true << "::1" << 7356 << "";
        QTest::newRow("device not connected")
            << "device:usb-card" << false << "127.0.0.1" << 7355 << "usb-card (not connected)";
        QTest::newRow("invalid") << "device:" << true << "127.0.0.1" << 7355 << "";
        QTest::newRow("host name") << "udp:localhost:9" << true << "127.0.0.1" << 7355 << "";
    }
    void dialogOffersTheRememberedSource() {
        QFETCH(QString, remembered);
        QFETCH(bool, udp);
        QFETCH(QString, address);
        QFETCH(int, port);
        QFETCH(QString, device);
        WriteFile(dir_->filePath(QStringLiteral("conf.ini")),
                  ("AUDIO_SOURCE=" + remembered + "\n").toUtf8());
        OpenWindow();
        bool shown = false;
        bool udp_checked = false;
        QString shown_address, shown_device;
        int shown_port = 0;
        AnswerListenDialog(
            window_.get(),
            [&](ListenDialog& d) {
                udp_checked = d.findChild<QRadioButton*>(QStringLiteral("UdpChoice"))->isChecked();
                shown_address = d.findChild<QLineEdit*>(QStringLiteral("UdpAddress"))->text();
                shown_port = d.findChild<QSpinBox*>(QStringLiteral("UdpPort"))->value();
                shown_device =
                    d.findChild<QComboBox*>(QStringLiteral("AudioDevice"))->currentText();
                d.reject();
            },
            &shown);
        window_->findChild<QAction*>(QStringLiteral("MnuListenAudio"))->trigger();
        QVERIFY(shown);
        QCOMPARE(udp_checked, udp);
        QCOMPARE(shown_address, address);
        QCOMPARE(shown_port, port);
        QCOMPARE(shown_device, device);
        QVERIFY(!window_->LiveConnected());
        QCOMPARE(Remembered().audio_source, Utf8(remembered));  // unchanged by a cancel
    }

    // A sound card that is not there listens all the same: lost, and looked for.
    void missingDeviceIsLookedFor() {
        OpenWindow();
        ListenSource source;
        source.kind = ListenSource::Kind::kDevice;
        source.device_id = "no-such-card";
        QVERIFY(window_->Listen(source, audio::Modem::kAuto, true));
        QVERIFY(window_->LiveConnected());
        QVERIFY2(StatusText(window_.get())
                     .endsWith("; the device is not there (not among the system's audio "
                               "inputs): looked for every 3 s"),
                 qPrintable(StatusText(window_.get())));
        QCOMPARE(IndicatorText(window_.get()), QStringLiteral("device lost, 0 frames, 0 beacons"));
        QVERIFY2(IndicatorTooltip(window_.get())
                     .startsWith("no-such-card: device lost (not among the system's audio "
                                 "inputs), looked for again in "),
                 qPrintable(IndicatorTooltip(window_.get())));
        QCOMPARE(window_->Live()->Status().audio_inputs.front().view.state,
                 ListenState::DeviceLost);
        QCOMPARE(Remembered().audio_source, std::string("device:no-such-card"));
        // No audio came, so no FLAC was made; the empty capture goes at the stop.
        window_->DisconnectKiss();
        QVERIFY(QDir(captures_).entryList(QDir::Files).isEmpty());
    }

    // One live source at a time, one indicator: each command replaces the other's run.
    void listenAndConnectReplaceEachOther() {
        OpenWindow();
        const LoopbackUdpPort udp(false);
        const LoopbackUdpPort tcp(false);  // nobody listens there over TCP either
        const std::string kiss = "127.0.0.1:" + std::to_string(tcp.port());
        auto* stop = window_->findChild<QAction*>(QStringLiteral("MnuDisconnect"));
        QVERIFY(window_->ConnectKiss(kiss));
        QCOMPARE(stop->text(), QStringLiteral("Disconnect"));
        ListenSource source;
        source.port = udp.port();
        QVERIFY(window_->Listen(source, audio::Modem::kG3ruh9600, false));
        QVERIFY(window_->Live()->AudioInputs().size() == 1);
        QVERIFY(window_->Live()->Status().links.empty());
        QCOMPARE(stop->text(), QStringLiteral("Stop listening"));
        QVERIFY(IndicatorText(window_.get()).startsWith("listening"));
        QVERIFY(Find<QWidget>(window_.get(), "SignalDock")->isVisible());
        QVERIFY(window_->ConnectKiss(kiss));
        QVERIFY(window_->Live()->AudioInputs().empty());
        QVERIFY(!Find<QWidget>(window_.get(), "SignalDock")->isVisible());
        QCOMPARE(window_->Live()->Status().links.size(), std::size_t{1});
        QCOMPARE(stop->text(), QStringLiteral("Disconnect"));
        QVERIFY(!IndicatorText(window_.get()).startsWith("listening"));
        QCOMPARE(window_->findChildren<QWidget*>(QStringLiteral("LiveIndicator")).size(), 1);
        // The port binds again: the run listening on it is gone.
        QVERIFY(window_->Listen(source, audio::Modem::kAuto, false));
        QCOMPARE(Remembered().kiss_source, kiss);
        QCOMPARE(Remembered().audio_source, source.Text());
    }

    // An address that cannot be bound: nothing listens, nothing is remembered or left behind.
    void portTakenIsRefused() {
        OpenWindow();
        const LoopbackUdpPort taken(true);
        ListenSource source;
        source.port = taken.port();
        QVERIFY(!window_->Listen(source, audio::Modem::kAuto, true));
        QVERIFY(!window_->LiveConnected());
        QCOMPARE(warnings_.size(), 1);
        QVERIFY2(warnings_.front().startsWith("Not listening to " +
                                              QString::fromStdString(source.Text()) +
                                              ": cannot receive on "),
                 qPrintable(warnings_.front()));
        QVERIFY2(StatusText(window_.get()).startsWith("not listening: cannot receive on "),
                 qPrintable(StatusText(window_.get())));
        QCOMPARE(Remembered().audio_source, std::string());
        QVERIFY(QDir(captures_).entryList(QDir::Files).isEmpty());
    }

  private:
    void OpenWindow() {
        MainWindowSetup setup =
            SetupIn(dir_->path(), std::make_unique<ScriptedFileDialog>(), nullptr);
        setup.messages.warn = [this](QWidget*, const QString& text) { warnings_ << text; };
        window_ = std::make_unique<MainWindow>(std::move(setup));
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    }
    StartupSettings Remembered() const {
        StartupSettings settings;
        ApplySettingsFile(Utf8(dir_->filePath(QStringLiteral("conf.ini"))), settings);
        return settings;
    }

    std::unique_ptr<QTemporaryDir> dir_;
    QString captures_;
    std::unique_ptr<MainWindow> window_;
    QStringList warnings_;
};

// No sound system: the device list is empty whatever the machine has, so the dialog's choices
// are the test's own.
int main(int argc, char** argv) {
    qputenv("PULSE_SERVER", "unix:/nonexistent/okris-test-no-pulse");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    qunsetenv("QT_SCALE_FACTOR");
    qputenv("QT_FONT_DPI", "96");
    QApplication app(argc, argv);
    ListenWindowTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_listen_window.moc"
