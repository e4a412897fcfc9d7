// The chart view draws what the description says, and its mouse handling maps to records.
#include <qcustomplot.h>

#include <QClipboard>
#include <QFile>
#include <QHelpEvent>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>
#include <QWheelEvent>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "chart_test_support.h"
#include "model/beacon_builder.h"
#include "model/channel_chart.h"
#include "model/display_state.h"
#include "model/session.h"
#include "ui/chart_view.h"
#include "ui/windows1252.h"
#include "ui_test_support.h"

namespace {

using okris::testing::Every;
using okris::testing::FillAt;
using okris::testing::TimeText;
using okris::testing::Utc;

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

// A value that wanders slowly with a faster ripple: per pixel column the band's extremes differ.
// Every channel alike.
double Wandering(std::int64_t n, int) {
    return 10.0 + 6.0 * std::sin(static_cast<double>(n) * 2e-4) +
           2.0 * std::sin(static_cast<double>(n) * 0.7);
}

// Each channel its own phase, so series of two channels do not hide each other.
double WanderingPerChannel(std::int64_t n, int channel) {
    return 10.0 + 6.0 * std::sin(static_cast<double>(n) * 0.05 + channel);
}

// Battery 1 Volt (V); Batt 1 Temp is in degrees Celsius, Battery 2 Volt in V again.
constexpr okris::ChannelIndex kBattery1Volt = 5;
constexpr okris::ChannelIndex kBattery2Volt = 4;
constexpr okris::ChannelIndex kBatt1Temp = 12;

// Battery 1 Volt's chart on this axis, as the "T" box leaves it.
void DrawOnAxis(okris::Session& session, bool bars, okris::ChartAxis axis) {
    session.display.chart_as_bars = bars;
    session.display.chart_axis = axis;
    okris::DrawChannelChart(session, kBattery1Volt);
    session.display.chart.axis = axis;
}

// A band is translucent: its colour covers the white behind it about this much (a third or more).
constexpr double kBandCoverage = 0.25;

// The extent of the colour in one column of the image: the first and last row holding it at
// least `strength` strong (half by default), or nullopt.
std::optional<std::pair<int, int>> InkRows(const QImage& image, const QRect& area, int x,
                                           QColor colour, double strength = 0.5) {
    std::optional<std::pair<int, int>> rows;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        if (Coverage(image.pixelColor(x, y), colour) < strength) continue;
        if (!rows) rows = std::make_pair(y, y);
        rows->second = y;
    }
    return rows;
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

