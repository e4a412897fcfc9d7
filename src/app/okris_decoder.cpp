// okris-decoder: the window.
//
//   okris-decoder [FILE...]                  opens the window and reads the capture files
//   okris-decoder --kiss SOURCE [FILE...]    reads the files, then receives live from SOURCE
//   okris-decoder --snapshot PNG [FILE...]   reads the files, writes the window as it would
//                                            appear to PNG and exits (no screen needed with
//                                            QT_QPA_PLATFORM=offscreen)
#include <QApplication>
#include <QFile>
#include <QImage>
#include <QTimer>

#include <cstdio>
#include <string>
#include <vector>

#include "ui/artwork.h"
#include "ui/main_window.h"

namespace {

struct CommandLine {
    QString snapshot_path;    // empty: run the window
    std::string kiss_source;  // empty: no live reception
    std::vector<std::string> files;
    bool ok = true;
};

CommandLine ParseCommandLine(const QStringList& args) {
    CommandLine line;
    bool options_done = false;
    for (qsizetype k = 1; k < args.size(); ++k) {
        const QString& arg = args[k];
        if (!options_done && arg == QLatin1String("--")) {
            options_done = true;
        } else if (!options_done && arg == QLatin1String("--snapshot")) {
            if (k + 1 >= args.size()) {
                std::fprintf(stderr, "okris-decoder: --snapshot needs the path of a PNG file\n");
                line.ok = false;
                return line;
            }
            line.snapshot_path = args[++k];
        } else if (!options_done && arg == QLatin1String("--kiss")) {
            if (k + 1 >= args.size()) {
                std::fprintf(stderr, "okris-decoder: --kiss needs a SOURCE\n");
                line.ok = false;
                return line;
            }
            line.kiss_source = args[++k].toStdString();
        } else if (!options_done && arg.startsWith(QLatin1String("--"))) {
            std::fprintf(stderr, "okris-decoder: unknown option %s\n", qPrintable(arg));
            line.ok = false;
            return line;
        } else {
            line.files.push_back(QFile::encodeName(arg).toStdString());
        }
    }
    return line;
}

int WriteSnapshot(okris::MainWindow& window, const CommandLine& line) {
    // Laid out and painted like the real window, but never mapped on a screen.
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.show();
    window.OpenFiles(line.files);
    QCoreApplication::processEvents();
    const QImage picture = window.RenderClientArea();
    if (!picture.save(line.snapshot_path, "PNG")) {
        std::fprintf(stderr, "okris-decoder: could not write %s\n", qPrintable(line.snapshot_path));
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("okris-decoder"));
    QApplication::setWindowIcon(okris::ProgramIcon());
    const CommandLine line = ParseCommandLine(QCoreApplication::arguments());
    if (!line.ok) {
        std::fprintf(stderr, "usage: okris-decoder [--snapshot PNG] [--kiss SOURCE] [FILE...]\n");
        return 2;
    }

    okris::MainWindow window;
    if (!line.snapshot_path.isEmpty()) return WriteSnapshot(window, line);

    window.show();
    // The files are read once the window is on the screen, with the status line naming each.
    QTimer::singleShot(0, &window, [&window, &line] {
        if (!line.files.empty()) window.OpenFiles(line.files);
        if (!line.kiss_source.empty()) window.ConnectKiss(line.kiss_source);
    });
    return QApplication::exec();
}
