// The chart view draws what the description says, and its mouse handling maps to records.
#include <qcustomplot.h>

#include <QHelpEvent>
#include <QImage>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "model/beacon_builder.h"
#include "model/channel_chart.h"
#include "model/display_state.h"
#include "model/session.h"
#include "ui/chart_view.h"
#include "ui_test_support.h"

namespace {

const QColor kSteelBlue(70, 130, 180);
const QColor kForestGreen(34, 139, 34);
const QColor kMaroon(176, 48, 96);

// How much of the colour a pixel holds over the white background: 1 for the colour itself, about
// 0.5 for a half-covered antialiased pixel, 0 for white or for anything of another hue.
double Coverage(QColor pixel, QColor colour) {
    const int p[] = {pixel.red(), pixel.green(), pixel.blue()};
    const int c[] = {colour.red(), colour.green(), colour.blue()};
    double low = 2.0;
    double high = -1.0;
    for (int i = 0; i < 3; ++i) {
        const double a = (255.0 - p[i]) / (255.0 - c[i]);
        low = std::min(low, a);
        high = std::max(high, a);
    }
    return high - low <= 0.15 && low > 0.05 ? std::min(1.0, (low + high) / 2) : 0.0;
}

// Columns of the plot area that hold the colour at least half strong somewhere.
int ColumnsWith(const QImage& image, const QRect& area, QColor colour) {
    int columns = 0;
    for (int x = area.left(); x <= area.right(); ++x) {
        for (int y = area.top(); y <= area.bottom(); ++y) {
            if (Coverage(image.pixelColor(x, y), colour) >= 0.5) {
                ++columns;
                break;
            }
        }
    }
    return columns;
}

// Pixels' worth of the colour in one column: the thickness of a horizontal line.
double InkInColumn(const QImage& image, const QRect& area, int x, QColor colour) {
    double ink = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        ink += Coverage(image.pixelColor(x, y), colour);
    return ink;
}

enum class Style { Bars, Line, TripleBars, TripleLine };

// Where the axis draws each non-empty tick label, in the plot's coordinates: QCustomPlot puts a
// label's font bounding box beside the axis rect, past the outer tick length and the padding,
// centred on its tick.
QList<QRectF> TickLabelRects(const QCPAxis* axis) {
    const QFontMetrics metrics(axis->tickLabelFont());
    const QRect rect = axis->axisRect()->rect();
    const int distance = std::max({0, axis->tickLengthOut(), axis->subTickLengthOut()}) +
                         axis->tickLabelPadding() + axis->offset();
    const QVector<double> ticks = axis->tickVector();
    const QVector<QString> labels = axis->tickVectorLabels();
    QList<QRectF> rects;
    for (qsizetype i = 0; i < std::min(ticks.size(), labels.size()); ++i) {
        if (labels[i].isEmpty()) continue;
        const QRectF box =
            metrics.boundingRect(0, 0, 0, 0, Qt::TextDontClip | Qt::AlignHCenter, labels[i]);
        const double at = axis->coordToPixel(ticks[i]);
        if (axis->axisType() == QCPAxis::atLeft)
            rects.append(QRectF(rect.left() - distance - box.width(), at - box.height() / 2,
                                box.width(), box.height()));
        else
            rects.append(
                QRectF(at - box.width() / 2, rect.bottom() + distance, box.width(), box.height()));
    }
    return rects;
}

}  // namespace

Q_DECLARE_METATYPE(Style)

class TestChartView : public QObject {
    Q_OBJECT

  private:
    // Records whose every channel swings between 2 and 18 (as near as its raw field comes);
    // record n's time is 00:mm:ss of n.
    static void Fill(okris::Session& session, int records, bool flat = false,
                     double flat_value = 10.0) {
        okris::InitChannelCatalogue(session.display);
        for (int n = 1; n <= records; ++n) {
            okris::BeaconContent content;
            for (int c = 0; c < okris::kChannelCount; ++c)
                content.raw[static_cast<std::size_t>(c)] =
                    okris::RawFieldFor(c, flat ? flat_value : 10.0 + 8.0 * std::sin(n * 0.3 + c));
            okris::AppendRecord(session.store,
                                QStringLiteral("2018-09-26 00:%1:%2")
                                    .arg(n / 60 % 60, 2, 10, QChar('0'))
                                    .arg(n % 60, 2, 10, QChar('0'))
                                    .toStdString(),
                                content);
        }
    }