    // Only the data drawn: no axes, grid or legend over it.
    static void HideAllButTheData(QCustomPlot* plot) {
        for (QCPAxis* axis : {plot->xAxis, plot->yAxis}) {
            axis->setVisible(false);
            axis->grid()->setVisible(false);
        }
        plot->legend->setVisible(false);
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
        // Up to 10,000 records: above, the chart draws a band per column instead (see
        // manyPointsDrawTheirBandPerColumn).
        QTest::newRow("10,000 bars") << Style::Bars << 10000 << 0.0 << 0.0;
        QTest::newRow("10,000 bars, zoomed mid-record") << Style::Bars << 10000 << 3123.7 << 5234.2;
        QTest::newRow("triple 9,000 bars") << Style::TripleBars << 9000 << 0.0 << 0.0;
        QTest::newRow("triple, zoomed to wide bars") << Style::TripleBars << 9000 << 100.2 << 160.9;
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
        HideAllButTheData(plot);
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

    // The time axis labels its ticks by the span shown, a date always among them; each label
    // names its tick's time.
    void timeAxisLabelsCarryADate_data() {
        QTest::addColumn<qint64>("start");
        QTest::addColumn<qint64>("step");
        QTest::addColumn<int>("records");
        QTest::addColumn<QString>("form");  // every label matches it
        const QString time_of_day =
            QStringLiteral("^(\\d{4}-\\d{2}-\\d{2} )?\\d{2}:\\d{2}(:\\d{2})?$");
        QTest::newRow("minutes") << qint64(Utc(2019, 3, 4, 10, 7)) << qint64(7) << 90
                                 << time_of_day;
        QTest::newRow("a day") << qint64(Utc(2019, 3, 4, 1, 0)) << qint64(600) << 130
                               << time_of_day;
        // The first record on a round time: its tick sits at the plot's left edge.
        QTest::newRow("a day from midnight")
            << qint64(Utc(2019, 3, 4)) << qint64(600) << 140 << time_of_day;
        QTest::newRow("a month") << qint64(Utc(2019, 3, 4)) << qint64(7200) << 360
                                 << QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$");
        QTest::newRow("two years") << qint64(Utc(2018, 9, 26)) << qint64(3 * 86400) << 240
                                   << QStringLiteral("^\\d{4}-\\d{2}$");
    }
    void timeAxisLabelsCarryADate() {
        QFETCH(qint64, start);
        QFETCH(qint64, step);
        QFETCH(int, records);
        QFETCH(QString, form);
        okris::Session session;
        FillAt(session, Every(start, step, records), Wandering);
        DrawOnAxis(session, /*bars=*/false, okris::ChartAxis::Time);
        okris::ChartView view;
        Show(view);
        view.render(session);
        const PlotState state = StateOf(view);
        QVERIFY2(state.key_ticks.size() >= 2, qPrintable(QString::number(state.key_ticks.size())));
        QCOMPARE(state.key_labels.size(), state.key_ticks.size());
        const QRegularExpression pattern(form);
        const QRegularExpression date(QStringLiteral("\\d{4}-\\d{2}"));
        bool dated = false;
        for (qsizetype i = 0; i < state.key_ticks.size(); ++i) {
            const QString& label = state.key_labels[i];
            const double tick = state.key_ticks[i];
            QVERIFY2(pattern.match(label).hasMatch(), qPrintable(label));
            QVERIFY(tick >= state.keys.lower && tick <= state.keys.upper);
            // "2019-03-04 10:08:00" holds "10:08", "03-04 10:08", "2019-03" alike.
            const QString full = QString::fromStdString(TimeText(std::llround(tick)));
            QVERIFY2(full.contains(label), qPrintable(label + QStringLiteral(" at ") + full));
            dated = dated || date.match(label).hasMatch();
        }
        QVERIFY2(dated, qPrintable(state.key_labels.join(QStringLiteral(", "))));
        // And drawn: QCustomPlot leaves out a label that the plot's edge would cut.
        auto* plot = view.findChild<QCustomPlot*>();
        const QList<QRectF> boxes = TickLabelRects(plot->xAxis);
        QCOMPARE(boxes.size(), state.key_labels.size());
        bool dated_in_sight = false;
        for (qsizetype i = 0; i < boxes.size(); ++i)
            dated_in_sight =
                dated_in_sight || (date.match(state.key_labels[i]).hasMatch() &&
                                   boxes[i].left() >= 0 && boxes[i].right() <= plot->width());
        QVERIFY2(dated_in_sight, qPrintable(state.key_labels.join(QStringLiteral(", "))));
        // The span shown is that of the records.
        QVERIFY(state.keys.lower <= static_cast<double>(start));
        QVERIFY(state.keys.upper >= static_cast<double>(start + step * (records - 1)));
    }

    // Passes hours apart are separate strokes: nothing is drawn over the pause between them.
    void timeAxisLiftsThePenBetweenPasses_data() {
        QTest::addColumn<qint64>("pause");  // seconds from the first pass's end to the second's
        QTest::addColumn<bool>("gap");
        QTest::newRow("passes 6 h apart") << qint64(6 * 3600) << true;
        QTest::newRow("passes a day apart") << qint64(24 * 3600) << true;
        // As many beacons, evenly spaced over the same span: one stroke throughout.
        QTest::newRow("one pass") << qint64(0) << false;
    }
    void timeAxisLiftsThePenBetweenPasses() {
        QFETCH(qint64, pause);
        QFETCH(bool, gap);
        okris::Session session;
        const std::int64_t start = Utc(2019, 6, 1, 3);
        const std::int64_t span = 6 * 3600 + 600;
        if (gap) {
            FillAt(session, Every(start, 10, 60), Wandering);
            FillAt(session, Every(start + 590 + pause, 10, 60), Wandering);
        } else {
            FillAt(session, Every(start, span / 119, 120), Wandering);
        }
        DrawOnAxis(session, /*bars=*/false, okris::ChartAxis::Time);
        okris::ChartView view;
        Show(view);
        view.render(session);
        const QImage image = view.grab().toImage();
        auto* plot = view.findChild<QCustomPlot*>();
        const QRect area = view.plotArea();
        const auto x_of = [&](std::int64_t t) {
            return static_cast<int>(plot->xAxis->coordToPixel(static_cast<double>(t))) +
                   plot->pos().x();
        };
        // The first pass's columns, and those well inside the pause.
        const QRect first(x_of(start), area.top(), std::max(2, x_of(start + 590) - x_of(start)),
                          area.height());
        const int pause_from = x_of(start + 590) + 3;
        const int pause_to = gap ? x_of(start + 590 + pause) - 3 : x_of(start + span / 2);
        QVERIFY(pause_to - pause_from > 20);
        const QRect between(pause_from, area.top(), pause_to - pause_from, area.height());
        QVERIFY(ColumnsWith(image, first, kSteelBlue) > 0);
        const int drawn_between = ColumnsWith(image, between, kSteelBlue);
        if (gap)
            QCOMPARE(drawn_between, 0);
        else
            QCOMPARE(drawn_between, between.width());
    }

    // More points than pixel columns: per column a translucent band over exactly its points' values
    // (bars), or a line through its first, lowest, highest and last, covering the same rows.
    void manyPointsDrawTheirBandPerColumn_data() {
        QTest::addColumn<bool>("bars");
        QTest::addColumn<int>("axis");  // okris::ChartAxis
        QTest::addColumn<int>("records");
        QTest::addColumn<double>("zoom");  // the part of the span shown, centred
        QTest::addColumn<int>("pass");     // beacons per pass, an hour between passes; 0: no pauses
        QTest::newRow("bars, 50,000 records")
            << true << int(okris::ChartAxis::Records) << 50000 << 1.0 << 0;
        QTest::newRow("bars, 50,000 records, zoomed")
            << true << int(okris::ChartAxis::Records) << 50000 << 0.1 << 0;
        QTest::newRow("bars, time axis")
            << true << int(okris::ChartAxis::Time) << 30000 << 1.0 << 0;
        QTest::newRow("bars, time axis, zoomed")
            << true << int(okris::ChartAxis::Time) << 30000 << 0.17 << 0;
        QTest::newRow("line, 50,000 records")
            << false << int(okris::ChartAxis::Records) << 50000 << 1.0 << 0;
        QTest::newRow("line, time axis")
            << false << int(okris::ChartAxis::Time) << 30000 << 1.0 << 0;
        // Passes of 20 beacons an hour apart, two or three to a column: the pen lifts between
        // passes, yet each column still shows its points' whole extent.
        QTest::newRow("line, time axis, passes")
            << false << int(okris::ChartAxis::Time) << 30000 << 1.0 << 20;
    }
    void manyPointsDrawTheirBandPerColumn() {
        QFETCH(bool, bars);
        QFETCH(int, axis);
        QFETCH(int, records);
        QFETCH(double, zoom);
        QFETCH(int, pass);
        const auto chart_axis = static_cast<okris::ChartAxis>(axis);
        const bool time = chart_axis == okris::ChartAxis::Time;
        okris::Session session;
        // Seven seconds apart within a pass; without passes the line is one stroke.
        const std::int64_t start = Utc(2020, 1, 1);
        const auto time_of = [&](std::int64_t row) {
            const std::int64_t passes_before = pass > 0 ? (row - 1) / pass : 0;
            return start + (row - 1) * 7 + passes_before * 3600;
        };
        std::vector<std::optional<std::int64_t>> times;
        for (std::int64_t row = 1; row <= records; ++row) times.push_back(time_of(row));
        FillAt(session, times, Wandering);
        DrawOnAxis(session, bars, chart_axis);
        okris::ChartView view;
        Show(view);
        view.render(session);
        auto* plot = view.findChild<QCustomPlot*>();
        HideAllButTheData(plot);
        const QCPRange all = plot->xAxis->range();
        plot->xAxis->setRange(all.center() - all.size() * zoom / 2,
                              all.center() + all.size() * zoom / 2);
        plot->replot();
        const QImage image = plot->grab().toImage();
        const QRect area = plot->axisRect()->rect();
        const QCPRange range = plot->xAxis->range();

        // Every point read back, its column found by the axis' own arithmetic.
        std::vector<std::optional<std::pair<double, double>>> extent(
            static_cast<std::size_t>(area.width()));
        for (std::int64_t row = 1; row <= records; ++row) {
            const double x = time ? static_cast<double>(time_of(row)) : static_cast<double>(row);
            if (x < range.lower || x >= range.upper) continue;
            const auto column = static_cast<std::size_t>(
                std::floor((x - range.lower) / range.size() * area.width()));
            if (column >= extent.size()) continue;
            const double v = okris::ChartValue(session.store, session.display.chart, row, 1);
            auto& e = extent[column];
            if (!e) e = std::make_pair(v, v);
            e->first = std::min(e->first, v);
            e->second = std::max(e->second, v);
        }
        int wrong = 0;
        QString first_wrong;
        // A line's pen is two pixels wide and joins neighbouring columns: its rows are checked
        // within its width; a band's exactly.
        const int slack = bars ? 1 : 3;
        for (std::size_t c = 1; c + 1 < extent.size(); ++c) {
            const auto& e = extent[c];
            if (!e) continue;
            const int x = area.left() + static_cast<int>(c);
            const auto rows = InkRows(image, area, x, kSteelBlue, kBandCoverage);
            const int top = static_cast<int>(std::floor(plot->yAxis->coordToPixel(e->second)));
            const int bottom = static_cast<int>(std::floor(plot->yAxis->coordToPixel(e->first)));
            const bool right =
                rows && (bars ? std::abs(rows->first - top) <= slack &&
                                    std::abs(rows->second - bottom) <= slack
                              : rows->first <= top + slack && rows->second >= bottom - slack);
            if (right) continue;
            if (++wrong == 1)
                first_wrong = QStringLiteral("column %1: drawn %2..%3, values at %4..%5")
                                  .arg(c)
                                  .arg(rows ? rows->first : -1)
                                  .arg(rows ? rows->second : -1)
                                  .arg(top)
                                  .arg(bottom);
        }
        // A point on a column's edge may fall either side by a rounding: a column or two.
        QVERIFY2(wrong <= 2,
                 qPrintable(QString::number(wrong) + QStringLiteral(" wrong, ") + first_wrong));
        // A band, not a block from zero: some columns stay clear of the lowest value's row.
        if (bars) {
            int above_low = 0;
            const int lowest = static_cast<int>(plot->yAxis->coordToPixel(2.0));
            for (int x = area.left() + 1; x < area.right(); ++x) {
                const auto rows = InkRows(image, area, x, kSteelBlue, kBandCoverage);
                if (rows && rows->second < lowest - 5) ++above_low;
            }
            QVERIFY(above_low > 0);
        }
    }

    // Zoomed in to a few records on the time axis, bars stand on zero again, one per record,
    // with room between them.
    void fewBarsOnTheTimeAxisStandOnZero() {
        okris::Session session;
        const std::int64_t start = Utc(2019, 7, 8, 9);
        FillAt(session, Every(start, 60, 40), Wandering);
        DrawOnAxis(session, /*bars=*/true, okris::ChartAxis::Time);
        okris::ChartView view;
        Show(view);
        view.render(session);
        auto* plot = view.findChild<QCustomPlot*>();
        plot->xAxis->grid()->setVisible(false);
        plot->replot();
        const QImage image = plot->grab().toImage();
        const QRect area = plot->axisRect()->rect();
        // Zero lies below the values' range: every bar reaches the plot's bottom.
        QVERIFY(plot->yAxis->range().lower > 0);
        for (const std::int64_t record : {2, 20, 39}) {
            const double at = static_cast<double>(start + (record - 1) * 60);
            const int x = static_cast<int>(std::floor(plot->xAxis->coordToPixel(at)));
            const auto rows = InkRows(image, area, x, kSteelBlue, kBandCoverage);
            QVERIFY2(rows.has_value(), qPrintable(QString::number(record)));
            const double v = okris::ChartValue(session.store, session.display.chart, record, 1);
            QVERIFY(std::abs(rows->first - plot->yAxis->coordToPixel(v)) <= 1.5);
            QVERIFY(rows->second >= area.bottom() - 1);  // the x axis' line covers the last row
            const int between = static_cast<int>(std::floor(plot->xAxis->coordToPixel(at + 30.0)));
            QVERIFY(!InkRows(image, area, between, kSteelBlue, kBandCoverage).has_value());
        }
    }

    // A second unit goes on the right y axis, shown only then; the legend names the units.
    void secondUnitUsesTheRightAxis_data() {
        QTest::addColumn<int>("axis");
        QTest::addColumn<int>("added");  // channel added to Battery 1 Volt; -1 none
        QTest::addColumn<bool>("right");
        QTest::newRow("one channel, records") << int(okris::ChartAxis::Records) << -1 << false;
        QTest::newRow("one channel, time") << int(okris::ChartAxis::Time) << -1 << false;
        QTest::newRow("a temperature, records")
            << int(okris::ChartAxis::Records) << int(kBatt1Temp) << true;
        QTest::newRow("a temperature, time")
            << int(okris::ChartAxis::Time) << int(kBatt1Temp) << true;
        QTest::newRow("another voltage, records")
            << int(okris::ChartAxis::Records) << int(kBattery2Volt) << false;
        QTest::newRow("another voltage, time")
            << int(okris::ChartAxis::Time) << int(kBattery2Volt) << false;
    }
    void secondUnitUsesTheRightAxis() {
        QFETCH(int, axis);
        QFETCH(int, added);
        QFETCH(bool, right);
        okris::Session session;
        FillAt(session, Every(Utc(2019, 1, 1), 30, 200), WanderingPerChannel);
        DrawOnAxis(session, /*bars=*/false, static_cast<okris::ChartAxis>(axis));
        if (added >= 0) QVERIFY(okris::AddChartChannel(session, added));
        okris::ChartView view;
        Show(view);
        view.render(session);
        auto* plot = view.findChild<QCustomPlot*>();
        const QImage image = view.grab().toImage();
        const int series = added >= 0 ? 2 : 1;
        QCOMPARE(plot->plottableCount(), series);
        QCOMPARE(plot->yAxis2->visible(), right);
        QCOMPARE(plot->plottable(series - 1)->valueAxis(), right ? plot->yAxis2 : plot->yAxis);
        if (right) QVERIFY(plot->yAxis2->tickVector().size() >= 2);
        // The first series in its colour, the second in the next.
        QVERIFY(ColumnsWith(image, view.plotArea(), kSteelBlue) > 0);
        if (added >= 0) QVERIFY(ColumnsWith(image, view.plotArea(), kForestGreen) > 0);
        // Units in the legend, except on the chart the window always showed.
        const bool units = added >= 0 || axis == int(okris::ChartAxis::Time);
        for (int k = 0; k < series; ++k) {
            const okris::ChannelIndex channel =
                session.display.chart.series[static_cast<std::size_t>(k)].channel;
            const QString unit = okris::FromWindows1252(
                session.display.channels[static_cast<std::size_t>(channel)].unit);
            QVERIFY(!unit.isEmpty());
            const QString name = plot->plottable(k)->name();
            QCOMPARE(name.endsWith(QStringLiteral(" [") + unit + QStringLiteral("]")), units);
            QVERIFY2(name.startsWith(okris::FromWindows1252(
                         session.display.channels[static_cast<std::size_t>(channel)].caption)),
                     qPrintable(name));
        }
    }

    // The chart's context menu: what each entry does.
    void contextMenuEntries_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("signal");  // emitted; empty: none
        QTest::newRow("copy") << QStringLiteral("Copy image") << QString();
        QTest::newRow("save image")
            << QStringLiteral("Save image...") << QStringLiteral("saveImageRequested");
        QTest::newRow("save data")
            << QStringLiteral("Save data...") << QStringLiteral("saveDataRequested");
        QTest::newRow("range") << QStringLiteral("Range...") << QStringLiteral("rangeRequested");
    }
    void contextMenuEntries() {
        QFETCH(QString, entry);
        QFETCH(QString, signal);
        okris::Session session;
        Fill(session, 50);
        Draw(session, Style::Line);
        okris::ChartView view;
        Show(view);
        view.render(session);
        QSignalSpy image(&view, &okris::ChartView::saveImageRequested);
        QSignalSpy data(&view, &okris::ChartView::saveDataRequested);
        QSignalSpy range(&view, &okris::ChartView::rangeRequested);

        // A right click on the chart opens the menu.
        auto* plot = view.findChild<QCustomPlot*>();
        const QPoint at = plot->axisRect()->rect().center();
        QContextMenuEvent open(QContextMenuEvent::Mouse, at, plot->mapToGlobal(at));
        QApplication::sendEvent(plot, &open);
        auto* menu = view.findChild<QMenu*>();
        QVERIFY(menu != nullptr);
        QTRY_VERIFY(menu->isVisible());
        QAction* action = nullptr;
        for (QAction* a : menu->actions())
            if (a->text() == entry) action = a;
        QVERIFY(action != nullptr);
        QGuiApplication::clipboard()->clear();
        action->trigger();
        menu->close();
        QCOMPARE(image.count(), signal == QLatin1String("saveImageRequested") ? 1 : 0);
        QCOMPARE(data.count(), signal == QLatin1String("saveDataRequested") ? 1 : 0);
        QCOMPARE(range.count(), signal == QLatin1String("rangeRequested") ? 1 : 0);
        const QImage copied = QGuiApplication::clipboard()->image();
        if (!signal.isEmpty()) {
            QVERIFY(copied.isNull());
            return;
        }
        QCOMPARE(copied.size(), plot->size());
        const QRect area = plot->axisRect()->rect();
        QVERIFY(ColumnsWith(copied, area, kSteelBlue) > area.width() / 2);
    }

