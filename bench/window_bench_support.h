// Shared by the window benchmarks: the capture size, the capture file and a shown window whose
// start-up folder is the benchmark's own.
#pragma once

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QString>
#include <QTimer>

#include <sys/socket.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "ui/main_window.h"

namespace okris::bench {

// Beacons in the benchmark's capture: OKRIS_BENCH_BEACONS when set, else 100,000.
inline int CaptureBeacons() {
    const int n = qEnvironmentVariableIntValue("OKRIS_BENCH_BEACONS");
    return n > 0 ? n : 100000;
}

// The file's name, or "" when it could not be written whole.
inline std::string WriteCapture(const QString& path, const std::vector<std::uint8_t>& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size()))
        return {};
    return QFile::encodeName(path).toStdString();
}

// The window's setup with `folder` as its start-up folder (conf.ini, default image folder).
inline MainWindowSetup SetupIn(const QString& folder) {
    MainWindowSetup setup;
    setup.program_folder = QFile::encodeName(folder).toStdString();
    return setup;
}

inline std::unique_ptr<MainWindow> ShownWindow(const QString& folder) {
    auto window = std::make_unique<MainWindow>(SetupIn(folder));
    window->show();
    QApplication::processEvents();
    return window;
}

// Opens the files and returns once the window has merged and shown them.
inline void OpenAndWait(MainWindow& window, const std::vector<std::string>& paths) {
    QEventLoop loop;
    QObject::connect(&window, &MainWindow::loadFinished, &loop, &QEventLoop::quit);
    window.OpenFiles(paths);
    if (window.LoadRunning()) loop.exec();
}

// Sends every byte to the socket; false once the peer is gone.
inline bool SendAll(int fd, std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n <= 0) return false;
        bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
    return true;
}

// Runs the event loop until `done` or `wait`; a timer ticking every `tick` keeps it from sleeping
// past the moment `done` turns true.
template <typename Done>
bool PumpUntil(Done done, std::chrono::steady_clock::duration wait,
               std::chrono::milliseconds tick) {
    QTimer ticker;
    ticker.start(tick);
    const auto until = std::chrono::steady_clock::now() + wait;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

}  // namespace okris::bench