    static void Draw(okris::Session& session, Style style) {
        session.display.chart_as_bars = style == Style::Bars || style == Style::TripleBars;
        okris::DrawChannelChart(session, 30);
        if (style == Style::TripleBars || style == Style::TripleLine)
            okris::DrawTripleChart(session, 30, 31, 32);
    }

    // MSChart1's size inside Frame1: 10335 x 4335 twips.
    static void Show(okris::ChartView& view) {
        view.resize(689, 289);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
    }

    static QPoint CentreOfRecord(const okris::ChartView& view, std::int64_t record,
                                 std::int64_t rows) {
        const QRect area = view.plotArea();
        const double x = area.left() + (record - 0.5) / static_cast<double>(rows) * area.width();
        return {static_cast<int>(std::lround(x)), area.center().y()};
    }

  private slots:
    void drawsEverySeries_data() {
        QTest::addColumn<Style>("style");
        QTest::addColumn<int>("records");
        QTest::newRow("bars") << Style::Bars << 300;
        QTest::newRow("line") << Style::Line << 300;
        QTest::newRow("triple bars") << Style::TripleBars << 30;
        QTest::newRow("triple line") << Style::TripleLine << 300;
        // 100,000 bars are far narrower than a pixel: the outline must keep them visible.
        QTest::newRow("100,000 bars") << Style::Bars << 100000;
    }

    void drawsEverySeries() {
        QFETCH(Style, style);
        QFETCH(int, records);
        okris::Session session;
        Fill(session, records);
        Draw(session, style);
        okris::ChartView view;
        Show(view);
        view.render(session);
        const QImage image = view.grab().toImage();
        const QRect area = view.plotArea();
        QVERIFY(area.width() > 500 && area.height() > 150);

        const bool triple = style == Style::TripleBars || style == Style::TripleLine;
        const bool bars = style == Style::Bars || style == Style::TripleBars;
        const QColor colours[] = {kSteelBlue, kForestGreen, kMaroon};
        for (int k = 0; k < (triple ? 3 : 1); ++k) {
            const int columns = ColumnsWith(image, area, colours[k]);
            // A line spans the plot; bars leave a fifth of each category free, and three series
            // share the rest.
            const int percent = !bars ? 90 : triple ? 20 : 70;
            const int expected = area.width() * percent / 100;
            QVERIFY2(columns >= expected, qPrintable(QStringLiteral("series %1: %2 of %3 columns")
                                                         .arg(k + 1)
                                                         .arg(columns)
                                                         .arg(area.width())));
        }
    }

    void flatChartLabelsDoNotOverlap_data() {
        QTest::addColumn<Style>("style");
        QTest::addColumn<int>("records");
        QTest::addColumn<double>("value");
        // As the window starts: an empty chart (no legend) first, so the layout moves the axes.
        QTest::addColumn<bool>("after_empty_chart");
        QTest::newRow("line at 0") << Style::Line << 300 << 0.0 << false;
        QTest::newRow("bars at 0") << Style::Bars << 300 << 0.0 << false;
        QTest::newRow("line at 10") << Style::Line << 1000 << 10.0 << false;
        QTest::newRow("triple line at -5") << Style::TripleLine << 100 << -5.0 << false;
        QTest::newRow("line at 0, 3 records") << Style::Line << 3 << 0.0 << false;
        QTest::newRow("line at 0 after an empty chart") << Style::Line << 300 << 0.0 << true;
    }
    void flatChartLabelsDoNotOverlap() {
        QFETCH(Style, style);
        QFETCH(int, records);
        QFETCH(double, value);
        QFETCH(bool, after_empty_chart);
        okris::Session session;
        okris::ChartView view;
        if (after_empty_chart) {
            Fill(session, 0);
            Draw(session, style);
            Show(view);
            view.render(session);
        }
        Fill(session, records, /*flat=*/true, value);
        Draw(session, style);
        Show(view);
        view.render(session);
        view.grab();  // painted as the user sees it
        auto* plot = view.findChild<QCustomPlot*>();
        QVERIFY(plot != nullptr);
        const QList<QRectF> values = TickLabelRects(plot->yAxis);
        const QList<QRectF> times = TickLabelRects(plot->xAxis);
        QVERIFY(values.size() >= 2);
        QVERIFY(!times.isEmpty());
        for (const QRectF& v : values) {
            for (const QRectF& t : times) {
                QVERIFY2(!v.intersects(t), qPrintable(QStringLiteral("(%1,%2 %3x%4) and (%5,%6)")
                                                          .arg(v.x())
                                                          .arg(v.y())
                                                          .arg(v.width())
                                                          .arg(v.height())
                                                          .arg(t.x())
                                                          .arg(t.y())));
            }
        }
    }