    void saveImageWritesPngOrPdf_data() {
        QTest::addColumn<QString>("name");      // in a temporary folder
        QTest::addColumn<QByteArray>("magic");  // the file's first bytes; empty: nothing written
        QTest::newRow("png") << QStringLiteral("chart.png") << QByteArray("\x89PNG");
        QTest::newRow("PDF") << QStringLiteral("chart.PDF") << QByteArray("%PDF");
        QTest::newRow("png, folder missing") << QStringLiteral("missing/chart.png") << QByteArray();
        QTest::newRow("pdf, folder missing") << QStringLiteral("missing/chart.pdf") << QByteArray();
        QTest::newRow("another format") << QStringLiteral("chart.bmp") << QByteArray();
    }
    void saveImageWritesPngOrPdf() {
        QFETCH(QString, name);
        QFETCH(QByteArray, magic);
        okris::Session session;
        FillAt(session, Every(Utc(2019, 1, 1), 30, 200), Wandering);
        DrawOnAxis(session, /*bars=*/false, okris::ChartAxis::Time);
        okris::ChartView view;
        Show(view);
        view.render(session);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        QString error;
        const bool saved = view.saveImage(path, error);
        QCOMPARE(saved, !magic.isEmpty());
        QCOMPARE(error.isEmpty(), saved);
        QFile file(path);
        if (!saved) {
            QVERIFY(!file.exists());
            return;
        }
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.read(magic.size()) == magic);
        if (magic.startsWith("\x89PNG")) {
            const QImage written(path);
            QCOMPARE(written.size(), view.findChild<QCustomPlot*>()->size());
            QVERIFY(ColumnsWith(written, view.findChild<QCustomPlot*>()->axisRect()->rect(),
                                kSteelBlue) > 0);
        }
    }

    // Drawn per column: the pointer describes the pixel column under it (its points' span and
    // each series' statistics there) and the records left out; a click reports the nearest record.
    void perColumnHoverDescribesTheColumnAndClickNamesTheNearestRecord_data() {
        QTest::addColumn<int>("axis");
        QTest::addColumn<int>("without_time");  // records added without a reception time
        QTest::newRow("time axis") << int(okris::ChartAxis::Time) << 0;
        QTest::newRow("time axis, 3 without a time") << int(okris::ChartAxis::Time) << 3;
        QTest::newRow("20,000 records") << int(okris::ChartAxis::Records) << 0;
    }
    void perColumnHoverDescribesTheColumnAndClickNamesTheNearestRecord() {
        QFETCH(int, axis);
        QFETCH(int, without_time);
        const bool time = axis == int(okris::ChartAxis::Time);
        okris::Session session;
        const std::int64_t start = Utc(2019, 5, 6, 7);
        const int records = time ? 40 : 20000;
        FillAt(session, Every(start, 60, records), Wandering);
        FillAt(session,
               std::vector<std::optional<std::int64_t>>(static_cast<std::size_t>(without_time)),
               Wandering);
        DrawOnAxis(session, /*bars=*/true, static_cast<okris::ChartAxis>(axis));
        okris::ChartView view;
        Show(view);
        view.render(session);
        view.grab();
        auto* plot = view.findChild<QCustomPlot*>();
        const std::int64_t record = time ? 17 : 12345;
        const double x = time ? static_cast<double>(start + (record - 1) * 60) : record;
        const QPoint local(static_cast<int>(std::lround(plot->xAxis->coordToPixel(x))),
                           plot->axisRect()->rect().center().y());
        QHelpEvent hover(QEvent::ToolTip, local, plot->mapToGlobal(local));
        QApplication::sendEvent(plot, &hover);
        const QString text = QToolTip::text();
        const QString first_line = text.section(QLatin1Char('\n'), 0, 0);
        if (time) {
            // A minute between records: the column holds that record alone.
            QCOMPARE(first_line, QString::fromStdString(TimeText(static_cast<std::int64_t>(x))));
        } else {
            // 20,000 records on 600 columns: the pointer's column holds some 30.
            const QRegularExpression span(QStringLiteral("^records (\\d+) -> (\\d+)$"));
            const QRegularExpressionMatch match = span.match(first_line);
            QVERIFY2(match.hasMatch(), qPrintable(text));
            QVERIFY(match.captured(1).toLongLong() <= record + 40);
            QVERIFY(match.captured(2).toLongLong() >= record - 40);
            QVERIFY(match.captured(1).toLongLong() < match.captured(2).toLongLong());
        }
        // The time axis names each satellite's series.
        const QString series = time ? QStringLiteral("Battery 1 Volt - OKRIS-A: n ")
                                    : QStringLiteral("Battery 1 Volt: n ");
        QVERIFY2(text.contains(series), qPrintable(text));
        QCOMPARE(text.contains(QStringLiteral("3 records without a reception time left out")),
                 without_time == 3);
        QVERIFY(!text.contains(QStringLiteral("without a reception time")) || without_time > 0);

        QSignalSpy clicked(&view, &okris::ChartView::recordClicked);
        QTest::mouseClick(plot, Qt::LeftButton, {}, local);
        QCOMPARE(clicked.count(), 1);
        if (time)
            QCOMPARE(clicked.at(0).at(0).toLongLong(), record);
        else
            QVERIFY(std::abs(clicked.at(0).at(0).toLongLong() - record) < 60);
    }

    // Zoom and pan on the time axis stay inside the records; a double click shows them all.
    void timeAxisZoomsPansAndResets() {
        okris::Session session;
        const std::int64_t start = Utc(2019, 1, 1);
        FillAt(session, Every(start, 3600, 24 * 20), Wandering);
        DrawOnAxis(session, /*bars=*/false, okris::ChartAxis::Time);
        okris::ChartView view;
        Show(view);
        view.render(session);
        const okris::ChartView::RecordRange all = view.visibleRecords();
        QVERIFY(all.first <= static_cast<double>(start));
        QVERIFY(all.last >= static_cast<double>(start + 3600 * (24 * 20 - 1)));
        auto* plot = view.findChild<QCustomPlot*>();
        const QPoint centre = plot->axisRect()->rect().center();
        const auto turn = [&](int notches) {
            for (int step = 0; step < std::abs(notches); ++step) {
                QWheelEvent wheel(centre, plot->mapToGlobal(centre), QPoint(),
                                  QPoint(0, notches > 0 ? 120 : -120), Qt::NoButton, Qt::NoModifier,
                                  Qt::NoScrollPhase, false);
                QApplication::sendEvent(plot, &wheel);
            }
        };
        turn(-4);
        QCOMPARE(view.visibleRecords().first, all.first);
        QCOMPARE(view.visibleRecords().last, all.last);
        turn(6);
        const okris::ChartView::RecordRange zoomed = view.visibleRecords();
        QVERIFY(zoomed.last - zoomed.first < (all.last - all.first) / 2);
        // Dragged far right: the view stops at the first record.
        for (int drag = 0; drag < 4; ++drag) {
            QTest::mousePress(plot, Qt::LeftButton, {}, centre);
            QTest::mouseMove(plot, centre + QPoint(250, 0));
            QTest::mouseRelease(plot, Qt::LeftButton, {}, centre + QPoint(250, 0));
        }
        QCOMPARE(view.visibleRecords().first, all.first);
        QVERIFY(std::abs((view.visibleRecords().last - view.visibleRecords().first) -
                         (zoomed.last - zoomed.first)) < 1e-3 * (zoomed.last - zoomed.first));
        QTest::mouseDClick(plot, Qt::LeftButton, {}, centre);
        QCOMPARE(view.visibleRecords().first, all.first);
        QCOMPARE(view.visibleRecords().last, all.last);
    }

    // Live records on the time axis extend the data in place, as drawing it anew would show it.
    void timeAxisExtendsWithLiveRecords() {
        okris::Session session;
        const std::int64_t start = Utc(2019, 2, 3, 4);
        FillAt(session, Every(start, 10, 300), Wandering);
        DrawOnAxis(session, /*bars=*/false, okris::ChartAxis::Time);
        okris::ChartView extended;
        Show(extended);
        extended.render(session);
        const QPointer<QCPAbstractPlottable> series =
            extended.findChild<QCustomPlot*>()->plottable(0);
        FillAt(session, Every(start + 3000 + 7200, 10, 100), Wandering);
        DrawOnAxis(session, /*bars=*/false, okris::ChartAxis::Time);
        extended.render(session);
        QVERIFY2(series != nullptr, "the chart was drawn anew, not extended");
        okris::ChartView rebuilt;
        Show(rebuilt);
        rebuilt.render(session);
        const PlotState a = StateOf(extended);
        const PlotState b = StateOf(rebuilt);
        QCOMPARE(a.keys, b.keys);
        QCOMPARE(a.values, b.values);
        QCOMPARE(a.key_labels, b.key_labels);
        QVERIFY(a.image == b.image);
        QVERIFY(a.keys.upper >= static_cast<double>(start + 3000 + 7200 + 990));
    }

    // Live records taking the record axis past 10,000: from then on the chart is drawn per
    // column, as a fresh one of that many records is.
    void recordsPastTenThousandAreDrawnPerColumn() {
        okris::Session session;
        FillAt(session, Every(Utc(2019, 4, 1), 10, 9995), Wandering);
        DrawOnAxis(session, /*bars=*/true, okris::ChartAxis::Records);
        okris::ChartView view;
        Show(view);
        view.render(session);
        const QImage before = view.grab().toImage();
        FillAt(session, Every(Utc(2019, 4, 2), 10, 10), Wandering);
        DrawOnAxis(session, /*bars=*/true, okris::ChartAxis::Records);
        view.render(session);
        okris::ChartView fresh;
        Show(fresh);
        fresh.render(session);
        const PlotState a = StateOf(view);
        const PlotState b = StateOf(fresh);
        QCOMPARE(a.keys, b.keys);
        QCOMPARE(a.values, b.values);
        QVERIFY(a.image == b.image);
        QVERIFY(a.image != before);  // bars from zero became a band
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
        QVERIFY(okris::testing::OpenAndWait(window, {path.toStdString()}));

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
