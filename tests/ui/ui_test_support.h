// Shared by the window's Qt Test suites: an offscreen 96 dpi main, capture files built from
// channel values, a scripted open dialog and lookup of controls by their names.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QString>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/beacon_builder.h"
#include "readers/kiss_framing.h"
#include "ui/file_dialog.h"
#include "ui/main_window.h"

// Offscreen, one device pixel per pixel and 96 dpi, whatever the machine running the tests has.
#define OKRIS_UI_TEST_MAIN(TestClass)                       \
    int main(int argc, char** argv) {                       \
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) \
            qputenv("QT_QPA_PLATFORM", "offscreen");        \
        qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");          \
        qunsetenv("QT_SCALE_FACTOR");                       \
        qputenv("QT_FONT_DPI", "96");                       \
        QApplication app(argc, argv);                       \
        TestClass test;                                     \
        return QTest::qExec(&test, argc, argv);             \
    }

namespace okris::testing {

// One beacon: its reception time and the raw field of every channel.
struct TestBeacon {
    std::string capture_time;
    BeaconContent content;
};

// Beacon k (from 0) has the raw field 100 + 7 * k + channel in every channel, so records differ
// in every value; times are one minute apart.
inline std::vector<TestBeacon> NumberedBeacons(int count) {
    std::vector<TestBeacon> beacons(static_cast<std::size_t>(count));
    for (int k = 0; k < count; ++k) {
        TestBeacon& b = beacons[static_cast<std::size_t>(k)];
        b.capture_time = QStringLiteral("2018-09-26 %1:%2:00")
                             .arg(10 + k / 60, 2, 10, QLatin1Char('0'))
                             .arg(k % 60, 2, 10, QLatin1Char('0'))
                             .toStdString();
        b.content.pwr_time1 = ToBcd(18, 9, 26, 10, k % 60, 1);
        b.content.pwr_time2 = ToBcd(18, 9, 26, 10, k % 60, 2);
        b.content.acb_time1 = ToBcd(18, 9, 26, 10, k % 60, 3);
        b.content.acb_time2 = ToBcd(18, 9, 26, 10, k % 60, 4);
        for (ChannelIndex i = 0; i < kChannelCount; ++i)
            b.content.raw[static_cast<std::size_t>(i)] = 100 + 7 * k + i;
    }
    return beacons;
}

// A KISS capture: a timestamp frame before each beacon.
inline QByteArray CaptureBytes(const std::vector<TestBeacon>& beacons) {
    std::vector<std::uint8_t> bytes;
    for (const TestBeacon& b : beacons) {
        std::vector<std::uint8_t> stamp{9};
        stamp.insert(stamp.end(), b.capture_time.begin(), b.capture_time.end());
        AppendKissFrame(bytes, stamp);
        AppendKissFrame(bytes, BuildBeaconFrame(b.content));
    }
    return QByteArray(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<qsizetype>(bytes.size()));
}

inline QString WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) return {};
    return path;
}

inline std::string Utf8(const QString& s) {
    return s.toStdString();
}

// Answers the open dialog, the folder chooser and the save dialog from a script and notes what
// they were asked.
class ScriptedFileDialog : public FileDialog {
  public:
    std::deque<DialogResult> answers;
    std::vector<QStringList> asked_filters;
    std::deque<QString> folder_answers;  // an empty one, or none left: cancelled
    QStringList asked_folder_starts;
    std::deque<QString> save_answers;  // an empty one, or none left: cancelled
    std::vector<QStringList> asked_save_filters;
    QStringList asked_save_starts;  // the paths proposed

    QString ChooseSaveFile(QWidget*, const QString&, const QString& start,
                           const QStringList& name_filters) override {
        asked_save_filters.push_back(name_filters);
        asked_save_starts << start;
        if (save_answers.empty()) return {};
        QString answer = save_answers.front();
        save_answers.pop_front();
        return answer;
    }

    QString ChooseFolder(QWidget*, const QString&, const QString& start) override {
        asked_folder_starts << start;
        if (folder_answers.empty()) return {};
        QString answer = folder_answers.front();
        folder_answers.pop_front();
        return answer;
    }

