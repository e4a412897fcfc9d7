// The chart view draws what the description says, and its mouse handling maps to records.
#include <qcustomplot.h>

#include <QHelpEvent>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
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

// What a view's plot shows: both axes' ranges, ticks and labels, and the image.
struct PlotState {
    QCPRange keys, values;
    QVector<double> key_ticks, value_ticks;
    QVector<QString> key_labels, value_labels;
    QImage image;
};

PlotState StateOf(okris::ChartView& view) {
    auto* plot = view.findChild<QCustomPlot*>();
    PlotState state;
    state.image = view.grab().toImage();  // lays out and ticks as drawn
    state.keys = plot->xAxis->range();
    state.values = plot->yAxis->range();
    state.key_ticks = plot->xAxis->tickVector();
    state.value_ticks = plot->yAxis->tickVector();
    state.key_labels = plot->xAxis->tickVectorLabels();
    state.value_labels = plot->yAxis->tickVectorLabels();
    return state;
}

// The bars as drawn before they were summarised per block: per pixel column, every record under
// it read, the column filled from zero to its extremes; wider bars one rectangle each.
void PaintBarsRecordByRecord(QPainter& painter, const QCPAxis* key, const QCPAxis* value,
                             const okris::Session& session, int series, int series_count) {
    const okris::ChartDescription& chart = session.display.chart;
    const double width = 0.8 / series_count;
    const double left = -0.4 + (series - 1) * width;
    const QCPRange range = key->range();
    const std::int64_t first =
        std::max<std::int64_t>(1, std::llround(std::ceil(range.lower - 0.5)));
    const std::int64_t last =
        std::min<std::int64_t>(chart.row_count, std::llround(std::floor(range.upper + 0.5)));
    const double base = value->coordToPixel(0.0);
    const auto at = [&](std::int64_t row) {
        return okris::ChartValue(session.store, chart, row, series);
    };
    if (std::abs(key->coordToPixel(width) - key->coordToPixel(0.0)) >= 1.0) {
        for (std::int64_t row = first; row <= last; ++row) {
            const double x0 = key->coordToPixel(static_cast<double>(row) + left);
            const double x1 = key->coordToPixel(static_cast<double>(row) + left + width);
            const double y = value->coordToPixel(at(row));
            painter.drawRect(QRectF(QPointF(std::min(x0, x1), std::min(y, base)),
                                    QPointF(std::max(x0, x1), std::max(y, base))));
        }
        return;
    }
    const double origin = key->coordToPixel(left + width / 2);
    const double per_row = key->coordToPixel(1.0 + left + width / 2) - origin;
    const auto flush = [&](double column, double low, double high) {
        const double y0 = value->coordToPixel(low);
        const double y1 = value->coordToPixel(high);
        painter.drawRect(QRectF(QPointF(column, std::min(y0, y1)),
                                QPointF(column + 1.0, std::max(y0, y1) + 1.0)));
    };
    double column = std::nan("");
    double low = 0;
    double high = 0;
    for (std::int64_t row = first; row <= last; ++row) {
        const double v = at(row);
        const double x = std::floor(origin + per_row * static_cast<double>(row));
        if (x != column) {
            if (!std::isnan(column)) flush(column, low, high);
            column = x;
            low = high = 0;
        }
        low = std::min(low, v);
        high = std::max(high, v);
    }
    if (!std::isnan(column)) flush(column, low, high);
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
        // Records appended later continue the numbering.
        const auto before = static_cast<int>(session.store.RecordCount());
        for (int n = before + 1; n <= before + records; ++n) {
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

    // Live records extend the shown chart in place; it must show what drawing it anew shows.
    void extendedChartEqualsARebuiltOne_data() {
        QTest::addColumn<Style>("style");
        QTest::addColumn<int>("records");
        QTest::addColumn<int>("added");
        QTest::addColumn<double>(
            "added_value");  // every channel of the added records; 0: as before
        QTest::newRow("bars") << Style::Bars << 300 << 120 << 0.0;
        QTest::newRow("bars past the axis threshold") << Style::Bars << 80 << 50 << 0.0;
        QTest::newRow("bars narrower than a pixel") << Style::Bars << 20000 << 777 << 0.0;
        QTest::newRow("bars above the values so far") << Style::Bars << 300 << 5 << 40.0;
        QTest::newRow("bars below zero") << Style::Bars << 20000 << 50 << -7.0;
        QTest::newRow("line") << Style::Line << 300 << 120 << 0.0;
        QTest::newRow("line past the axis threshold") << Style::Line << 60 << 400 << 0.0;
        QTest::newRow("line below the values so far") << Style::Line << 300 << 3 << 1.0;
        QTest::newRow("triple bars") << Style::TripleBars << 30 << 25 << 0.0;
        QTest::newRow("triple bars narrower than a pixel")
            << Style::TripleBars << 9000 << 301 << 0.0;
        QTest::newRow("triple line") << Style::TripleLine << 300 << 1 << 0.0;
        QTest::newRow("triple line above the values so far")
            << Style::TripleLine << 300 << 2 << 30.0;
    }
    void extendedChartEqualsARebuiltOne() {
        QFETCH(Style, style);
        QFETCH(int, records);
        QFETCH(int, added);
        QFETCH(double, added_value);
        okris::Session session;
        Fill(session, records);
        Draw(session, style);
        okris::ChartView extended;
        Show(extended);
        extended.render(session);
        const QPointer<QCPAbstractPlottable> series =
            extended.findChild<QCustomPlot*>()->plottable(0);
        Fill(session, added, /*flat=*/added_value != 0.0, added_value);
        Draw(session, style);
        extended.render(session);
        QVERIFY2(series != nullptr, "the chart was drawn anew, not extended");
        okris::ChartView rebuilt;
        Show(rebuilt);
        rebuilt.render(session);

        const auto compare = [&] {
            const PlotState a = StateOf(extended);
            const PlotState b = StateOf(rebuilt);
            QCOMPARE(a.keys, b.keys);
            QCOMPARE(a.values, b.values);
            QCOMPARE(a.key_ticks, b.key_ticks);
            QCOMPARE(a.key_labels, b.key_labels);
            QCOMPARE(a.value_ticks, b.value_ticks);
            QCOMPARE(a.value_labels, b.value_labels);
            QVERIFY(a.image == b.image);
        };
        compare();
        if (QTest::currentTestFailed()) return;
        // Bar by bar across the join: the last records before and the first ones added.
        for (okris::ChartView* view : {&extended, &rebuilt}) {
            auto* plot = view->findChild<QCustomPlot*>();
            plot->xAxis->setRange(records - 10.5, records + std::min(added, 10) + 0.5);
            plot->replot();
        }
        compare();
        // A line's points themselves.
        auto* a = extended.findChild<QCustomPlot*>();
        auto* b = rebuilt.findChild<QCustomPlot*>();
        QCOMPARE(a->graphCount(), b->graphCount());
        for (int k = 0; k < a->graphCount(); ++k) {
            QCOMPARE(a->graph(k)->data()->size(), records + added);
            QCOMPARE(a->graph(k)->data()->size(), b->graph(k)->data()->size());
            for (int i = 0; i < a->graph(k)->data()->size(); ++i) {
                const QCPGraphData p = *a->graph(k)->data()->at(i);
                const QCPGraphData q = *b->graph(k)->data()->at(i);
                QCOMPARE(p.key, q.key);
                QCOMPARE(p.value, q.value);
            }
        }
    }

    // A SatNOGS import clears the store: as many records or more afterwards are other records.
    void chartOverAClearedStoreIsDrawnAnew() {
        okris::Session session;
        Fill(session, 40);
        Draw(session, Style::Bars);
        okris::ChartView view;
        Show(view);
        view.render(session);
        session.store.Clear();
        Fill(session, 60, /*flat=*/true, 3.0);
        Draw(session, Style::Bars);
        view.render(session);
        okris::ChartView fresh;
        Show(fresh);
        fresh.render(session);
        QCOMPARE(StateOf(view).values, StateOf(fresh).values);
        QVERIFY(view.grab().toImage() == fresh.grab().toImage());
    }

    // Bars narrower than a pixel are summarised per block of records; the pixels must be those
    // of reading every record under each column.
    void barColumnsMatchReadingEveryRecord_data() {
        QTest::addColumn<Style>("style");
        QTest::addColumn<int>("records");
        QTest::addColumn<double>("from");  // the key range shown; 0 for all records
        QTest::addColumn<double>("to");
        QTest::newRow("600 bars") << Style::Bars << 600 << 0.0 << 0.0;
        QTest::newRow("5,000 bars") << Style::Bars << 5000 << 0.0 << 0.0;
        QTest::newRow("100,000 bars") << Style::Bars << 100000 << 0.0 << 0.0;
        QTest::newRow("100,000 bars, zoomed mid-record")
            << Style::Bars << 100000 << 31234.7 << 52345.2;
        QTest::newRow("triple 20,000 bars") << Style::TripleBars << 20000 << 0.0 << 0.0;
        QTest::newRow("triple, zoomed to wide bars")
            << Style::TripleBars << 20000 << 100.2 << 160.9;
    }
    void barColumnsMatchReadingEveryRecord() {
        QFETCH(Style, style);
        QFETCH(int, records);
        QFETCH(double, from);
        QFETCH(double, to);
        okris::Session session;
        Fill(session, records);
        Draw(session, style);
        okris::ChartView view;
        Show(view);
        view.render(session);
        auto* plot = view.findChild<QCustomPlot*>();
        // Bars alone: no axes, grid or legend over them.
        for (QCPAxis* axis : {plot->xAxis, plot->yAxis}) {
            axis->setVisible(false);
            axis->grid()->setVisible(false);
        }
        plot->legend->setVisible(false);
        if (to > from) plot->xAxis->setRange(from, to);
        plot->replot();
        const QImage drawn = plot->grab().toImage();

        const int series_count = style == Style::TripleBars ? 3 : 1;
        for (int k = 0; k < series_count; ++k) plot->plottable(k)->setVisible(false);
        plot->replot();
        const QImage background = plot->grab().toImage();
        QImage expected = background;
        QPainter painter(&expected);
        painter.setClipRect(plot->axisRect()->rect());
        painter.setPen(Qt::NoPen);
        for (int k = 0; k < series_count; ++k) {
            painter.setBrush(plot->plottable(k)->brush());
            PaintBarsRecordByRecord(painter, plot->xAxis, plot->yAxis, session, k + 1,
                                    series_count);
        }
        painter.end();
        QVERIFY(drawn != background);
        QVERIFY(drawn == expected);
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
