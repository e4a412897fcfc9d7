// The live audio panel: the level meter's words for quiet, good and clipping audio, the colour map
// sized and filled from the monitor, the modem's marks, and drawing only what changed.
#include <qcustomplot.h>

#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <cmath>
#include <vector>

#include "signal_monitor/generated_audio.h"
#include "signal_monitor/signal_monitor.h"
#include "signal_monitor/waterfall_colours.h"
#include "ui/level_meter_view.h"
#include "ui/signal_panel.h"
#include "ui/waterfall_view.h"
#include "ui_test_support.h"

// Lets Modem be a QTest data column and be read back by QFETCH.
Q_DECLARE_METATYPE(okris::audio::Modem)

namespace {

using okris::SignalMonitor;
using okris::SignalPanel;
using okris::audio::Modem;

// Looks up the plot by name, then the colour map inside it; returns null if either is missing, so
// callers can QVERIFY the result.
QCPColorMap* ColourMapOf(SignalPanel& panel) {
    auto* plot = panel.findChild<QCustomPlot*>(QStringLiteral("waterfall"));
    if (!plot) return nullptr;
    return plot->findChild<QCPColorMap*>(QStringLiteral("waterfallColours"));
}

// A row counts as filled when its first cell is not NaN; empty rows hold NaN in every cell.
int FilledCellRows(QCPColorMapData& cells) {
    int rows = 0;
    // Checking column 0 alone is enough because rows are filled or emptied whole.
    for (int y = 0; y < cells.valueSize(); ++y) rows += std::isnan(cells.cell(0, y)) ? 0 : 1;
    return rows;
}

}  // namespace

class SignalPanelTest : public QObject {
    Q_OBJECT

  private slots:
    // The object names asserted here are the ones the other tests and the window look up.
    void namedForTheWindow() {
        SignalPanel panel;
        QCOMPARE(panel.objectName(), QStringLiteral("signalPanel"));
        QVERIFY(panel.findChild<QWidget*>(QStringLiteral("levelMeter")));
        QVERIFY(panel.findChild<QCustomPlot*>(QStringLiteral("waterfall")));
        QVERIFY(ColourMapOf(panel));
    }

    // Each row gives the meter label's words and the tooltip, which shows the same level with the
    // advice in parentheses.
    void meterSaysWhatToDo_data() {
        QTest::addColumn<std::vector<std::int16_t>>("samples");
        QTest::addColumn<QString>("words");
        QTest::addColumn<QString>("tooltip");
        // An empty sample list gives "no audio", while a second of zeros is "silence"; neither
        // shows a dBFS figure.
        QTest::newRow("no audio") << std::vector<std::int16_t>{} << "no audio"
                                  << "no audio";
        QTest::newRow("silence") << std::vector<std::int16_t>(48000, 0)
                                 << "silence  too low: raise the receiver's volume (or open its "
                                    "squelch)"
                                 << "silence (too low)";
        // A 200-step sine: 20 log10(200 / sqrt 2 / 32768) = -47.3 dBFS.
        QTest::newRow("quiet") << okris::test::Tone(48000, 1200, 200, 1.0)
                               << "-47 dBFS  too low: raise the receiver's volume (or open its "
                                  "squelch)"
                               << "-47 dBFS (too low)";
        // 3000: -23.8 dBFS.
        QTest::newRow("good") << okris::test::Tone(48000, 2200, 3000, 1.0) << "-24 dBFS  good"
                              << "-24 dBFS (good)";
        // Twice full scale, cut flat: of the 40 samples a period, 26 (36 to 144 degrees and the
        // same below) have |sin| over 32400 / 65536 = 0.494.
        QTest::newRow("clipping") << okris::test::Tone(48000, 1200, 65536, 1.0)
                                  << "-1 dBFS  clipping: lower the receiver's volume"
                                  << "-1 dBFS, 65.0 % clipped (clipping)";
    }
    void meterSaysWhatToDo() {
        QFETCH(std::vector<std::int16_t>, samples);
        QFETCH(QString, words);
        QFETCH(QString, tooltip);
        // At 48 kHz each row's one second of samples fills the monitor's window.
        SignalMonitor monitor(48000);
        monitor.Add(samples);
        SignalPanel panel;
        // The modem does not affect the meter; kAuto is only a value to pass.
        panel.Show(monitor, Modem::kAuto);
        auto* meter = panel.findChild<QWidget*>(QStringLiteral("levelMeter"));
        QVERIFY(meter);
        auto* label = meter->findChild<QLabel*>(QStringLiteral("levelWords"));
        QVERIFY(label);
        QCOMPARE(label->text(), words);
        QCOMPARE(meter->toolTip(), tooltip);
    }