    void noRecordsDrawsNoSeries() {
        okris::Session session;
        Fill(session, 0);
        Draw(session, Style::Bars);
        okris::ChartView view;
        Show(view);
        view.render(session);
        const QImage image = view.grab().toImage();
        QCOMPARE(ColumnsWith(image, view.plotArea(), kSteelBlue), 0);
    }

    void chartWithoutRecordsReplacesTheOldOne() {
        okris::Session session;
        Fill(session, 50);
        Draw(session, Style::Line);
        okris::ChartView view;
        Show(view);
        view.render(session);
        session.store.Clear();
        Draw(session, Style::Line);
        view.render(session);
        QCOMPARE(ColumnsWith(view.grab().toImage(), view.plotArea(), kSteelBlue), 0);
    }

    // Pen 30 twips is 2 px at 96 dpi; bars have a hairline outline.
    void lineIsTwoPixelsThick() {
        okris::Session session;
        Fill(session, 50, /*flat=*/true);
        Draw(session, Style::Line);
        okris::ChartView view;
        Show(view);
        QCOMPARE(view.logicalDpiX(), 96);
        view.render(session);
        const QImage image = view.grab().toImage();
        const QRect area = view.plotArea();
        const double ink = InkInColumn(image, area, area.center().x(), kSteelBlue);
        QVERIFY2(std::abs(ink - 2.0) < 0.25, qPrintable(QString::number(ink)));
    }

    void redrawsOnlyANewChart() {
        okris::Session session;
        Fill(session, 40);
        Draw(session, Style::Bars);
        okris::ChartView view;
        Show(view);
        view.render(session);
        const QImage bars = view.grab().toImage();
        session.display.chart_as_bars = false;  // the box alone draws nothing
        view.render(session);
        QCOMPARE(view.grab().toImage(), bars);
        okris::DrawChannelChart(session, 30);
        view.render(session);
        QVERIFY(view.grab().toImage() != bars);
    }

    void clickReportsTheRecordUnderThePointer() {
        okris::Session session;
        Fill(session, 10);
        Draw(session, Style::Bars);
        okris::ChartView view;
        Show(view);
        view.render(session);
        QSignalSpy clicked(&view, &okris::ChartView::recordClicked);
        const QPoint at = CentreOfRecord(view, 3, 10);
        QWidget* plot = view.childAt(at);
        QVERIFY(plot != nullptr);
        QTest::mouseClick(plot, Qt::LeftButton, {}, plot->mapFrom(&view, at));
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(clicked.at(0).at(0).toLongLong(), 3);

        // Below the plot area is no record.
        const QPoint below(at.x(), view.plotArea().bottom() + 5);
        QTest::mouseClick(plot, Qt::LeftButton, {}, plot->mapFrom(&view, below));
        QCOMPARE(clicked.count(), 1);
    }

