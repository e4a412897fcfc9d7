// The time axis draws a channel once per satellite shown, each series named by the core's legend
// text and told apart from its channel's other satellites within the channel's hue.
#include <qcustomplot.h>

#include <QAction>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <set>
#include <string_view>
#include <tuple>
#include <vector>

#include "chart_test_support.h"
#include "model/channel_chart.h"
#include "model/session.h"
#include "ui/chart_view.h"
#include "ui_test_support.h"

namespace {

using okris::testing::FillAt;
using okris::testing::Utc;

// Channel indices into the session's channels; the legends below expect index 5 to chart as
// "Battery 1 Volt" and 12 as "Batt 1 Temp".
constexpr okris::ChannelIndex kBattery1Volt = 5;
constexpr okris::ChannelIndex kBatt1Temp = 12;

// `count` records a minute apart, every one from `callsign`.
void FillFrom(okris::Session& session, std::string_view callsign, std::int64_t start, int count) {
    // Times are in seconds, so the k-th record gets start + 60·k: for count 3 that is start,
    // start+60 and start+120.
    std::vector<std::optional<std::int64_t>> times;
    for (int k = 0; k < count; ++k) times.emplace_back(start + 60 * k);
    // The value depends on the record number n and the channel c, so each channel is a sine near 5
    // with its own phase; the callsign is passed on so that every record carries it.
    FillAt(
        session, times, [](std::int64_t n, int c) { return 5.0 + std::sin(n * 0.1 + c); },
        callsign);
}

}  // namespace

// Each test builds a new Session, draws a chart in it, renders it into a ChartView and then reads
// back the QCustomPlot child or the menus.
class TestChartViewSatellites : public QObject {
    Q_OBJECT

  private slots:
    // Each row gives the callsigns to fill, the axis, the number of channels, whether "others" is
    // turned on and the series names expected in plottable order.
    void seriesPerSatellite_data() {
        QTest::addColumn<QStringList>("callsigns");  // who sent records, a pass each
        QTest::addColumn<int>("axis");
        QTest::addColumn<int>("channels");
        QTest::addColumn<bool>("others_shown");
        QTest::addColumn<QStringList>("legend");  // the series' names, in the plot's order
        const int time = int(okris::ChartAxis::Time);
        const int records = int(okris::ChartAxis::Records);
        // The first two callsigns chart as OKRIS-A and OKRIS-B. Records from the third appear only
        // as an "others" series, and only when others are shown.
        const QStringList both = {"QT7KVA", "QT7KVB", "DL1ABC"};
        QTest::newRow("both OKRIS, others hidden")
            << both << time << 1 << false
            << QStringList{"Battery 1 Volt - OKRIS-A [V]", "Battery 1 Volt - OKRIS-B [V]"};
        QTest::newRow("two channels")
            << both << time << 2 << false
            << QStringList{"Battery 1 Volt - OKRIS-A [V]", "Battery 1 Volt - OKRIS-B [V]",
                           "Batt 1 Temp - OKRIS-A [\u00B0C]", "Batt 1 Temp - OKRIS-B [\u00B0C]"};
        QTest::newRow("others shown")
            << both << time << 1 << true
            << QStringList{"Battery 1 Volt - OKRIS-A [V]", "Battery 1 Volt - OKRIS-B [V]",
                           "Battery 1 Volt - others [V]"};
        // Only one satellite sent records, so only its series is drawn, with none left empty for
        // the other.
        QTest::newRow("OKRIS-B alone sent") << QStringList{"QT7KVB"} << time << 1 << false
                                            << QStringList{"Battery 1 Volt - OKRIS-B [V]"};
        // The record axis draws every record as one series per channel.
        QTest::newRow("record axis")
            << both << records << 1 << false << QStringList{"Battery 1 Volt"};
    }
    void seriesPerSatellite() {
        QFETCH(QStringList, callsigns);
        QFETCH(int, axis);
        QFETCH(int, channels);
        QFETCH(bool, others_shown);
        QFETCH(QStringList, legend);
        okris::Session session;
        std::vector<std::string> names;
        for (const QString& callsign : callsigns) names.push_back(callsign.toStdString());
        // The k-th callsign starts on day 1 + k, so the passes never overlap in time; each
        // callsign has 40 records.
        for (std::size_t k = 0; k < names.size(); ++k)
            FillFrom(session, names[k], Utc(2020, 2, 1 + static_cast<unsigned>(k)), 40);
        // The axis is stored in the data table as an int and is cast back here.
        session.display.chart_axis = static_cast<okris::ChartAxis>(axis);
        // Lines rather than bars, so each series' pen carries the colour and style compared below.
        session.display.chart_as_bars = false;
        // Others is only ever turned on here; when the row says false, the session's starting
        // value is kept.
        if (others_shown) session.display.chart_satellites.others = true;
        okris::DrawChannelChart(session, kBattery1Volt);
        // AddChartChannel reports failure by returning false, and QVERIFY ends the row there.
        if (channels > 1) QVERIFY(okris::AddChartChannel(session, kBatt1Temp));
        okris::ChartView view;
        // A fixed size and an exposed window give the plot real geometry before render.
        view.resize(689, 289);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.render(session);
        auto* plot = view.findChild<QCustomPlot*>();
        QStringList drawn;
        // Plottables are read in index order, which is the order the expected legend is written
        // in.
        for (int k = 0; k < plot->plottableCount(); ++k) drawn << plot->plottable(k)->name();
        QCOMPARE(drawn, legend);
        // A channel's series differ in colour and line; each keeps its channel's hue.
        std::set<std::tuple<QRgb, int>> looks;
        for (int k = 0; k < plot->plottableCount(); ++k) {
            const QPen pen = plot->plottable(k)->pen();
            QVERIFY(looks.insert({pen.color().rgb(), int(pen.style())}).second);
            // The first plottable's colour is the reference hue for the "Battery 1 Volt" series.
            const QColor hue = plot->plottable(0)->pen().color();
            // A grey reference has saturation 0 and no hue (hslHue gives -1), so that check is
            // skipped; otherwise hues may differ by up to 3 degrees of the 0–359 circle.
            if (plot->plottable(k)->name().startsWith(QStringLiteral("Battery 1 Volt")) &&
                hue.saturation() > 0)
                QVERIFY2(std::abs(pen.color().hslHue() - hue.hslHue()) <= 3,
                         qPrintable(plot->plottable(k)->name()));
        }
    }

