// okris-decoder: the window.
//
//   okris-decoder [FILE...]                  opens the window and reads the capture files
//   okris-decoder --kiss SOURCE [FILE...]    reads the files, then receives live from SOURCE
//   okris-decoder --listen AUDIO [FILE...]   reads the files, then listens to device:ID or
//                                            udp:ADDRESS:PORT (both modems)
//   okris-decoder --snapshot PNG [FILE...]   reads the files, writes the window as it would
//                                            appear to PNG and exits (no screen needed with
//                                            QT_QPA_PLATFORM=offscreen)
//   okris-decoder --version                  prints the version
//   okris-decoder --converter-path           prints the converter the "S" button starts (status
//                                            1 when there is none)
#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "build_info.h"
#include "live/listen_source.h"
#include "ui/artwork.h"
#include "ui/main_window.h"
#include "ui/snapshot.h"

namespace {

struct CommandLine {
    QString snapshot_path;    // empty: run the window
    std::string kiss_source;  // empty: no live reception
    std::optional<okris::ListenSource> listen;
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
        } else if (!options_done && arg == QLatin1String("--listen")) {
            const okris::ParsedListenSource parsed =
                okris::ParseListenSource(k + 1 < args.size() ? args[k + 1].toStdString() : "");
            if (!parsed.source) {
                std::fprintf(stderr, "okris-decoder: --listen: %s\n", parsed.error.c_str());
                line.ok = false;
                return line;
            }
            line.listen = parsed.source;
            ++k;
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
    int status = 0;
    // Taken once the files are read and shown; grab() draws the client area itself.
    QTimer::singleShot(0, &window, [&] {
        window.OpenFiles(line.files, [&] {
            const QImage picture = window.RenderClientArea();
            if (!picture.save(line.snapshot_path, "PNG")) {
                std::fprintf(stderr, "okris-decoder: could not write %s\n",
                             qPrintable(line.snapshot_path));
                status = 1;
            }
            QCoreApplication::exit(status);
        });
    });
    QApplication::exec();
    return status;
}

// The options that only print something, answered without a window so that they work where
// there is no display.
std::optional<int> AnswerInformationOption(int argc, char** argv) {
    if (argc != 2) return std::nullopt;
    const std::string_view option = argv[1];
    if (option == "--version") {
        std::printf("okris-decoder %.*s\n", static_cast<int>(okris::kProgramVersion.size()),
                    okris::kProgramVersion.data());
        return 0;
    }
    if (option == "--converter-path") {
        const QCoreApplication core(argc, argv);
        const QString converter = okris::LocateConverter();
        if (converter.isEmpty()) {
            std::fprintf(stderr, "okris-decoder: no converter found\n");
            return 1;
        }
        std::printf("%s\n", qPrintable(converter));
        return 0;
    }
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
    if (const std::optional<int> status = AnswerInformationOption(argc, argv)) return *status;
    // A file-size limit (ulimit -f) must fail a capture write with EFBIG, which the live run
    // survives by keeping the frames, not end the program.
    std::signal(SIGXFSZ, SIG_IGN);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("okris-decoder"));
    QApplication::setWindowIcon(okris::ProgramIcon());
    const CommandLine line = ParseCommandLine(QCoreApplication::arguments());
    if (!line.ok) {
        std::fprintf(
            stderr,
            "usage: okris-decoder [--snapshot PNG] [--kiss SOURCE | --listen AUDIO] [FILE...] | "
            "--version | "
            "--converter-path\n");
        return 2;
    }

    okris::MainWindow window;
    if (!line.snapshot_path.isEmpty()) return WriteSnapshot(window, line);

    window.show();
    // The files are read once the window is on the screen, with the status line naming each.
    QTimer::singleShot(0, &window, [&window, &line] {
        window.OpenFiles(line.files, [&window, &line] {
            if (!line.kiss_source.empty()) window.ConnectKiss(line.kiss_source);
            if (line.listen) window.Listen(*line.listen, okris::audio::Modem::kAuto, false);
        });
    });
    return QApplication::exec();
}
