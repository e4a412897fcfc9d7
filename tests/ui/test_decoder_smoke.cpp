// The real okris-decoder under Xvfb: --snapshot writes the window with the file loaded.
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>

#include <set>

#include "ui/form_layout.h"
#include "ui_test_support.h"

using namespace okris;
using namespace okris::testing;

namespace {

// The decoder built in this build tree, which initTestCase requires to be executable.
const QString kDecoder = QStringLiteral(OKRIS_BIN_DIR "/okris-decoder");

// A value box's rectangle in the picture (the tab panel's corner is where its rows count from).
QRect ValueBoxInPicture(ChannelIndex channel) {
    // Channel rows are placed relative to the tab panel, so the box is shifted by the panel's
    // top-left to land in picture coordinates.
    return form::ToPixels(form::ChannelRowOf(channel).value_box)
        .translated(form::ToPixels(form::kTabPanel).topLeft());
}

// Compares every pixel of the area, right and bottom edges included: a 10 by 4 area compares 40
// pixels.
int DifferingPixels(const QImage& a, const QImage& b, QRect area) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) n += a.pixel(x, y) != b.pixel(x, y);
    return n;
}

}  // namespace

class DecoderSmokeTest : public QObject {
    Q_OBJECT

  private slots:
    // Runs once: the whole test is skipped without xvfb-run and fails if the decoder has not been
    // built.
    void initTestCase() {
        xvfb_run_ = QStandardPaths::findExecutable(QStringLiteral("xvfb-run"));
        if (xvfb_run_.isEmpty()) QSKIP("xvfb-run is not installed (Debian package xvfb)");
        QVERIFY2(QFileInfo(kDecoder).isExecutable(), "build the okris-decoder target first");
    }

    void snapshotShowsTheLoadedRecord() {
        // Two captures alike but for channel 5 of the record on display.
        std::vector<TestBeacon> beacons = NumberedBeacons(2);
        const QString plain = WriteFile(dir_.filePath("plain.kss"), CaptureBytes(beacons));
        // Only the first beacon changes, and it is the record on display after loading.
        beacons[0].content.raw[5] += 200;
        const QString changed = WriteFile(dir_.filePath("changed.kss"), CaptureBytes(beacons));
        QVERIFY(!plain.isEmpty() && !changed.isEmpty());

        const QImage a = Snapshot(plain, "plain.png");
        const QImage b = Snapshot(changed, "changed.png");
        // Both pictures must have the window's fixed size of 718 by 695.
        QCOMPARE(a.size(), QSize(718, 695));
        QCOMPARE(b.size(), QSize(718, 695));

        std::set<QRgb> colours;
        // Every third pixel in both directions is sampled; more than 20 distinct colours means the
        // picture has content.
        for (int y = 0; y < a.height(); y += 3)
            for (int x = 0; x < a.width(); x += 3) colours.insert(a.pixel(x, y));
        QVERIFY2(colours.size() > 20, "the picture is blank");

        // Channel 5's box shows its value; the other boxes on the tab in front do not change.
        QVERIFY(DifferingPixels(a, b, ValueBoxInPicture(5)) > 5);
        for (ChannelIndex i = 0; i <= 39; ++i)
            if (i != 5) QCOMPARE(DifferingPixels(a, b, ValueBoxInPicture(i)), 0);

        // The identification of the satellite, in blue.
        int blue = 0;
        const QRect label6 = form::ToPixels(form::kLabel6);
        for (int y = label6.top(); y <= label6.bottom(); ++y) {
            for (int x = label6.left(); x <= label6.right(); ++x) {
                const QColor c = a.pixelColor(x, y);
                // A pixel counts as blue when blue is above 150 while red and green are both below
                // 100.
                blue += c.blue() > 150 && c.red() < 100 && c.green() < 100;
            }
        }
        QVERIFY2(blue > 20, "no identification in Label6");
    }

  private:
    // Runs the decoder under xvfb-run and reads the picture it wrote; after a timeout it returns a
    // null image, so the size check then fails.
    QImage Snapshot(const QString& capture, const QString& png_name) {
        const QString png = dir_.filePath(png_name);
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        // A fixed 96 dpi keeps the text and the boxes at the sizes the picture coordinates assume.
        env.insert(QStringLiteral("QT_FONT_DPI"), QStringLiteral("96"));
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.setWorkingDirectory(dir_.path());
        // -a chooses a free display number, and -s gives the virtual screen 1280 by 1024 at 24
        // bits.
        process.start(xvfb_run_, {QStringLiteral("-a"), QStringLiteral("-s"),
                                  QStringLiteral("-screen 0 1280x1024x24"), kDecoder,
                                  QStringLiteral("--snapshot"), png, capture});
        if (!process.waitForFinished(120000)) {
            process.kill();
            qWarning("okris-decoder did not finish");
            return {};
        }
        // A non-zero exit is only warned about; the picture is still read, and a missing one fails
        // the checks that follow.
        if (process.exitCode() != 0) qWarning("okris-decoder exited with %d", process.exitCode());
        return QImage(png);
    }

    // One folder serves the whole test object, so both captures and both pictures share it.
    QTemporaryDir dir_;
    QString xvfb_run_;
};

OKRIS_UI_TEST_MAIN(DecoderSmokeTest)
#include "test_decoder_smoke.moc"