    // The menu's "Satellites" asks for one satellite, both or others, on the time axis only,
    // and shows the chart's choice.
    void satellitesMenu_data() {
        QTest::addColumn<int>("axis");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("okris_a");
        QTest::addColumn<bool>("okris_b");
        QTest::addColumn<bool>("others");
        const int time = int(okris::ChartAxis::Time);
        // Each row gives the action's objectName and the three flags satellitesChosen should
        // carry: OKRIS-A, OKRIS-B, others.
        QTest::newRow("A") << time << "satellitesA" << true << false << false;
        QTest::newRow("B") << time << "satellitesB" << false << true << false;
        QTest::newRow("both") << time << "satellitesBoth" << true << true << false;
        QTest::newRow("others") << time << "satellitesOthers" << false << false << true;
        // An empty entry means the menu must be disabled and nothing is triggered.
        QTest::newRow("record axis")
            << int(okris::ChartAxis::Records) << "" << false << false << false;
    }
    void satellitesMenu() {
        QFETCH(int, axis);
        QFETCH(QString, entry);
        QFETCH(bool, okris_a);
        QFETCH(bool, okris_b);
        QFETCH(bool, others);
        okris::Session session;
        // Two passes on consecutive days, 30 records each, one from each OKRIS callsign.
        FillFrom(session, "QT7KVA", Utc(2020, 2, 1), 30);
        FillFrom(session, "QT7KVB", Utc(2020, 2, 2), 30);
        session.display.chart_axis = static_cast<okris::ChartAxis>(axis);
        okris::DrawChannelChart(session, kBattery1Volt);
        okris::ChartView view;
        // The window is not shown: only menu state is read, not geometry.
        view.render(session);
        auto* menu = view.findChild<QMenu*>(QStringLiteral("satellitesMenu"));
        QVERIFY(menu != nullptr);
        // The menu is enabled exactly when the row names an entry, which happens only on the time
        // axis.
        QCOMPARE(menu->isEnabled(), entry != QString());
        if (entry.isEmpty()) return;
        // As the chart starts: both.
        QVERIFY(menu->findChild<QAction*>(QStringLiteral("satellitesBoth"))->isChecked());
        // The spy exists before the trigger so it catches the single emission; its arguments come
        // in the order A, B, others.
        QSignalSpy chosen(&view, &okris::ChartView::satellitesChosen);
        menu->findChild<QAction*>(entry)->trigger();
        QCOMPARE(chosen.count(), 1);
        QCOMPARE(chosen.at(0).at(0).toBool(), okris_a);
        QCOMPARE(chosen.at(0).at(1).toBool(), okris_b);
        QCOMPARE(chosen.at(0).at(2).toBool(), others);
        // The chart drawn with that choice is checked in the menu.
        okris::SetChartSatellites(session, {okris_a, okris_b, others});
        view.render(session);
        // Exactly one action is checked, the one named by entry.
        for (QAction* action : menu->actions())
            QCOMPARE(action->isChecked(), action->objectName() == entry);
    }
};

OKRIS_UI_TEST_MAIN(TestChartViewSatellites)
#include "test_chart_view_satellites.moc"