    void wheelZoomsTheRecordAxisAndDoubleClickShowsAll() {
        okris::Session session;
        Fill(session, 1000);
        Draw(session, Style::Line);
        okris::ChartView view;
        Show(view);
        view.render(session);
        QCOMPARE(view.visibleRecords().first, 0.5);
        QCOMPARE(view.visibleRecords().last, 1000.5);

        const QPoint at = CentreOfRecord(view, 250, 1000);
        QWidget* plot = view.childAt(at);
        const QPoint local = plot->mapFrom(&view, at);
        const auto turn = [&](int notches) {
            for (int step = 0; step < std::abs(notches); ++step) {
                QWheelEvent wheel(local, plot->mapToGlobal(local), QPoint(),
                                  QPoint(0, notches > 0 ? 120 : -120), Qt::NoButton, Qt::NoModifier,
                                  Qt::NoScrollPhase, false);
                QApplication::sendEvent(plot, &wheel);
            }
        };
        turn(-3);  // no further out than all records
        QCOMPARE(view.visibleRecords().first, 0.5);
        QCOMPARE(view.visibleRecords().last, 1000.5);
        turn(5);
        const okris::ChartView::RecordRange zoomed = view.visibleRecords();
        QVERIFY(zoomed.last - zoomed.first < 600);
        QVERIFY(zoomed.first < 250 && zoomed.last > 250);  // around the pointer

        QTest::mouseDClick(plot, Qt::LeftButton, {}, local);
        QCOMPARE(view.visibleRecords().first, 0.5);
        QCOMPARE(view.visibleRecords().last, 1000.5);
    }

    void hoverNamesTheRecord() {
        okris::Session session;
        Fill(session, 10);
        okris::DrawChannelChart(session, 12);  // a temperature: the unit is "\xB0C" in the core
        okris::ChartView view;
        Show(view);
        view.render(session);
        const QPoint at = CentreOfRecord(view, 4, 10);
        QWidget* plot = view.childAt(at);
        const QPoint local = plot->mapFrom(&view, at);
        QHelpEvent hover(QEvent::ToolTip, local, plot->mapToGlobal(local));
        QApplication::sendEvent(plot, &hover);
        const QString text = QToolTip::text();
        QVERIFY2(text.startsWith(QStringLiteral("Record 4\n2018-09-26 00:00:04\nBatt 1 Temp: ")),
                 qPrintable(text));
        QVERIFY2(text.endsWith(QStringLiteral(" \u00B0C")), qPrintable(text));

        // Outside the records the view's own tooltip stays.
        const QPoint axis(at.x(), view.plotArea().bottom() + 8);
        QHelpEvent below(QEvent::ToolTip, plot->mapFrom(&view, axis), view.mapToGlobal(axis));
        QApplication::sendEvent(plot, &below);
        QCOMPARE(QToolTip::text(), QStringLiteral("graphical value"));
    }

    // In the window: the chart follows the load, and a click shows the record it hits.
    void clickInTheWindowMovesTheScrollBar() {
        QTemporaryDir dir;
        okris::MainWindowSetup setup;
        setup.program_folder = dir.path().toStdString();
        okris::MainWindow window(std::move(setup));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QString path = dir.filePath(QStringLiteral("pass.kss"));
        QVERIFY(!okris::testing::WriteFile(
                     path, okris::testing::CaptureBytes(okris::testing::NumberedBeacons(10)))
                     .isEmpty());
        window.OpenFiles({path.toStdString()});

        auto* view = okris::testing::Find<okris::ChartView>(&window, QStringLiteral("MSChart1"));
        QVERIFY(view != nullptr);
        QVERIFY(ColumnsWith(view->grab().toImage(), view->plotArea(), kSteelBlue) > 0);
        auto* scroll = okris::testing::Find<QScrollBar>(&window, QStringLiteral("HScroll1"));
        QCOMPARE(scroll->value(), 1);

        const QPoint at = CentreOfRecord(*view, 7, 10);
        QWidget* plot = view->childAt(at);
        QTest::mouseClick(plot, Qt::LeftButton, {}, plot->mapFrom(view, at));
        QCOMPARE(scroll->value(), 7);
        QCOMPARE(okris::testing::Find<QLineEdit>(&window, QStringLiteral("Text2"))->text(),
                 QStringLiteral("#7 / 10"));
    }
};

OKRIS_UI_TEST_MAIN(TestChartView)
#include "test_chart_view.moc"