    DialogResult ChooseFiles(QWidget*, const QStringList& name_filters) override {
        asked_filters.push_back(name_filters);
        if (answers.empty()) return DialogResult{DialogResult::Kind::Cancelled, {}};
        DialogResult answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

// The clock that paces loads, moved only by the test: every reading adds `step`. With no step the
// window never pumps events during a load, so no test depends on the machine's speed.
struct TestClock {
    std::chrono::milliseconds step{0};
    std::chrono::steady_clock::time_point now{};
};

inline SteadyClock ClockOf(std::shared_ptr<TestClock> clock) {
    return [clock] {
        const auto t = clock->now;
        clock->now += clock->step;
        return t;
    };
}

// The window's start-up folder (conf.ini, default image folder), optionally its dialog, and the
// clock that paces its loads (a stopped one unless given).
inline MainWindowSetup SetupIn(const QString& folder, std::unique_ptr<FileDialog> dialog = {},
                               std::shared_ptr<TestClock> clock = {}) {
    MainWindowSetup setup;
    setup.program_folder = QFile::encodeName(folder).toStdString();
    setup.file_dialog = std::move(dialog);
    setup.clock = ClockOf(clock ? std::move(clock) : std::make_shared<TestClock>());
    return setup;
}

template <typename Widget>
Widget* Find(QWidget* window, const QString& name) {
    return window->findChild<Widget*>(name);
}

// A bound for a stuck load, not a guess at how long a good one takes.
inline constexpr int kLoadTimeoutMs = 60000;

// Runs `start` and waits until the load it started is merged and shown; true at once when it
// started none.
template <typename Start>
[[nodiscard]] bool LoadsAndWaits(MainWindow& window, Start start) {
    QSignalSpy finished(&window, &MainWindow::loadFinished);
    start();
    return !window.LoadRunning() || finished.wait(kLoadTimeoutMs);
}
[[nodiscard]] inline bool OpenAndWait(MainWindow& window, const std::vector<std::string>& paths) {
    return LoadsAndWaits(window, [&] { window.OpenFiles(paths); });
}

// A capture whose reading the test holds open: a FIFO with the test's end open for writing, so a
// load that reads it runs on until Release, however long the test takes.
class HeldCapture {
  public:
    explicit HeldCapture(const QString& path) : path_(path) {
        if (mkfifo(QFile::encodeName(path).constData(), 0600) == 0)
            fd_ = ::open(QFile::encodeName(path).constData(), O_RDWR);
    }
    ~HeldCapture() { Release(); }
    HeldCapture(const HeldCapture&) = delete;
    HeldCapture& operator=(const HeldCapture&) = delete;

    bool Held() const { return fd_ >= 0; }
    const QString& path() const { return path_; }
    // Ends the capture once the load has it open: a FIFO opened for reading with no writer left
    // would wait for one for ever. The wait is bounded, for a load that never came to it.
    void Release() {
        if (fd_ < 0) return;
        static_cast<void>(WaitOpened());
        ::close(fd_);
        fd_ = -1;
    }

    // Whether the load has come to the capture and opened it.
    [[nodiscard]] bool WaitOpened() const {
        return QTest::qWaitFor([this] { return Openers() >= 2; }, kLoadTimeoutMs);
    }

  private:
    // Open descriptors of this process on the FIFO: the test's own end and the load's.
    int Openers() const {
        std::error_code error;
        const std::filesystem::path fifo =
            std::filesystem::canonical(QFile::encodeName(path_).toStdString(), error);
        int count = 0;
        for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
            std::error_code link_error;
            if (std::filesystem::read_symlink(entry.path(), link_error) == fifo) ++count;
        }
        return count;
    }

    QString path_;
    int fd_ = -1;
};

// The status line's whole text: one too wide for the line is cut there and whole in its tooltip.
inline QString StatusText(const QWidget* window) {
    const auto* line = window->findChild<const QLineEdit*>(QStringLiteral("Text4"));
    return line->toolTip().isEmpty() ? line->text() : line->toolTip();
}

inline QString Indexed(const char* array, int i) {
    return QStringLiteral("%1(%2)").arg(QLatin1String(array)).arg(i);
}

// Generous: a bound for a stuck converter, not a guess at how long a good one takes.
inline constexpr int kConverterTimeoutMs = 30000;

// A converter script that first notes its process id beside the bitmap (".pid"), then runs until
// its input is closed and converts.
inline constexpr const char* kConverterWaitingForInput =
    R"(echo $$ > "${11%.bmp}.pid"; read line; : > "${11%.bmp}.png")";

// A stand-in for the snapshot converter: a shell script at `path` that gets the converter's
// arguments (the bitmap is the last of 11). Returns the path, or empty when it was not written.
inline QString WriteFakeConverter(const QString& path, const QString& script,
                                  bool executable = true) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write("#!/bin/sh\n" + script.toUtf8() + "\n") < 0)
        return {};
    file.close();
    QFileDevice::Permissions permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    if (executable) permissions |= QFileDevice::ExeOwner;
    return file.setPermissions(permissions) ? path : QString();
}

// Runs `act` on the first modal dialog of type T once it shows (a modal dialog's exec() blocks
// the test); gives up after 2,000 polls.
template <typename T>
void WhenModal(std::function<void(T*)> act) {
    auto* timer = new QTimer;
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, tries, act] {
        if (auto* dialog = dynamic_cast<T*>(QApplication::activeModalWidget())) {
            timer->deleteLater();
            act(dialog);
        } else if (++*tries > 2000) {
            timer->deleteLater();
        }
    });
    timer->start(10);
}

}  // namespace okris::testing
