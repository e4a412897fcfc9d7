// The chart's scales and what it shows beside the data: y axes fitting the view, zoomed alone
// and logarithmic; translucent bands with their mean; the zoom kept for an added channel; the
// time axis' unit, an empty range, and the title of a picture that leaves the window.
#include <qcustomplot.h>

#include <QAction>
#include <QDateTime>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

#include "build_info.h"
#include "chart_test_support.h"
#include "model/channel_chart.h"
#include "model/display_state.h"
#include "model/session.h"
#include "ui/chart_m4_series.h"
#include "ui/chart_view.h"
#include "ui_test_support.h"

namespace {

using okris::testing::Every;
using okris::testing::FillAt;
using okris::testing::Utc;

constexpr okris::ChannelIndex kBattery1Volt = 5;  // V, may be negative
constexpr okris::ChannelIndex kBattery2Volt = 4;  // V
constexpr okris::ChannelIndex kBatt1Temp = 12;    // degrees Celsius: the right axis

// Two passes a day apart: the first ranging 4.36 to 4.90 V, the second 5.0 to 5.45 V.
const std::int64_t kFirstPass = Utc(2020, 3, 1, 10);
// The second pass starts a day after the first. On the record axis the two are adjacent, the first
// pass then the second.
const std::int64_t kSecondPass = Utc(2020, 3, 2, 10);
// 60 beacons 10 s apart, so each pass spans about 600 s.
constexpr std::int64_t kPassBeacons = 60;
constexpr std::int64_t kBeaconStep = 10;

// Records numbered up to kPassBeacons get 4.36 + 0.54·phase and later ones 5.0 + 0.45·phase. The
// channel is ignored, so every channel holds the same values.
double TwoPasses(std::int64_t n, int) {
    // sin is in [-1, 1]; halving it and adding 0.5 maps that to [0, 1].
    const double phase = std::sin(static_cast<double>(n) * 0.37) * 0.5 + 0.5;  // 0 to 1
    return n <= kPassBeacons ? 4.36 + 0.54 * phase : 5.0 + 0.45 * phase;
}

// The first pass is filled first, so its records are numbered before the second pass's.
void FillTwoPasses(okris::Session& session) {
    FillAt(session, Every(kFirstPass, kBeaconStep, kPassBeacons), TwoPasses);
    FillAt(session, Every(kSecondPass, kBeaconStep, kPassBeacons), TwoPasses);
}

// Each channel its own level and swing, some records below zero on every channel.
double Swinging(std::int64_t n, int channel) {
    // Level 3 + 0.5·channel with a swing of ±6 and a period of about 571 records (2π/0.011). For
    // channel 5 that is 5.5 ± 6, from -0.5 to 11.5.
    return 3.0 + channel * 0.5 + 6.0 * std::sin(static_cast<double>(n) * 0.011 + channel);
}

// Bars and axis are set on the session before DrawChannelChart is called for the one channel.
void Draw(okris::Session& session, okris::ChannelIndex channel, bool bars, okris::ChartAxis axis) {
    session.display.chart_as_bars = bars;
    session.display.chart_axis = axis;
    okris::DrawChannelChart(session, channel);
}

// The same size in every test, and waiting for exposure, make axis rects and pixel positions real
// before any test reads them.
void Show(okris::ChartView& view) {
    view.resize(689, 289);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
}

QCustomPlot* PlotOf(okris::ChartView& view) {
    return view.findChild<QCustomPlot*>();
}

// UTC seconds of a record's "yyyy-mm-dd hh:mm:ss" reception time.
double SecondsOf(std::string_view text) {
    // The text is parsed as local wall-clock time, then setTimeZone keeps the same fields and
    // makes them UTC; for example "… 10:00:00" gives that day's midnight seconds plus 36000.
    QDateTime at = QDateTime::fromString(QString::fromLatin1(text.data(), text.size()),
                                         QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    at.setTimeZone(QTimeZone::utc());
    return static_cast<double>(at.toSecsSinceEpoch());
}

// The lowest and highest value of series k (from 1) charted with x in [x0, x1].
std::optional<std::pair<double, double>> ValuesIn(const okris::Session& session, int series,
                                                  double x0, double x1, bool time) {
    // This stays empty until the first non-NaN value inside [x0, x1]. nullopt means no value is
    // charted there.
    std::optional<std::pair<double, double>> extent;
    for (std::int64_t row = 1; row <= session.display.chart.row_count; ++row) {
        const double x =
            time ? SecondsOf(session.store.CaptureTime(row)) : static_cast<double>(row);
        if (x < x0 || x > x1) continue;
        const double v = okris::ChartValue(session.store, session.display.chart, row, series);
        // NaN marks a row with no value for that series, so the row is skipped.
        if (std::isnan(v)) continue;
        if (!extent) extent = std::make_pair(v, v);
        extent->first = std::min(extent->first, v);
        extent->second = std::max(extent->second, v);
    }
    return extent;
}

QAction* MenuAction(okris::ChartView& view, const char* name) {
    auto* menu = view.findChild<QMenu*>(QStringLiteral("chartMenu"));
    // Returns null if there is no "chartMenu"; the action is looked up by objectName inside it.
    return menu == nullptr ? nullptr : menu->findChild<QAction*>(QString::fromLatin1(name));
}

void Wheel(QWidget* plot, QPoint at, int notches) {
    // 120 angle-delta units make one notch, so positive notches roll the wheel forward. The
    // position is widget-local and the global one is derived from it.
    QWheelEvent wheel(at, plot->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    // sendEvent delivers the event synchronously, so the ranges have already changed when Wheel
    // returns.
    QApplication::sendEvent(plot, &wheel);
}

QString NoteOf(okris::ChartView& view) {
    auto* note = view.findChild<QCPItemText*>(QStringLiteral("chartNote"));
    // Returns an empty string when the note is missing or hidden, so tests compare with QString()
    // to mean "no note".
    return note != nullptr && note->visible() ? note->text() : QString();
}

}  // namespace

class TestChartViewScales : public QObject {
    Q_OBJECT

  private slots:
    // Zoomed to the first pass, the y axis spans that pass' values on the time axis; kept to the
    // full range it spans both passes, as the record axis does unless told otherwise.
    void valueAxisFitsTheValuesInView_data() {
        QTest::addColumn<int>("axis");
        QTest::addColumn<bool>("bars");
        QTest::addColumn<int>("keep_full_range");  // -1 as the view starts, 0 off, 1 on
        QTest::addColumn<bool>("fitted");
        const int time = int(okris::ChartAxis::Time);
        const int records = int(okris::ChartAxis::Records);
        QTest::newRow("time axis, line") << time << false << -1 << true;
        QTest::newRow("time axis, band") << time << true << -1 << true;
        QTest::newRow("time axis, full range kept") << time << false << 1 << false;
        QTest::newRow("record axis") << records << false << -1 << false;
        QTest::newRow("record axis, fitted") << records << false << 0 << true;
    }
    void valueAxisFitsTheValuesInView() {
        QFETCH(int, axis);
        QFETCH(bool, bars);
        QFETCH(int, keep_full_range);
        QFETCH(bool, fitted);
        okris::Session session;
        FillTwoPasses(session);
        // The range checks below use seconds on the time axis and row numbers otherwise.
        const bool time = axis == int(okris::ChartAxis::Time);
        Draw(session, kBattery1Volt, bars, static_cast<okris::ChartAxis>(axis));
        okris::ChartView view;
        Show(view);
        view.render(session);
        QAction* keep = MenuAction(view, "keepFullRange");
        QVERIFY(keep != nullptr && keep->isCheckable());
        // The action is triggered only when its state differs from the one asked for; -1 keeps the
        // view's starting state.
        if (keep_full_range >= 0 && keep->isChecked() != (keep_full_range == 1)) keep->trigger();
        // Checked means full range, so fitted is its inverse; the "record axis" row expects it
        // checked from the start.
        QCOMPARE(keep->isChecked(), !fitted);

        auto* plot = PlotOf(view);
        // Time axis: from 30 s before the first beacon to 600 s after it, which takes in the first
        // pass but not the second, a day later. Record axis: 0.5 to 60.5, which holds rows 1 to 60
        // with half a row to spare at each end.
        const double from = time ? static_cast<double>(kFirstPass - 30) : 0.5;
        const double to = time ? static_cast<double>(kFirstPass + kBeaconStep * kPassBeacons)
                               : kPassBeacons + 0.5;
        plot->xAxis->setRange(from, to);
        // The replot after setting the x range is what gives a fitting y axis the chance to refit.
        plot->replot();
        // Both extents come from the session's own values, not from the plot.
        const auto pass = ValuesIn(session, 1, from, to, time);
        const auto all = ValuesIn(session, 1, -1e18, 1e18, time);
        QVERIFY(pass && all);
        // The first pass tops out below 4.91 and all the data goes above 5.4, so a fitted axis and
        // a full-range axis can be told apart.
        QVERIFY(pass->second < 4.91 && all->second > 5.4);
        const QCPRange shown = plot->yAxis->range();
        // Both modes must at least cover the values of the pass in view.
        QVERIFY2(shown.lower <= pass->first && shown.upper >= pass->second,
                 qPrintable(QStringLiteral("%1..%2").arg(shown.lower).arg(shown.upper)));
        // Bars stand on zero: their axis reaches it whatever it fits.
        const bool from_zero = bars && !time;
        if (fitted && !from_zero) {
            QVERIFY(shown.upper < all->second);
            // A fitted span is at most 1.2 times the pass's spread: for 4.36 to 4.90 that spread
            // is 0.54, so the span may be at most 0.648.
            QVERIFY(shown.size() <= (pass->second - pass->first) * 1.2);
        } else {
            QVERIFY(shown.upper >= all->second);
        }
        // A double click shows everything; fitting goes on.
        QTest::mouseDClick(plot, Qt::LeftButton, {}, plot->axisRect()->rect().center());
        QVERIFY(plot->yAxis->range().upper >= all->second);
    }

    // The wheel over a y axis zooms that axis about the pointer and nothing else; over the plot
    // it zooms the x axis alone.
    void wheelOverAnAxisZoomsOnlyThatAxis_data() {
        QTest::addColumn<QString>("where");  // "left", "right", "plot"
        QTest::addColumn<int>("notches");
        QTest::newRow("left axis, in") << QStringLiteral("left") << 2;
        QTest::newRow("left axis, out") << QStringLiteral("left") << -2;
        QTest::newRow("right axis, in") << QStringLiteral("right") << 3;
        QTest::newRow("plot, in") << QStringLiteral("plot") << 2;
    }
    void wheelOverAnAxisZoomsOnlyThatAxis() {
        QFETCH(QString, where);
        QFETCH(int, notches);
        okris::Session session;
        FillAt(session, Every(Utc(2019, 5, 1), 60, 3000), Swinging);
        Draw(session, kBattery1Volt, false, okris::ChartAxis::Time);
        QVERIFY(okris::AddChartChannel(session, kBatt1Temp));
        okris::ChartView view;
        Show(view);
        view.render(session);
        // grab paints the view once, so the axis rect has its laid-out geometry before positions
        // are taken from it.
        view.grab();
        auto* plot = PlotOf(view);
        QVERIFY(plot->yAxis2->visible());
        const QRect area = plot->axisRect()->rect();
        // 12 px outside the axis rect's left or right edge lands over that y axis; "plot" uses the
        // rect's centre.
        const QPoint at =
            where == QLatin1String("left")    ? QPoint(area.left() - 12, area.center().y())
            : where == QLatin1String("right") ? QPoint(area.right() + 12, area.center().y())
                                              : area.center();
        // All three ranges are taken before the wheel, to compare after.
        const QCPRange x = plot->xAxis->range();
        const QCPRange left = plot->yAxis->range();
        const QCPRange right = plot->yAxis2->range();
        Wheel(plot, at, notches);
        QCPAxis* zoomed = where == QLatin1String("left")    ? plot->yAxis
                          : where == QLatin1String("right") ? plot->yAxis2
                                                            : plot->xAxis;
        for (const auto& [axis, before] : {std::pair{plot->xAxis, x}, std::pair{plot->yAxis, left},
                                           std::pair{plot->yAxis2, right}}) {
            const QCPRange after = axis->range();
            if (axis != zoomed) {
                // An axis that was not zoomed must keep its bounds exactly, with no tolerance.
                QCOMPARE(after.lower, before.lower);
                QCOMPARE(after.upper, before.upper);
                continue;
            }
            // Positive notches zoom in, so the span shrinks; negative ones zoom out.
            QVERIFY(notches > 0 ? after.size() < before.size() : after.size() > before.size());
        }
        // The x-axis case ends here; the pointer and panning checks apply to value axes only.
        if (zoomed == plot->xAxis) return;
        // About the value under the pointer: it stays under the pointer.
        const double under = zoomed->pixelToCoord(at.y());
        Wheel(plot, at, 1);
        QVERIFY(std::abs(zoomed->pixelToCoord(at.y()) - under) < 1e-6 * zoomed->range().size());
        // Panning the x axis no longer fits the zoomed axis.
        const QCPRange kept = zoomed->range();
        // Panning x to its left half would refit a fitting axis; the zoomed one must keep its
        // range.
        plot->xAxis->setRange(x.lower, x.center());
        QCOMPARE(zoomed->range().lower, kept.lower);
        QCOMPARE(zoomed->range().upper, kept.upper);
    }

    // The menu's log scale per axis: only values above zero can be placed on it.
    void logScaleToggles_data() {
        // With offset 10, channel 5 spans about 9.5 to 21.5; with 0 it spans -0.5 to 11.5; with
        // -20 it spans -20.5 to -8.5, so nothing is above zero.
        QTest::addColumn<double>("offset");  // added to every value
        QTest::addColumn<QString>("note");   // shown over the plot on the log scale
        QTest::newRow("all above zero") << 10.0 << QString();
        QTest::newRow("some below zero") << 0.0 << QString();
        QTest::newRow("all below zero")
            << -20.0 << QStringLiteral("no values above 0 for the log scale");
    }
    void logScaleToggles() {
        QFETCH(double, offset);
        QFETCH(QString, note);
        okris::Session session;
        FillAt(session, Every(Utc(2019, 5, 1), 60, 2000),
               [&](std::int64_t n, int c) { return Swinging(n, c) + offset; });
        Draw(session, kBattery1Volt, true, okris::ChartAxis::Time);
        okris::ChartView view;
        Show(view);
        view.render(session);
        auto* plot = PlotOf(view);
        const auto all = ValuesIn(session, 1, -1e18, 1e18, true);
        QVERIFY(all.has_value());
        QAction* log = MenuAction(view, "logScaleLeft");
        // The left axis starts linear.
        QVERIFY(log != nullptr && log->isCheckable() && !log->isChecked());
        // Only one channel is drawn, so there is no right axis and its log action is disabled.
        QVERIFY(!MenuAction(view, "logScaleRight")->isEnabled());  // no right axis

        log->trigger();
        QVERIFY(log->isChecked());
        QCOMPARE(plot->yAxis->scaleType(), QCPAxis::stLogarithmic);
        const QCPRange range = plot->yAxis->range();
        // The log range is positive even when no value is above zero; the "all below zero" row
        // shows a note instead.
        QVERIFY(range.lower > 0 && range.upper > range.lower);
        // Each bound is checked only where the data reaches above zero.
        if (all->second > 0) QVERIFY(range.upper >= all->second);
        if (all->first > 0) QVERIFY(range.lower <= all->first);
        QCOMPARE(NoteOf(view), note);
        view.grab();  // draws without trouble

        // A second trigger goes back to linear, and the note goes with it.
        log->trigger();
        QCOMPARE(plot->yAxis->scaleType(), QCPAxis::stLinear);
        // The linear axis covers every value again, negatives included.
        QVERIFY(plot->yAxis->range().lower <= all->first);
        QVERIFY(plot->yAxis->range().upper >= all->second);
        QCOMPARE(NoteOf(view), QString());
    }

    // Many points to a pixel column: every series a translucent band (or a translucent line's
    // zigzag) with a line through its columns' means, each mean that of the column's points.
    void bandsAreTranslucentWithTheirMean_data() {
        QTest::addColumn<bool>("bars");
        QTest::addColumn<int>("records");
        QTest::addColumn<int>("channels");
        QTest::addColumn<bool>("mean_line");
        // 30000 records 7 s apart span about 58 hours, giving tens of records to each pixel
        // column.
        QTest::newRow("band") << true << 30000 << 1 << true;
        QTest::newRow("three bands") << true << 30000 << 3 << true;
        QTest::newRow("dense line") << false << 30000 << 2 << true;
        // A point or two a column: the line is the data, nothing to average.
        QTest::newRow("sparse line") << false << 300 << 1 << false;
    }
    void bandsAreTranslucentWithTheirMean() {
        QFETCH(bool, bars);
        QFETCH(int, records);
        QFETCH(int, channels);
        QFETCH(bool, mean_line);
        okris::Session session;
        const std::int64_t start = Utc(2020, 1, 1);
        // The 7 s step here is the one used below to recompute each row's time.
        FillAt(session, Every(start, 7, records), Swinging);
        Draw(session, kBattery1Volt, bars, okris::ChartAxis::Time);
        const okris::ChannelIndex added[] = {kBattery2Volt, kBatt1Temp};
        // Channels after the first are taken from added in order.
        for (int k = 1; k < channels; ++k) QVERIFY(okris::AddChartChannel(session, added[k - 1]));
        okris::ChartView view;
        Show(view);
        view.render(session);
        view.grab();
        auto* plot = PlotOf(view);
        QCOMPARE(plot->plottableCount(), channels);
        const QRect area = plot->axisRect()->rect();
        const QCPRange range = plot->xAxis->range();
        for (int k = 0; k < channels; ++k) {
            // dynamic_cast gives null unless the plottable is a ChartM4Series, and every series
            // must be one.
            auto* series = dynamic_cast<okris::ChartM4Series*>(plot->plottable(k));
            QVERIFY(series != nullptr);
            // The band's brush must be translucent, with alpha strictly between 0 and 255.
            const int alpha = series->brush().color().alpha();
            QVERIFY2(alpha > 0 && alpha < 255, qPrintable(QString::number(alpha)));
            QCOMPARE(series->pen().color().alpha(), 255);  // the mean line covers
            // MeanLine gives runs of points in pixel coordinates; it is non-empty exactly in the
            // mean_line rows.
            const std::vector<QPolygonF> runs = series->MeanLine();
            QCOMPARE(!runs.empty(), mean_line);
            if (!mean_line) continue;

            // Every point read back into its column, as the axis places it.
            std::vector<std::pair<double, int>> sums(static_cast<std::size_t>(area.width()));
            for (std::int64_t row = 1; row <= records; ++row) {
                // Row r was filled at start + 7·(r−1) seconds, matching the fill above.
                const double x = static_cast<double>(start + (row - 1) * 7);
                // The range is half-open, so a record exactly on the upper bound maps to no
                // column.
                if (x < range.lower || x >= range.upper) continue;
                // column = floor((x − lower) / span × width); a record a quarter of the way across
                // a 600 px rect falls in column 150.
                const auto column = static_cast<std::size_t>(
                    std::floor((x - range.lower) / range.size() * area.width()));
                // Guards against rounding that could land on width itself.
                if (column >= sums.size()) continue;
                sums[column].first +=
                    okris::ChartValue(session.store, session.display.chart, row, k + 1);
                ++sums[column].second;
            }
            int points = 0;
            int wrong = 0;
            for (const QPolygonF& run : runs) {
                for (const QPointF& p : run) {
                    ++points;
                    // A mean point's x minus the rect's left edge gives its pixel column.
                    const auto column = static_cast<std::size_t>(std::floor(p.x() - area.left()));
                    QVERIFY(column < sums.size());
                    // A mean point in a column that holds no records counts as wrong.
                    if (sums[column].second == 0) {
                        ++wrong;
                        continue;
                    }
                    const double mean = sums[column].first / sums[column].second;
                    // A point on a column's edge may fall either side by a rounding.
                    if (std::abs(series->valueAxis()->coordToPixel(mean) - p.y()) > 1.0) ++wrong;
                }
            }
            // Expect about one mean point for each column that has records, allowing two of slack
            // at the edges.
            const int columns_with_points = static_cast<int>(std::count_if(
                sums.begin(), sums.end(), [](const auto& sum) { return sum.second > 0; }));
            QVERIFY2(std::abs(points - columns_with_points) <= 2,
                     qPrintable(QStringLiteral("%1 of %2").arg(points).arg(columns_with_points)));
            QVERIFY2(wrong <= 2, qPrintable(QString::number(wrong)));
        }
    }

    // Ctrl+click on another channel keeps the span shown; a plain click on one starts over.
    void zoomKeptWhenAChannelIsAdded_data() {
        QTest::addColumn<int>("axis");
        QTest::addColumn<int>("records");
        QTest::addColumn<bool>("added");  // Ctrl+click; else a plain click on that channel
        const int time = int(okris::ChartAxis::Time);
        const int records = int(okris::ChartAxis::Records);
        QTest::newRow("time axis, added") << time << 5000 << true;
        QTest::newRow("record axis, added") << records << 500 << true;
        // 20000 records on the record axis put more than one record in each pixel column.
        QTest::newRow("record axis per column, added") << records << 20000 << true;
        QTest::newRow("time axis, another chart") << time << 5000 << false;
        QTest::newRow("record axis, another chart") << records << 500 << false;
    }
    void zoomKeptWhenAChannelIsAdded() {
        QFETCH(int, axis);
        QFETCH(int, records);
        QFETCH(bool, added);
        okris::Session session;
        FillAt(session, Every(Utc(2019, 8, 1), 30, records), Swinging);
        Draw(session, kBattery1Volt, false, static_cast<okris::ChartAxis>(axis));
        okris::ChartView view;
        Show(view);
        view.render(session);
        auto* plot = PlotOf(view);
        const okris::ChartView::RecordRange all = view.visibleRecords();
        const QPoint centre = plot->axisRect()->rect().center();
        // Six notches in, 60 px right of centre, must at least halve the span of records shown.
        Wheel(plot, centre + QPoint(60, 0), 6);
        const okris::ChartView::RecordRange zoomed = view.visibleRecords();
        QVERIFY(zoomed.last - zoomed.first < (all.last - all.first) / 2);

        // AddChartChannel keeps the current chart; Draw with another channel starts a new chart.
        if (added)
            QVERIFY(okris::AddChartChannel(session, kBatt1Temp));
        else
            Draw(session, kBatt1Temp, false, static_cast<okris::ChartAxis>(axis));
        view.render(session);
        QCOMPARE(plot->plottableCount(), added ? 2 : 1);
        const okris::ChartView::RecordRange after = view.visibleRecords();
        // When a channel is added the span is kept exactly; a new chart goes back to the first
        // full span.
        QCOMPARE(after.first, added ? zoomed.first : all.first);
        QCOMPARE(after.last, added ? zoomed.last : all.last);
    }

    // The time axis names its time scale.
    void timeAxisSaysUtc_data() {
        QTest::addColumn<int>("axis");
        QTest::addColumn<QString>("label");
        QTest::newRow("time") << int(okris::ChartAxis::Time) << QStringLiteral("UTC");
        QTest::newRow("records") << int(okris::ChartAxis::Records) << QString();
    }
    void timeAxisSaysUtc() {
        QFETCH(int, axis);
        QFETCH(QString, label);
        okris::Session session;
        FillAt(session, Every(Utc(2019, 8, 1), 30, 100), Swinging);
        Draw(session, kBattery1Volt, false, static_cast<okris::ChartAxis>(axis));
        okris::ChartView view;
        Show(view);
        view.render(session);
        // The record axis has an empty label.
        QCOMPARE(PlotOf(view)->xAxis->label(), label);
    }

    // With a range the time axis spans the range; one without records says so and labels no
    // 1970 dates.
    void rangeSpansTheTimeAxis_data() {
        QTest::addColumn<qint64>("from");  // 0: open
        QTest::addColumn<qint64>("to");    // 0: open
        QTest::addColumn<qint64>("shown_from");
        QTest::addColumn<qint64>("shown_to");
        QTest::addColumn<QString>("note");
        // When one end is open and no records fall in the range, the axis spans one day from the
        // end that is set.
        const qint64 day = 86400;
        // The records: 2019-08-01 00:00 to about 08:20, one a minute.
        QTest::newRow("records inside")
            << qint64(Utc(2019, 7, 31)) << qint64(Utc(2019, 8, 3)) << qint64(Utc(2019, 7, 31))
            << qint64(Utc(2019, 8, 3)) << QString();
        QTest::newRow("no records inside")
            << qint64(Utc(2019, 9, 1)) << qint64(Utc(2019, 9, 2)) << qint64(Utc(2019, 9, 1))
            << qint64(Utc(2019, 9, 2)) << QStringLiteral("no records in range");
        // Only from is set and it comes after every record, so the axis spans from to from plus
        // one day.
        QTest::newRow("from, none after")
            << qint64(Utc(2020, 1, 1)) << qint64(0) << qint64(Utc(2020, 1, 1))
            << qint64(Utc(2020, 1, 1) + day) << QStringLiteral("no records in range");
        // Only to is set and it comes before every record, so the axis spans the day before to.
        QTest::newRow("to, none before")
            << qint64(0) << qint64(Utc(2019, 1, 1)) << qint64(Utc(2019, 1, 1) - day)
            << qint64(Utc(2019, 1, 1)) << QStringLiteral("no records in range");
    }
    void rangeSpansTheTimeAxis() {
        QFETCH(qint64, from);
        QFETCH(qint64, to);
        QFETCH(qint64, shown_from);
        QFETCH(qint64, shown_to);
        QFETCH(QString, note);
        okris::Session session;
        FillAt(session, Every(Utc(2019, 8, 1), 60, 500), Swinging);
        // A default TimeRange leaves both ends unset; only non-zero ends are set.
        okris::TimeRange range;
        using std::chrono::seconds;
        using std::chrono::sys_seconds;
        if (from != 0) range.from = sys_seconds{seconds{from}};
        if (to != 0) range.to = sys_seconds{seconds{to}};
        okris::SetChartRange(session, range);
        Draw(session, kBattery1Volt, true, okris::ChartAxis::Time);
        okris::ChartView view;
        Show(view);
        view.render(session);
        // grab paints the plot, so the tick labels exist before they are read.
        view.grab();
        // On the time axis visibleRecords gives seconds, compared here as doubles.
        QCOMPARE(view.visibleRecords().first, static_cast<double>(shown_from));
        QCOMPARE(view.visibleRecords().last, static_cast<double>(shown_to));
        QCOMPARE(NoteOf(view), note);
        const QVector<QString> labels = PlotOf(view)->xAxis->tickVectorLabels();
        QVERIFY(!labels.isEmpty());
        // A label starting with "1970" would come from a time of zero.
        for (const QString& label : labels)
            QVERIFY2(!label.startsWith(QStringLiteral("1970")), qPrintable(label));
    }

    // No record with a reception time on the time axis: a note, and no time labels at all.
    void timeAxisWithoutTimesSaysSo() {
        okris::Session session;
        // Twenty empty optionals give twenty records without a reception time.
        FillAt(session, std::vector<std::optional<std::int64_t>>(20), Swinging);
        Draw(session, kBattery1Volt, true, okris::ChartAxis::Time);
        okris::ChartView view;
        Show(view);
        view.render(session);
        view.grab();
        QCOMPARE(NoteOf(view), QStringLiteral("no records with a reception time"));
        // With no times at all, the x axis shows no tick labels.
        QVERIFY(!PlotOf(view)->xAxis->tickLabels());
    }

    // A saved picture carries a title line: the series, the range, the file and the program.
    void savedImageCarriesTheTitle_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("ranged");
        QTest::addColumn<QStringList>("parts");
        // The program's name and version. It is the title's last part and the picture's "Software"
        // text.
        const QString program =
            QStringLiteral("OKRIS Telemetry Decoder ") +
            QString::fromUtf8(okris::kProgramVersion.data(),
                              static_cast<qsizetype>(okris::kProgramVersion.size()));
        // The parts in order: series with units, satellites, range or "all records", the file's
        // base name, the program.
        QTest::newRow("png, all records")
            << QStringLiteral("chart.png") << false
            << QStringList{QStringLiteral("Battery 1 Volt [V], Batt 1 Temp [\u00B0C]"),
                           QStringLiteral("OKRIS-A, OKRIS-B"), QStringLiteral("all records"),
                           QStringLiteral("pass 1.kss"), program};
        QTest::newRow("png, a range")
            << QStringLiteral("chart.png") << true
            << QStringList{QStringLiteral("Battery 1 Volt [V], Batt 1 Temp [\u00B0C]"),
                           QStringLiteral("OKRIS-A, OKRIS-B"),
                           QStringLiteral("2019-08-01 00:00:00 to 2019-08-01 06:00:00 UTC"),
                           QStringLiteral("pass 1.kss"), program};
    }
    void savedImageCarriesTheTitle() {
        QFETCH(QString, name);
        QFETCH(bool, ranged);
        QFETCH(QStringList, parts);
        okris::Session session;
        FillAt(session, Every(Utc(2019, 8, 1), 60, 500), Swinging);
        // Only the file's base name, "pass 1.kss", reaches the title.
        session.display.chosen_files = {"/captures/pass 1.kss"};
        if (ranged) {
            using std::chrono::seconds;
            using std::chrono::sys_seconds;
            // A six-hour range, which the title writes as its start and end in UTC.
            okris::SetChartRange(session, {sys_seconds{seconds{Utc(2019, 8, 1)}},
                                           sys_seconds{seconds{Utc(2019, 8, 1, 6)}}});
        }
        Draw(session, kBattery1Volt, false, okris::ChartAxis::Time);
        QVERIFY(okris::AddChartChannel(session, kBatt1Temp));
        okris::ChartView view;
        Show(view);
        view.render(session);
        QTemporaryDir dir;
        QString error;
        // saveImage returns false and fills error on failure.
        QVERIFY(view.saveImage(dir.filePath(name), error));
        const QImage written(dir.filePath(name));
        // The picture has the plot widget's pixel size.
        QCOMPARE(written.size(), PlotOf(view)->size());
        // The PNG's "Title" text holds the whole title, and its "Software" text holds the program
        // part.
        QCOMPARE(written.text(QStringLiteral("Title")), view.title());
        QCOMPARE(written.text(QStringLiteral("Software")), parts.last());
        // The title joins its parts with "; ".
        QCOMPARE(view.title().split(QStringLiteral("; ")), parts);
        // Nothing of the title stays on the chart in the window.
        QVERIFY(view.findChild<QCPTextElement*>(QStringLiteral("chartTitle")) == nullptr);
    }

    // While a picture of the window is taken the chart shows its title above the plot.
    void titleShownAboveThePlot() {
        okris::Session session;
        FillAt(session, Every(Utc(2019, 8, 1), 60, 500), Swinging);
        Draw(session, kBattery1Volt, true, okris::ChartAxis::Time);
        okris::ChartView view;
        Show(view);
        view.render(session);
        // The plot area is taken before the title is shown, for comparison.
        const QRect area = view.plotArea();
        view.setTitleShown(true);
        auto* title = view.findChild<QCPTextElement*>(QStringLiteral("chartTitle"));
        QVERIFY(title != nullptr);
        // The title element shows its parts on separate lines; joined with "; " they equal
        // title().
        QCOMPARE(title->text().replace(QLatin1Char('\n'), QStringLiteral("; ")), view.title());
        QVERIFY(view.plotArea().top() > area.top());  // the plot made room for it
        view.setTitleShown(false);
        QVERIFY(view.findChild<QCPTextElement*>(QStringLiteral("chartTitle")) == nullptr);
        // Hiding the title removes the element and restores the plot area exactly.
        QCOMPARE(view.plotArea(), area);
    }
};

OKRIS_UI_TEST_MAIN(TestChartViewScales)
#include "test_chart_view_scales.moc"