    void barFillsToTheLevelInTheAdvicesColour_data() {
        QTest::addColumn<double>("rms_dbfs");
        QTest::addColumn<int>("advice");
        QTest::addColumn<int>("filled");  // of 200 columns: (rms + 60) / 60
        QTest::addColumn<QColor>("colour");
        // Worked numbers: -30 gives (30 / 60) of 200 = 100 columns, -51 gives 9 / 60 of 200 = 30,
        // -3 gives 57 / 60 of 200 = 190, and -90 falls below the bar and fills none.
        QTest::newRow("good") << -30.0 << static_cast<int>(okris::LevelAdvice::kGood) << 100
                              << QColor(0, 160, 0);
        QTest::newRow("too low") << -51.0 << static_cast<int>(okris::LevelAdvice::kTooLow) << 30
                                 << QColor(230, 160, 0);
        QTest::newRow("clipping") << -3.0 << static_cast<int>(okris::LevelAdvice::kClipping) << 190
                                  << QColor(210, 0, 0);
        QTest::newRow("below the bar")
            << -90.0 << static_cast<int>(okris::LevelAdvice::kTooLow) << 0 << QColor(230, 160, 0);
    }
    void barFillsToTheLevelInTheAdvicesColour() {
        QFETCH(double, rms_dbfs);
        QFETCH(int, advice);
        QFETCH(int, filled);
        QFETCH(QColor, colour);
        okris::LevelBar bar;
        bar.resize(201, 14);  // 200 columns inside the frame's last pixel
        // The peak tick at the far right, out of the way.
        bar.Show({rms_dbfs, 0.0, 0.0, static_cast<okris::LevelAdvice>(advice)});
        const QImage image = bar.grab().toImage();
        int columns = 0;
        // Scans the middle row of the 14-pixel bar from column 1 to 194, stopping short of the
        // right edge where the peak tick is drawn.
        for (int x = 1; x < 195; ++x) columns += image.pixelColor(x, 7) == colour ? 1 : 0;
        // The first column is the frame; the one at the too-low mark may be dotted over.
        QVERIFY2(std::abs(columns - std::max(filled - 1, 0)) <= 2,
                 qPrintable(QStringLiteral("%1 columns").arg(columns)));
    }

