// Shared by the window benchmarks: the capture size, the capture file and a shown window whose
// start-up folder is the benchmark's own.
#pragma once

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QString>

#include <cstdint>
#include <memory>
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

}  // namespace okris::bench
