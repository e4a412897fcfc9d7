// The snapshot converter run as its own process, the way the window starts it.

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// The path comes from the build's OKRIS_BIN_DIR. initTestCase fails at once if the program is not
// there.
const QString kConverter = QStringLiteral(OKRIS_BIN_DIR "/nconvert");
constexpr QRgb kBackground = 0xfff0f0f0;  // 240, 240, 240

// exit_code stays -1 and both outputs stay empty when the process could not run or did not end
// normally.
struct Run {
    int exit_code = -1;
    QByteArray out;
    QByteArray err;
};

// Waits with no time limit (-1), so a converter that hangs hangs the test.
Run Convert(const QStringList& arguments) {
    QProcess process;
    process.start(kConverter, arguments);
    Run run;
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit) return run;
    run.exit_code = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

// Asks for PNG output, 240,240,240 as the transparent colour, at most 256 colours, no output, and
// -D. As keepsTheBitmapWithoutDeleteOption shows, -D is what removes the bitmap.
QStringList SnapshotArguments(const QString& bitmap) {
    return {"-out",    "png", "-transpcolor", "240", "240", "240",
            "-colors", "256", "-quiet",       "-D",  bitmap};
}

// Background with a few control-like shapes: few colours, as a window usually has.
QImage FewColourPicture() {
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(kBackground);
    for (int x = 5; x < 20; ++x) image.setPixel(x, 10, qRgb(0, 0, 255));
    image.setPixel(1, 1, qRgb(241, 240, 240));  // next to the background, must stay opaque
    image.setPixel(2, 2, qRgb(0, 0, 0));
    return image;
}

// Far more than 256 colours, with background pixels among them.
QImage ManyColourPicture() {
    // The gradient qRgb(x, 4y, (x+y) % 256) over 256 × 64 pixels holds far more than 256 colours.
    QImage image(256, 64, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, qRgb(x, y * 4, (x + y) % 256));
    }
    // The first 30 pixels of row 0 become exactly the background. Pixel (40, 1) is one step off it
    // in blue.
    for (int x = 0; x < 30; ++x) image.setPixel(x, 0, kBackground);
    image.setPixel(40, 1, qRgb(240, 240, 241));
    return image;
}

QSet<QRgb> DistinctColours(const QImage& image) {
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) colours.insert(image.pixel(x, y));
    }
    return colours;
}

}  // namespace

class NconvertTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { QVERIFY2(QFile::exists(kConverter), qPrintable(kConverter)); }
    // Runs before each test function, so every test gets its own new folder. Replacing dir_
    // deletes the previous one.
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
    }

    // Only the last extension is replaced, blanks stay, and a folder named bmp is left alone.
    void convertsBesideTheBitmap_data() {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("bitmap");
        QTest::addColumn<QString>("png");
        QTest::newRow("plain") << ""
                               << "pass1.bmp"
                               << "pass1.png";
        QTest::newRow("only the last dot") << ""
                                           << "capture.2018.bmp"
                                           << "capture.2018.png";
        QTest::newRow("blanks") << "my shots"
                                << "pass 1.bmp"
                                << "pass 1.png";
        QTest::newRow("bmp in the folder name") << "bmp"
                                                << "x.bmp"
                                                << "x.png";
    }
    void convertsBesideTheBitmap() {
        QFETCH(QString, folder);
        QFETCH(QString, bitmap);
        QFETCH(QString, png);
        const QDir target(dir_->filePath(folder));
        QVERIFY(QDir().mkpath(target.path()));
        const QImage source = FewColourPicture();
        QVERIFY(source.save(target.filePath(bitmap), "BMP"));

        const Run run = Convert(SnapshotArguments(target.filePath(bitmap)));

        QCOMPARE(run.exit_code, 0);
        QVERIFY2(run.out.isEmpty() && run.err.isEmpty(), run.out + run.err);  // -quiet
        // With -D the bitmap is gone and the PNG is the only file left in the folder.
        QVERIFY(!QFile::exists(target.filePath(bitmap)));
        QCOMPARE(target.entryList(QDir::Files), QStringList{png});
        const QImage result(target.filePath(png));
        // Indexed8 follows from the limit of 256 colours.
        QCOMPARE(result.format(), QImage::Format_Indexed8);
        QCOMPARE(result.size(), source.size());
        for (int y = 0; y < source.height(); ++y) {
            for (int x = 0; x < source.width(); ++x) {
                // Background pixels must come back with alpha 0 and their colour unchanged. The
                // few other colours must come back exact, since no reduction is needed.
                const QRgb expected =
                    source.pixel(x, y) == kBackground ? 0x00f0f0f0 : source.pixel(x, y);
                QCOMPARE(result.pixel(x, y), expected);
            }
        }
    }

    void reducesManyColoursAndKeepsTheTransparentOneExact() {
        const QString bitmap = dir_->filePath("many.bmp");
        const QImage source = ManyColourPicture();
        // More than 256 colours forces the converter to reduce them.
        QVERIFY(DistinctColours(source).size() > 256);
        QVERIFY(source.save(bitmap, "BMP"));

        QCOMPARE(Convert(SnapshotArguments(bitmap)).exit_code, 0);

        const QImage result(dir_->filePath("many.png"));
        QVERIFY(!result.isNull());
        QVERIFY(result.colorCount() <= 256);
        QVERIFY(DistinctColours(result).size() <= 256);
        // Pixels (0, 0) and (29, 0) are the first and last of the 30 background pixels.
        QCOMPARE(qAlpha(result.pixel(0, 0)), 0);
        QCOMPARE(qAlpha(result.pixel(29, 0)), 0);
        QCOMPARE(qAlpha(result.pixel(40, 1)), 255);  // one off the transparent colour
        int transparent = 0;
        for (int y = 0; y < result.height(); ++y) {
            for (int x = 0; x < result.width(); ++x) transparent += qAlpha(result.pixel(x, y)) == 0;
        }
        // Exactly 30 pixels are transparent. Only exact matches count, and no gradient pixel
        // equals 240,240,240: x = 240 and 4y = 240 would need y = 60, where blue is (240 + 60) %
        // 256 = 44.
        QCOMPARE(transparent, 30);
        // Reduction keeps the picture close: the median cut error stays small for a gradient.
        QVERIFY(qAbs(qRed(result.pixel(200, 40)) - 200) <= 24);
        QVERIFY(qAbs(qGreen(result.pixel(200, 40)) - 160) <= 24);
    }

    // Without -D, -transpcolor or -colors, the bitmap stays beside the new PNG.
    void keepsTheBitmapWithoutDeleteOption() {
        const QString bitmap = dir_->filePath("keep.bmp");
        QVERIFY(FewColourPicture().save(bitmap, "BMP"));
        QCOMPARE(Convert({"-out", "png", "-quiet", bitmap}).exit_code, 0);
        QVERIFY(QFile::exists(bitmap));
        QVERIFY(QFile::exists(dir_->filePath("keep.png")));
    }

    // A PNG already there holding junk is overwritten. Reading back 40 × 30 shows it became the
    // picture.
    void replacesAnExistingPng() {
        const QString bitmap = dir_->filePath("again.bmp");
        QFile old(dir_->filePath("again.png"));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("not a picture");
        old.close();
        QVERIFY(FewColourPicture().save(bitmap, "BMP"));
        QCOMPARE(Convert(SnapshotArguments(bitmap)).exit_code, 0);
        QCOMPARE(QImage(dir_->filePath("again.png")).size(), QSize(40, 30));
    }

    // Exit code 2 means the input could not be read, and 3 means the PNG could not be written
    // because a folder already has its name.
    void reportsWithoutLosingTheBitmap_data() {
        QTest::addColumn<QString>("case_name");
        QTest::addColumn<int>("exit_code");
        QTest::newRow("not a picture") << "garbage" << 2;
        QTest::newRow("png name taken by a folder") << "blocked" << 3;
    }
    void reportsWithoutLosingTheBitmap() {
        QFETCH(QString, case_name);
        QFETCH(int, exit_code);
        const QString bitmap = dir_->filePath(case_name + ".bmp");
        if (case_name == "garbage") {
            QFile file(bitmap);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // Only a few bytes starting with BM, too short to be a picture.
            file.write("BM but nothing else");
        } else {
            QVERIFY(FewColourPicture().save(bitmap, "BMP"));
            QVERIFY(QDir(dir_->path()).mkdir(case_name + ".png"));
        }

        const Run run = Convert(SnapshotArguments(bitmap));

        QCOMPARE(run.exit_code, exit_code);
        QVERIFY(run.err.startsWith("nconvert: "));
        QVERIFY(QFile::exists(bitmap));
        // isFile, not exists: in the blocked case the folder named like the PNG is still there,
        // but no PNG file may have been written.
        QVERIFY(!QFileInfo(dir_->filePath(case_name + ".png")).isFile());
    }

    // Every malformed command line must end with code 1, a message on stderr, and nothing on
    // stdout.
    void rejectsBadArguments_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("no file") << QStringList{"-out", "png", "-quiet"};
        QTest::newRow("two files") << QStringList{"-out", "png", "a.bmp", "b.bmp"};
        QTest::newRow("unknown option") << QStringList{"-resize", "a.bmp"};
        QTest::newRow("other format") << QStringList{"-out", "jpg", "a.bmp"};
        QTest::newRow("colour out of range")
            << QStringList{"-transpcolor", "240", "256", "0", "a.bmp"};
        QTest::newRow("colour missing") << QStringList{"-transpcolor", "240", "240"};
        QTest::newRow("too many colours") << QStringList{"-colors", "257", "a.bmp"};
        QTest::newRow("colours not a number") << QStringList{"-colors", "many", "a.bmp"};
    }
    void rejectsBadArguments() {
        QFETCH(QStringList, arguments);
        const Run run = Convert(arguments);
        QCOMPARE(run.exit_code, 1);
        QVERIFY(run.err.startsWith("nconvert: "));
        QVERIFY(run.out.isEmpty());
    }

  private:
    std::unique_ptr<QTemporaryDir> dir_;
};

// Creates a non-GUI application object and runs the private slots in the order they are declared.
QTEST_GUILESS_MAIN(NconvertTest)
#include "test_nconvert.moc"