    // Rates from 8 to 192 kHz; the last 48 kHz row hears seven seconds into a monitor keeping
    // five, so the oldest audio must fall out.
    void colourMapFollowsTheMonitor_data() {
        QTest::addColumn<int>("sample_rate");
        QTest::addColumn<int>("seconds_kept");
        QTest::addColumn<double>("seconds_heard");
        QTest::newRow("8 kHz, a second") << 8000 << 30 << 1.0;
        QTest::newRow("48 kHz, half a second") << 48000 << 30 << 0.5;
        QTest::newRow("48 kHz, more than kept") << 48000 << 5 << 7.0;
        QTest::newRow("192 kHz, a second") << 192000 << 30 << 1.0;
    }
    void colourMapFollowsTheMonitor() {
        QFETCH(int, sample_rate);
        QFETCH(int, seconds_kept);
        QFETCH(double, seconds_heard);
        SignalMonitor monitor(sample_rate, seconds_kept);
        auto samples = okris::test::Noise(sample_rate, 300, seconds_heard);
        // The newest 0.2 s holds a loud 2200 Hz tone.
        const auto tone = okris::test::Tone(sample_rate, 2200, 20000, 0.2);
        // Overwrites the tail of the noise with the tone, so the tone is the newest audio; the
        // cast is for iterator arithmetic.
        std::copy(tone.begin(), tone.end(), samples.end() - static_cast<long>(tone.size()));
        monitor.Add(samples);
        const okris::Waterfall& rows = monitor.WaterfallRows();

        SignalPanel panel;
        panel.Show(monitor, Modem::kAfsk1200);
        QCPColorMap* map = ColourMapOf(panel);
        QVERIFY(map);
        QCPColorMapData& cells = *map->data();
        QCOMPARE(cells.keySize(), rows.Bins());
        // Ten rows a second, so a monitor keeping 30 s reserves 300 rows, filled or not.
        QCOMPARE(cells.valueSize(), seconds_kept * 10);
        QCOMPARE(cells.keyRange().lower, 0.0);
        QCOMPARE(cells.keyRange().upper, rows.TopHz());
        // Compared with a tolerance because the lower edge is computed in floating point: for 300
        // rows it is -(299 × 0.1) = -29.9 s.
        QVERIFY(std::abs(cells.valueRange().lower - -(seconds_kept * 10 - 1) * 0.1) < 1e-9);
        QCOMPARE(cells.valueRange().upper, 0.0);
        QCOMPARE(FilledCellRows(cells), rows.Rows());
        QVERIFY(rows.Rows() > 0);

        // The newest row is at the top, the oldest kept one below the empty rows.
        const int top = cells.valueSize() - 1;
        // The filled rows sit at the top of the map: with 300 rows and 10 filled, the oldest is at
        // index 290 and the newest at 299.
        const int oldest = cells.valueSize() - rows.Rows();
        for (int x = 0; x < rows.Bins(); ++x) {
            QCOMPARE(cells.cell(x, top), static_cast<double>(rows.Row(rows.Rows() - 1)[x]));
            QCOMPARE(cells.cell(x, oldest), static_cast<double>(rows.Row(0)[x]));
        }
        double key = 0;
        double value = 0;
        // The tone's bin is 2200 Hz divided by the bin width, rounded; its cell centre must fall
        // within half a bin of 2200 Hz, at time 0 on the top row.
        const auto tone_bin = static_cast<int>(std::lround(2200.0 / rows.BinHz()));
        cells.cellToCoord(tone_bin, top, &key, &value);
        QVERIFY(std::abs(key - 2200.0) <= rows.BinHz() / 2);
        QCOMPARE(value, 0.0);

        // The colour scale is the range WaterfallColourRange computes from the same rows, and the
        // loud tone reaches within 1 dB of its top.
        const okris::DbRange colours = okris::WaterfallColourRange(rows);
        QCOMPARE(map->dataRange().lower, colours.low);
        QCOMPARE(map->dataRange().upper, colours.high);
        QVERIFY(cells.cell(tone_bin, top) > colours.high - 1.0);
    }

    // Two vertical lines mark the 1200 modem's tones, a shaded 0 to 6000 Hz rectangle marks the
    // 9600 band, and auto shows both.
    void marksFollowTheModem_data() {
        QTest::addColumn<Modem>("modem");
        QTest::addColumn<QList<double>>("tones");
        QTest::addColumn<QList<double>>("band");  // from, to; empty: none
        QTest::newRow("1200") << Modem::kAfsk1200 << QList<double>{1200.0, 2200.0}
                              << QList<double>{};
        QTest::newRow("9600") << Modem::kG3ruh9600 << QList<double>{} << QList<double>{0.0, 6000.0};
        QTest::newRow("auto") << Modem::kAuto << QList<double>{1200.0, 2200.0}
                              << QList<double>{0.0, 6000.0};
    }
    void marksFollowTheModem() {
        QFETCH(Modem, modem);
        QFETCH(QList<double>, tones);
        QFETCH(QList<double>, band);
        SignalMonitor monitor(48000);
        monitor.Add(okris::test::Noise(48000, 1000, 0.5));
        SignalPanel panel;
        // Another modem first: its marks must go.
        const Modem other = modem == Modem::kAfsk1200 ? Modem::kG3ruh9600 : Modem::kAfsk1200;
        panel.Show(monitor, other);
        panel.Show(monitor, modem);
        auto* plot = panel.findChild<QCustomPlot*>(QStringLiteral("waterfall"));
        QVERIFY(plot);

        QList<double> lines;
        QList<double> rectangle;
        // Every item on the plot must be a vertical line or the one rectangle; anything else
        // fails.
        for (int i = 0; i < plot->itemCount(); ++i) {
            QCPAbstractItem* item = plot->item(i);
            if (auto* line = qobject_cast<QCPItemStraightLine*>(item)) {
                QCOMPARE(line->point1->coords().x(), line->point2->coords().x());
                lines.append(line->point1->coords().x());
            } else if (auto* rect = qobject_cast<QCPItemRect*>(item)) {
                QVERIFY(rectangle.isEmpty());
                rectangle = {rect->topLeft->coords().x(), rect->bottomRight->coords().x()};
                QVERIFY(rect->brush().color().alpha() < 128);  // the waterfall shows through
            } else {
                QFAIL("an item that is not a mark");
            }
        }
        QCOMPARE(lines, tones);
        QCOMPARE(rectangle, band);
    }

