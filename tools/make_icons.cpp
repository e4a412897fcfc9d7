// make-icons: writes the program icon for the desktop's hicolor theme from the window's own
// artwork, as OUTDIR/scalable/apps/okris-decoder.svg and OUTDIR/NxN/apps/okris-decoder.png.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QString>

#include <cstdio>

#include "ui/artwork.h"

namespace {

constexpr int kSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

// Creates OUTDIR/folder/apps first and only then hands the file's full path to write; a false from
// either step becomes the result.
bool WriteIcon(const QDir& out, const QString& folder, const QString& name, const auto& write) {
    if (!out.mkpath(folder + QStringLiteral("/apps"))) return false;
    return write(out.filePath(folder + QStringLiteral("/apps/") + name));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: make-icons OUTDIR\n", stderr);
        return 2;
    }
    const QDir out(QFile::decodeName(argv[1]));
    // The scalable SVG comes first, and the PNG loop carries on only while ok stays true.
    bool ok = WriteIcon(out, QStringLiteral("scalable"), QStringLiteral("okris-decoder.svg"),
                        [](const QString& path) {
                            QFile file(path);
                            const QByteArray svg = okris::ProgramIconSvg();
                            return file.open(QIODevice::WriteOnly) && file.write(svg) == svg.size();
                        });
    // Because `ok && ...` short-circuits, no later size is attempted after a failure.
    for (int size : kSizes) {
        ok = ok && WriteIcon(out, QStringLiteral("%1x%1").arg(size),
                             QStringLiteral("okris-decoder.png"), [size](const QString& path) {
                                 return okris::ProgramIconImage(size).save(path, "PNG");
                             });
    }
    // The exit code is 1 for a failed write and 2 for wrong usage.
    if (!ok) std::fprintf(stderr, "make-icons: could not write the icons into %s\n", argv[1]);
    return ok ? 0 : 1;
}