    // Replots are counted through afterReplot: repeats with nothing new must not draw, new rows or
    // a new modem must.
    void drawsAgainOnlyWhenSomethingChanged() {
        SignalMonitor monitor(48000);
        monitor.Add(okris::test::Tone(48000, 1200, 3000, 1.0));
        SignalPanel panel;
        panel.resize(500, 300);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        auto* plot = panel.findChild<QCustomPlot*>(QStringLiteral("waterfall"));
        QVERIFY(plot);
        panel.Show(monitor, Modem::kAfsk1200);
        // Lets the drawing from the first Show finish before the spy starts counting.
        QCoreApplication::processEvents();
        QSignalSpy replots(plot, &QCustomPlot::afterReplot);

        // The same monitor and the same modem twice: nothing to draw.
        panel.Show(monitor, Modem::kAfsk1200);
        panel.Show(monitor, Modem::kAfsk1200);
        QCoreApplication::processEvents();
        QCOMPARE(replots.count(), 0);

        monitor.Add(okris::test::Tone(48000, 1200, 3000, 0.05));  // half a row: nothing new
        panel.Show(monitor, Modem::kAfsk1200);
        QCoreApplication::processEvents();
        QCOMPARE(replots.count(), 0);

        // The second 0.05 s completes a 0.1 s row, so exactly one replot follows.
        monitor.Add(okris::test::Tone(48000, 1200, 3000, 0.05));
        panel.Show(monitor, Modem::kAfsk1200);
        QCoreApplication::processEvents();
        QCOMPARE(replots.count(), 1);

        // Only the modem changes here, which alters the marks and so draws again.
        panel.Show(monitor, Modem::kAuto);
        QCoreApplication::processEvents();
        QCOMPARE(replots.count(), 2);
    }

    void clearEmptiesAndShowFillsAgain() {
        SignalMonitor monitor(48000);
        monitor.Add(okris::test::Tone(48000, 1200, 3000, 1.0));
        SignalPanel panel;
        panel.Show(monitor, Modem::kAfsk1200);
        QCPColorMap* map = ColourMapOf(panel);
        QVERIFY(map);
        // One second at 48 kHz makes ten rows of 0.1 s.
        QCOMPARE(FilledCellRows(*map->data()), 10);

        // Clear empties every row and puts the meter back to "no audio".
        panel.Clear();
        QCOMPARE(FilledCellRows(*map->data()), 0);
        QCOMPARE(panel.findChild<QLabel*>(QStringLiteral("levelWords"))->text(),
                 QStringLiteral("no audio"));

        // The same monitor, unchanged: shown again after a clear.
        panel.Show(monitor, Modem::kAfsk1200);
        // The unchanged monitor is drawn again in full, so Clear does not leave the panel skipping
        // it as already shown.
        QCOMPARE(FilledCellRows(*map->data()), 10);
        QCOMPARE(panel.findChild<QLabel*>(QStringLiteral("levelWords"))->text(),
                 QStringLiteral("-24 dBFS  good"));

        // A monitor at another rate: the map takes its layout.
        SignalMonitor slower(8000, 10);
        slower.Add(okris::test::Tone(8000, 1200, 3000, 0.3));
        panel.Show(slower, Modem::kAfsk1200);
        // The column count comes from the new monitor's bins, not the 48 kHz layout.
        QCOMPARE(map->data()->keySize(), slower.WaterfallRows().Bins());
        // Ten seconds kept at ten rows a second gives 100 rows.
        QCOMPARE(map->data()->valueSize(), 100);
        // 0.3 s of audio fills three rows.
        QCOMPARE(FilledCellRows(*map->data()), 3);
    }
};

OKRIS_UI_TEST_MAIN(SignalPanelTest)
#include "test_signal_panel.moc"
