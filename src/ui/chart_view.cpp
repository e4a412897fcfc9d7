#include "ui/chart_view.h"

#include <qcustomplot.h>

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QMenu>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <limits>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "model/channel_chart.h"
#include "model/chunked_vector.h"
#include "model/session.h"
#include "trend/chart_data.h"
#include "ui/chart_axis_tickers.h"
#include "ui/chart_category_bars.h"
#include "ui/chart_m4_series.h"
#include "ui/chart_series_look.h"
#include "ui/chart_time_ticker.h"
#include "ui/chart_title.h"
#include "ui/chart_value_axes.h"
#include "ui/windows1252.h"

namespace {

using okris::ChartDescription;
using okris::ChartKind;

QColor ToQColor(const okris::Rgb& rgb) {
    return QColor(rgb.red, rgb.green, rgb.blue);
}

// A series without a colour of its own (the single-channel chart) takes the series colour, the
// first three being the triple's, so series 1 looks the same whichever chart set it last.
QColor SeriesColour(const ChartDescription& chart, int k) {
    const auto& fill = chart.series[static_cast<std::size_t>(k)].fill;
    return ToQColor(fill ? *fill : okris::kSeriesColours[static_cast<std::size_t>(k)]);
}

// Up to this many records the record axis draws a category per record, as it always has; beyond,
// and on the time axis or within a range, the chart is drawn per pixel column from ChartData.
constexpr std::int64_t kMostCategoryRecords = 10000;

bool DrawnPerColumn(const ChartDescription& chart) {
    return chart.axis == okris::ChartAxis::Time || chart.row_count > kMostCategoryRecords ||
           chart.range.Bounded();
}

// The narrowest span the time axis zooms to, in seconds.
constexpr double kNarrowestTimeSpan = 10.0;
// How far the time axis reaches from the one end of a range without records in it, in seconds.
constexpr double kOpenEndSpan = 86400.0;

// How much of the series' colour covers what lies behind its band.
constexpr int kBandAlpha = 96;

// The "Satellites" menu's entries.
struct SatelliteChoice {
    const char* text;
    const char* name;
    okris::SatelliteSelection selection;
};
constexpr std::array<SatelliteChoice, 4> kSatelliteChoices = {{
    {"OKRIS-A", "satellitesA", okris::kOkrisAOnly},
    {"OKRIS-B", "satellitesB", okris::kOkrisBOnly},
    {"Both", "satellitesBoth", okris::kBothOkris},
    {"Others", "satellitesOthers", okris::kOthersOnly},
}};

std::int64_t SecondsOf(std::chrono::sys_seconds time) {
    return time.time_since_epoch().count();
}

// Pen widths are twips. 30 becomes 2 px at 96 dpi; anything under a pixel is a hairline (a
// cosmetic 1-px pen).
QPen SeriesPen(const QColor& colour, double points, int dpi) {
    const double pixels = points * dpi / 72.0;
    QPen pen(colour, pixels < 1.0 ? 0.0 : pixels);
    pen.setCosmetic(true);
    return pen;
}

// Tick labels are made before the layout places the axis rect, from where the last layout put it;
// when this layout moved it, a second pass makes them for where they are drawn.
class ChartPlot : public QCustomPlot {
  public:
    using QCustomPlot::QCustomPlot;

  protected:
    void updateLayout() override {
        const QRect before = axisRect()->rect();
        QCustomPlot::updateLayout();
        if (axisRect()->rect() != before) QCustomPlot::updateLayout();
    }
};

}  // namespace

namespace okris {

struct ChartView::Impl {
    explicit Impl(ChartView* owner);

    // `keep_zoom`: the x range shown stays (inside the new records), and the y axes' scales.
    void Rebuild(const okris::Session& session, bool keep_zoom);
    // Live records arrived and nothing else changed: only their values are read and appended.
    bool CanExtend(const okris::Session& next) const;
    void Extend(const okris::Session& next);
    // Rows `first` to shown.row_count onto the series' data.
    void AppendRows(const okris::RecordStore& store, std::int64_t first);
    QPen PenOf(int k) const;
    QString NameOf(int k) const;
    QString UnitOf(int k) const;
    QCPAxis* ValueAxisOf(int k) const;
    void AddBars(int k);
    void AddLine(int k);
    // One series per data series, each in its slot's hue and its satellite's look.
    void AddAllPerColumn();
    // The data's series still those drawn (a satellite's first record adds one).
    bool SameDataSeries() const;
    // The right y axis shows only when a series of a second unit is on it; each axis is labelled
    // with its first series' unit in that series' colour.
    void ShowValueAxes();
    void ShowAllValuesAndRecords();
    void ShowAllRecords();
    // False when the range was moved back inside the records (which calls this again).
    bool KeepRangeInsideTheRecords(const QCPRange& range);
    // Each y axis the user did not zoom: over the values in view, or over all of them.
    void FitValueAxes();
    bool KeepsFullRange() const;
    // Over the chart of `next`, the x range shown now still means what it meant: the same
    // records, axis and range, the same first channel (a channel added, another style).
    bool KeepsZoom(const okris::Session& next) const;
    // A note over the plot when there is nothing to draw; none otherwise.
    void ShowNote(const QString& text);
    // The record whose category (or, drawn per column, nearest point) lies under the point, or 0.
    std::int64_t RecordAt(const QPoint& pos) const;
    void ShowPointText(const QPoint& pos, const QPoint& global);
    // Drawn per column: the pixel column under the pointer, its points' span and statistics.
    QString PerColumnPointText(const QPoint& pos, std::int64_t record) const;
    void BuildMenu();
    void UpdateMenu();
    // A wheel turn over a y axis zooms that axis alone; true when it did.
    bool ZoomValueAxisAt(const QPoint& pos, const QPoint& angle);
    QString Title() const;

    ChartView* view;
    QCustomPlot* plot;  // child of the view
    QSharedPointer<okris::ChartRecordTicker> ticker;
    QSharedPointer<okris::ChartTimeTicker> time_ticker;
    QMenu* menu = nullptr;  // child of the view
    QAction* keep_full_range_action = nullptr;
    std::array<QAction*, 2> log_scale_actions{};
    QMenu* satellites_menu = nullptr;  // child of `menu`
    QCPItemText* note = nullptr;       // owned by the plot
    QString empty_note;  // why the chart drawn shows nothing; empty when it shows data
    std::optional<okris::ChartTitleRow> title_row;  // while a snapshot is taken
    const okris::Session* session = nullptr;
    ChartDescription shown;  // what the plot shows; its values were copied at the last render
    bool drawn = false;
    // On the time axis, above kMostCategoryRecords or within a range: the series are drawn per
    // pixel column from `data`, not per record.
    bool per_column = false;
    okris::ChartData data;
    // Read ahead for a chart still to come (readAhead): taken as `data` by the next Rebuild.
    okris::ChartData ahead;
    std::int64_t ahead_rows = 0;
    std::uint64_t ahead_generation = 0;
    // The plot's series (owned by the plot): bars or lines as `shown` says, or drawn per column;
    // null where series k is drawn otherwise.
    std::vector<okris::ChartCategoryBars*> bars;
    std::vector<QCPGraph*> graphs;
    // Drawn per column: what each of the plot's series stands for, in the plot's order.
    std::vector<okris::DataSeries> data_series;
    // Where the x axis may go: the records' or the points' extent, or the range's.
    double x_low = 0.5;
    double x_high = 1.5;
    double x_narrowest = 1.0;
    // The user's choice in the menu; unset: the values in view on the time axis, all of them on
    // the record axis. Not remembered.
    std::optional<bool> keep_full_range;
    // Per y axis (left, right): a logarithmic scale, and a zoom of the user's that fitting leaves
    // alone until a double click. Kept while a chart keeps its zoom.
    std::array<bool, 2> logarithmic{};
    std::array<bool, 2> value_zoomed{};
    std::uint64_t store_generation = 0;  // of the store the shown rows were read from
    QPoint press_pos;
    bool pressed = false;
};

ChartView::Impl::Impl(ChartView* owner) : view(owner), plot(new ChartPlot(owner)) {
    auto* layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(plot);

    plot->setNoAntialiasingOnDrag(true);
    plot->setPlottingHint(QCP::phFastPolylines, true);
    // The axes took the font of the frame's bold caption; the chart's texts are plain.
    QFont plain = QApplication::font();
    plain.setPointSizeF(8.25);
    for (QCPAxis* axis : {plot->xAxis, plot->yAxis, plot->yAxis2}) axis->setTickLabelFont(plain);
    plot->legend->setFont(plain);
    plot->setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
    plot->axisRect()->setRangeDrag(Qt::Horizontal);
    plot->axisRect()->setRangeZoom(Qt::Horizontal);
    plot->setMouseTracking(true);

    ticker = QSharedPointer<okris::ChartRecordTicker>::create(plot->xAxis);
    time_ticker = QSharedPointer<okris::ChartTimeTicker>::create(plot->xAxis);
    plot->xAxis->setTicker(ticker);
    plot->xAxis->setSubTicks(false);
    for (QCPAxis* axis : {plot->yAxis, plot->yAxis2}) {
        axis->setTicker(QSharedPointer<okris::ChartValueTicker<QCPAxisTicker>>::create(axis));
        axis->setLabelFont(plain);
    }
    plot->xAxis->setLabelFont(plain);

    note = new QCPItemText(plot);
    note->setObjectName(QStringLiteral("chartNote"));
    note->setClipToAxisRect(true);
    note->position->setType(QCPItemPosition::ptAxisRectRatio);
    note->position->setCoords(0.5, 0.5);
    note->setFont(plain);
    note->setVisible(false);

    // Legend below the plot, at the left; the right end stays free for the style check box.
    auto legend_row = std::make_unique<QCPLayoutGrid>();
    QCPLayoutGrid* row = legend_row.get();
    plot->plotLayout()->addElement(1, 0, legend_row.release());
    plot->plotLayout()->setRowStretchFactor(1, 0.001);
    row->setMargins(QMargins(4, 0, 4, 2));
    row->addElement(0, 0, plot->legend);
    row->addElement(0, 1, std::make_unique<QCPLayoutElement>(plot).release());
    row->setColumnStretchFactor(0, 0.001);
    row->setColumnStretchFactor(1, 1.0);
    plot->legend->setFillOrder(QCPLayoutGrid::foColumnsFirst);
    plot->legend->setVisible(false);

    QObject::connect(plot->xAxis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), owner,
                     [this](const QCPRange& range) {
                         if (KeepRangeInsideTheRecords(range)) FitValueAxes();
                     });
    QObject::connect(plot, &QCustomPlot::mouseDoubleClick, owner, [this](QMouseEvent*) {
        pressed = false;
        value_zoomed = {};
        ShowAllRecords();
        FitValueAxes();
        plot->replot();
    });
    QObject::connect(plot, &QCustomPlot::mousePress, owner, [this](QMouseEvent* event) {
        pressed = event->button() == Qt::LeftButton;
        press_pos = event->position().toPoint();
    });
    QObject::connect(plot, &QCustomPlot::mouseRelease, owner, [this](QMouseEvent* event) {
        const QPoint pos = event->position().toPoint();
        const bool click = pressed && event->button() == Qt::LeftButton &&
                           (pos - press_pos).manhattanLength() < QApplication::startDragDistance();
        pressed = false;
        if (!click) return;
        if (const std::int64_t record = RecordAt(pos); record > 0)
            emit view->recordClicked(static_cast<qint64>(record));
    });
    QObject::connect(plot, &QCustomPlot::mouseMove, owner, [this](QMouseEvent* event) {
        if (QToolTip::isVisible())
            ShowPointText(event->position().toPoint(), event->globalPosition().toPoint());
    });
    BuildMenu();
}

void ChartView::Impl::BuildMenu() {
    menu = new QMenu(view);
    menu->setObjectName(QStringLiteral("chartMenu"));
    QAction* copy = menu->addAction(QStringLiteral("Copy image"));
    copy->setObjectName(QStringLiteral("copyImage"));
    QObject::connect(copy, &QAction::triggered, view, [this] {
        QGuiApplication::clipboard()->setImage(okris::ChartImage(*plot, Title()));
    });
    QAction* save_image = menu->addAction(QStringLiteral("Save image..."));
    save_image->setObjectName(QStringLiteral("saveImage"));
    QObject::connect(save_image, &QAction::triggered, view, &ChartView::saveImageRequested);
    QAction* save_data = menu->addAction(QStringLiteral("Save data..."));
    save_data->setObjectName(QStringLiteral("saveData"));
    QObject::connect(save_data, &QAction::triggered, view, &ChartView::saveDataRequested);
    menu->addSeparator();
    QAction* range = menu->addAction(QStringLiteral("Range..."));
    range->setObjectName(QStringLiteral("range"));
    QObject::connect(range, &QAction::triggered, view, &ChartView::rangeRequested);
    menu->addSeparator();

    keep_full_range_action = menu->addAction(QStringLiteral("Keep the full range"));
    keep_full_range_action->setObjectName(QStringLiteral("keepFullRange"));
    keep_full_range_action->setCheckable(true);
    QObject::connect(keep_full_range_action, &QAction::triggered, view, [this](bool checked) {
        keep_full_range = checked;
        value_zoomed = {};
        FitValueAxes();
        plot->replot();
    });
    const std::array<std::pair<const char*, const char*>, 2> log_entries = {{
        {"Log scale, left axis", "logScaleLeft"},
        {"Log scale, right axis", "logScaleRight"},
    }};
    for (std::size_t a = 0; a < 2; ++a) {
        QAction* log = menu->addAction(QString::fromLatin1(log_entries[a].first));
        log->setObjectName(QString::fromLatin1(log_entries[a].second));
        log->setCheckable(true);
        QObject::connect(log, &QAction::triggered, view, [this, a](bool checked) {
            logarithmic[a] = checked;
            value_zoomed[a] = false;
            okris::SetLogarithmic(*(a == 0 ? plot->yAxis : plot->yAxis2), checked);
            FitValueAxes();
            plot->replot();
        });
        log_scale_actions[a] = log;
    }
    satellites_menu = menu->addMenu(QStringLiteral("Satellites"));
    satellites_menu->setObjectName(QStringLiteral("satellitesMenu"));
    auto* satellites_group = new QActionGroup(satellites_menu);
    for (const SatelliteChoice& choice : kSatelliteChoices) {
        QAction* action = satellites_menu->addAction(QString::fromLatin1(choice.text));
        action->setObjectName(QString::fromLatin1(choice.name));
        action->setCheckable(true);
        satellites_group->addAction(action);
        const okris::SatelliteSelection selection = choice.selection;
        QObject::connect(action, &QAction::triggered, view, [this, selection] {
            emit view->satellitesChosen(selection.okris_a, selection.okris_b, selection.others);
        });
    }
    QObject::connect(menu, &QMenu::aboutToShow, view, [this] { UpdateMenu(); });
    UpdateMenu();

    plot->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(plot, &QWidget::customContextMenuRequested, view, [this](const QPoint& pos) {
        pressed = false;
        menu->popup(plot->mapToGlobal(pos));
    });
}

void ChartView::Impl::UpdateMenu() {
    keep_full_range_action->setChecked(KeepsFullRange());
    for (std::size_t a = 0; a < 2; ++a) log_scale_actions[a]->setChecked(logarithmic[a]);
    log_scale_actions[1]->setEnabled(plot->yAxis2->visible());
    // Only the time axis tells satellites apart.
    satellites_menu->setEnabled(okris::SplitsBySatellite(shown));
    const QList<QAction*> choices = satellites_menu->actions();
    for (std::size_t k = 0; k < kSatelliteChoices.size(); ++k)
        choices[static_cast<qsizetype>(k)]->setChecked(kSatelliteChoices[k].selection ==
                                                       shown.satellites);
}

void ChartView::Impl::Rebuild(const okris::Session& session, bool keep_zoom) {
    const QCPRange zoom = plot->xAxis->range();
    if (!keep_zoom) {
        logarithmic = {};
        value_zoomed = {};
    }
    okris::SetLogarithmic(*plot->yAxis, logarithmic[0]);
    okris::SetLogarithmic(*plot->yAxis2, logarithmic[1]);
    shown = session.display.chart;
    plot->clearPlottables();
    const auto series_count = static_cast<std::size_t>(std::max(shown.series_count, 0));
    bars.assign(series_count, nullptr);
    graphs.assign(series_count, nullptr);
    data_series.clear();
    store_generation = session.store.Generation();
    per_column = DrawnPerColumn(shown);
    const bool empty = shown.row_count <= 0 || shown.series_count <= 0;
    const bool time_axis = per_column && !empty && shown.axis == okris::ChartAxis::Time;
    plot->xAxis->setTicker(time_axis ? QSharedPointer<QCPAxisTicker>(time_ticker)
                                     : QSharedPointer<QCPAxisTicker>(ticker));
    plot->xAxis->setLabel(time_axis ? QStringLiteral("UTC") : QString());
    ticker->setChart(&session.store, shown.kind, shown.row_count);
    plot->legend->setVisible(!empty);
    ShowValueAxes();
    empty_note.clear();
    if (empty) {
        data = okris::ChartData();
        x_low = 0.5;
        x_high = 1.5;
        plot->xAxis->setTickLabels(true);
        plot->xAxis->setRange(0.0, 1.0);
        FitValueAxes();
        UpdateMenu();
        plot->replot();
        return;
    }
    if (per_column) {
        // ChartData keeps of the rows read ahead what matches `shown` and reads the rest.
        if (ahead_rows > 0) data = std::exchange(ahead, okris::ChartData());
        ahead_rows = 0;
        data.Rebuild(session.store, shown);
        AddAllPerColumn();
        if (!data.XExtent())
            empty_note = shown.range.Bounded() ? QStringLiteral("no records in range")
                         : shown.axis == okris::ChartAxis::Time
                             ? QStringLiteral("no records with a reception time")
                             : QStringLiteral("no values");
    } else {
        data = okris::ChartData();
        for (int k = 0; k < shown.series_count; ++k) {
            if (shown.type == okris::ChartType::Bars)
                AddBars(k);
            else
                AddLine(k);
        }
        AppendRows(session.store, 1);
    }
    ShowAllValuesAndRecords();
    if (keep_zoom) plot->xAxis->setRange(zoom);  // kept inside the new records
    FitValueAxes();
    UpdateMenu();
    plot->replot();
}

bool ChartView::Impl::KeepsZoom(const okris::Session& next) const {
    const ChartDescription& chart = next.display.chart;
    return drawn && session == &next && next.store.Generation() == store_generation &&
           shown.row_count > 0 && chart.row_count >= shown.row_count && shown.series_count > 0 &&
           chart.series_count > 0 && chart.axis == shown.axis && chart.range == shown.range &&
           DrawnPerColumn(chart) == per_column &&
           chart.series[0].channel == shown.series[0].channel;
}

bool ChartView::Impl::CanExtend(const okris::Session& next) const {
    const ChartDescription& chart = next.display.chart;
    // A cleared and refilled store may give a description that only grew, over other records.
    return drawn && session == &next && shown.row_count > 0 && okris::OnlyRowsAdded(shown, chart) &&
           next.store.Holds(shown.row_count) && next.store.Generation() == store_generation &&
           DrawnPerColumn(chart) == per_column;
}

void ChartView::Impl::Extend(const okris::Session& next) {
    const std::int64_t first = shown.row_count + 1;
    shown = next.display.chart;
    ticker->setChart(&next.store, shown.kind, shown.row_count);
    if (per_column) {
        data.Rebuild(next.store, shown);
        if (!SameDataSeries()) {
            plot->clearPlottables();
            AddAllPerColumn();
        }
    } else {
        AppendRows(next.store, first);
    }
    ShowAllValuesAndRecords();
    plot->replot();
}

void ChartView::Impl::AppendRows(const okris::RecordStore& store, std::int64_t first) {
    const std::int64_t last = shown.row_count;
    if (last < first) return;
    const auto count = static_cast<qsizetype>(last - first + 1);
    // A line's first points become the graph's own: room for live records spares the graph a
    // copy of them all at the first that arrive.
    const qsizetype room = first == 1 ? count + count / 4 : count;
    std::array<QVector<QCPGraphData>, okris::kMaxChartSeries> line_points;
    for (std::size_t k = 0; k < static_cast<std::size_t>(shown.series_count); ++k)
        if (graphs[k] != nullptr) line_points[k].reserve(room);
    // One pass over the records for all series: a record's channels share its cache lines.
    for (std::int64_t row = first; row <= last; ++row) {
        for (std::size_t k = 0; k < static_cast<std::size_t>(shown.series_count); ++k) {
            const double v = okris::ChartValue(store, shown, row, static_cast<int>(k) + 1);
            if (bars[k] != nullptr)
                bars[k]->Append(v);
            else
                line_points[k].append(QCPGraphData(static_cast<double>(row), v));
        }
    }
    for (std::size_t k = 0; k < static_cast<std::size_t>(shown.series_count); ++k)
        if (graphs[k] != nullptr) graphs[k]->data()->add(line_points[k], true);  // first: shared
}

void ChartView::Impl::ShowValueAxes() {
    std::array<int, 2> first = {-1, -1};  // the first series on the left and the right axis
    for (int k = 0; k < shown.series_count; ++k) {
        int& on_axis = first[shown.series[static_cast<std::size_t>(k)].value_axis == 1 ? 1 : 0];
        if (on_axis < 0) on_axis = k;
    }
    plot->yAxis2->setVisible(first[1] >= 0);
    for (std::size_t a = 0; a < 2; ++a) {
        QCPAxis* axis = a == 0 ? plot->yAxis : plot->yAxis2;
        if (first[a] >= 0)
            okris::LabelValueAxis(*axis, UnitOf(first[a]), SeriesColour(shown, first[a]));
        else
            okris::LabelValueAxis(*axis, QString(), Qt::black);
    }
}

void ChartView::Impl::ShowAllValuesAndRecords() {
    if (per_column) {
        const auto extent = data.XExtent();
        if (shown.axis == okris::ChartAxis::Time) {
            // Room for a single point, and a little either side of the first and last.
            const double span = extent ? extent->second - extent->first : 0.0;
            const double margin = span > 0 ? span * 0.01 : 60.0;
            std::optional<double> from;
            std::optional<double> to;
            if (extent) {
                from = extent->first - margin;
                to = extent->second + margin;
            }
            // A range spans what it names, an open end as far as the records go.
            if (shown.range.from) from = static_cast<double>(SecondsOf(*shown.range.from));
            if (shown.range.to) to = static_cast<double>(SecondsOf(*shown.range.to));
            if (from && !to) to = *from + kOpenEndSpan;
            if (to && !from) from = *to - kOpenEndSpan;
            // Nothing at all to place: no times to label either.
            plot->xAxis->setTickLabels(from.has_value());
            x_low = from.value_or(0.0);
            x_high = to.value_or(3600.0);
            x_narrowest = std::min(x_high - x_low, kNarrowestTimeSpan);
        } else {
            plot->xAxis->setTickLabels(true);
            x_low = extent ? extent->first - 0.5 : 0.5;
            x_high = extent ? extent->second + 0.5 : 1.5;
            x_narrowest = std::min(x_high - x_low, 4.0);
        }
    } else {
        plot->xAxis->setTickLabels(true);
        x_low = 0.5;
        x_high = static_cast<double>(std::max<std::int64_t>(shown.row_count, 1)) + 0.5;
        x_narrowest = std::min(x_high - x_low, 4.0);
    }
    ShowAllRecords();
}

bool ChartView::Impl::KeepsFullRange() const {
    return keep_full_range.value_or(shown.axis != okris::ChartAxis::Time);
}

void ChartView::Impl::FitValueAxes() {
    const QCPRange keys = plot->xAxis->range();
    const bool full = KeepsFullRange();
    QString log_note;
    for (std::size_t a = 0; a < 2; ++a) {
        QCPAxis* axis = a == 0 ? plot->yAxis : plot->yAxis2;
        std::optional<QCPRange> extent;
        if (!full) extent = okris::ValueExtent(*plot, axis, keys);
        if (!extent) extent = okris::ValueExtent(*plot, axis, QCPRange());
        if (logarithmic[a] && extent && !(extent->upper > 0))
            log_note = QStringLiteral("no values above 0 for the log scale");
        if (value_zoomed[a]) continue;
        const double nan = std::numeric_limits<double>::quiet_NaN();
        axis->setRange(okris::FittedValueRange(extent ? extent->lower : nan,
                                               extent ? extent->upper : nan, logarithmic[a]));
    }
    ShowNote(empty_note.isEmpty() ? log_note : empty_note);
}

void ChartView::Impl::ShowNote(const QString& text) {
    note->setText(text);
    note->setVisible(!text.isEmpty());
}

QPen ChartView::Impl::PenOf(int k) const {
    // Channels added to a single-channel chart are drawn as its first series is.
    const bool as_first = k == 0 || shown.kind == ChartKind::SingleChannel;
    const double pen_points = as_first ? shown.series1_pen_width : okris::kBarPenWidth;
    return SeriesPen(SeriesColour(shown, k), pen_points, view->logicalDpiX());
}

QString ChartView::Impl::NameOf(int k) const {
    const okris::ChartSeries& series = shown.series[static_cast<std::size_t>(k)];
    QString name = okris::FromWindows1252(series.legend_text);
    // The chart the window always showed names its channels alone; a chart of added channels,
    // of another axis or of many records names each with its unit.
    const bool with_unit =
        per_column || (shown.kind == ChartKind::SingleChannel && shown.series_count > 1);
    const QString unit = UnitOf(k);
    if (with_unit && !unit.isEmpty()) name += QStringLiteral(" [%1]").arg(unit);
    return name;
}

QString ChartView::Impl::UnitOf(int k) const {
    const okris::ChartSeries& series = shown.series[static_cast<std::size_t>(k)];
    std::string unit = series.unit;
    const auto channel = static_cast<std::size_t>(series.channel);
    if (unit.empty() && session != nullptr && channel < session->display.channels.size())
        unit = session->display.channels[channel].unit;
    return okris::FromWindows1252(unit);
}

QCPAxis* ChartView::Impl::ValueAxisOf(int k) const {
    return shown.series[static_cast<std::size_t>(k)].value_axis == 1 ? plot->yAxis2 : plot->yAxis;
}

void ChartView::Impl::AddBars(int k) {
    // Owned by the plot, like every plottable.
    auto* series = new okris::ChartCategoryBars(plot->xAxis, ValueAxisOf(k), k, shown.series_count);
    series->setName(NameOf(k));
    series->setPen(PenOf(k));
    series->setBrush(SeriesColour(shown, k));
    bars[static_cast<std::size_t>(k)] = series;
}

void ChartView::Impl::AddLine(int k) {
    QCPGraph* graph = plot->addGraph(plot->xAxis, ValueAxisOf(k));
    graph->setName(NameOf(k));
    graph->setPen(PenOf(k));
    graph->setLineStyle(QCPGraph::lsLine);
    graphs[static_cast<std::size_t>(k)] = graph;
}

void ChartView::Impl::AddAllPerColumn() {
    const bool bars_chart = shown.type == okris::ChartType::Bars;
    data_series.clear();
    for (int k = 0; k < data.SeriesCount(); ++k) {
        const okris::DataSeries identity = data.SeriesOf(k);
        if (identity.slot < 0 || identity.slot >= shown.series_count) continue;
        auto* series = new okris::ChartM4Series(
            plot->xAxis, identity.value_axis == 1 ? plot->yAxis2 : plot->yAxis, &data, k,
            bars_chart ? okris::ChartM4Series::Shape::Band : okris::ChartM4Series::Shape::Line,
            shown.axis == okris::ChartAxis::Time);
        series->setName(okris::FromWindows1252(okris::SeriesLegendText(shown, identity)));
        const okris::SeriesLook look =
            okris::LookOf(SeriesColour(shown, identity.slot), identity.satellite);
        // A line of a million points: the first series' width, whatever the triple's style; a
        // band's mean line as wide.
        QPen pen =
            SeriesPen(look.colour, bars_chart ? okris::kLinePenWidth : shown.series1_pen_width,
                      view->logicalDpiX());
        pen.setStyle(look.line);
        series->setPen(pen);
        QColor fill = look.colour;
        fill.setAlpha(kBandAlpha);
        series->setBrush(fill);
        data_series.push_back(identity);
    }
}

bool ChartView::Impl::SameDataSeries() const {
    if (static_cast<std::size_t>(data.SeriesCount()) != data_series.size()) return false;
    for (int k = 0; k < data.SeriesCount(); ++k)
        if (data.SeriesOf(k) != data_series[static_cast<std::size_t>(k)]) return false;
    return true;
}

void ChartView::Impl::ShowAllRecords() {
    plot->xAxis->setRange(x_low, x_high);
    FitValueAxes();
}

bool ChartView::Impl::KeepRangeInsideTheRecords(const QCPRange& range) {
    if (shown.row_count <= 0 || !(x_high > x_low)) return true;
    double size = std::clamp(range.size(), x_narrowest, x_high - x_low);
    double lower = std::clamp(range.center() - size / 2, x_low, x_high - size);
    const QCPRange kept(lower, lower + size);
    if (kept == range) return true;
    plot->xAxis->setRange(kept);
    return false;
}

std::int64_t ChartView::Impl::RecordAt(const QPoint& pos) const {
    if (!drawn || shown.row_count <= 0 || !plot->axisRect()->rect().contains(pos)) return 0;
    if (per_column) return data.RowNear(plot->xAxis->pixelToCoord(pos.x())).value_or(0);
    const auto record = std::llround(plot->xAxis->pixelToCoord(pos.x()));
    return record >= 1 && record <= shown.row_count ? record : 0;
}

QString ChartView::Impl::PerColumnPointText(const QPoint& pos, std::int64_t record) const {
    const QCPRange range = plot->xAxis->range();
    const okris::PixelColumns columns{range.lower, range.upper, plot->axisRect()->width()};
    // The pixel under the pointer, else one beside it: a point a pixel wide is hard to hit.
    const double centre = plot->xAxis->pixelToCoord(pos.x() + 0.5);
    std::string text;
    if (centre >= range.lower && centre < range.upper) {
        const int column = columns.ColumnOf(centre);
        for (const int near : {column, column - 1, column + 1}) {
            if (near < 0 || near >= columns.width) continue;
            text = okris::ColumnText(*session, shown, data, columns, near);
            if (!text.empty()) break;
        }
    }
    // A column without points: the nearest record, and the statistics of everything in view.
    if (text.empty()) {
        text = okris::ChartPointText(*session, shown, record);
        text += "\n";
        text += okris::StatisticsText(*session, shown, data, range.lower, range.upper);
    }
    QString shown_text = okris::FromWindows1252(text);
    if (const std::int64_t left_out = data.WithoutTime(); left_out > 0)
        shown_text +=
            QStringLiteral("\n%1 records without a reception time left out").arg(left_out);
    if (const std::int64_t hidden = data.HiddenBySatellite(); hidden > 0)
        shown_text += QStringLiteral("\n%1 records of satellites not shown left out").arg(hidden);
    return shown_text;
}

void ChartView::Impl::ShowPointText(const QPoint& pos, const QPoint& global) {
    const std::int64_t record = RecordAt(pos);
    if (record == 0 || session == nullptr) {
        QToolTip::hideText();
        return;
    }
    const QRect area = plot->axisRect()->rect();
    if (per_column) {
        // The nearest record changes from column to column: the text follows the pointer.
        const QRect column(pos.x() - 1, area.top(), 3, area.height());
        QToolTip::showText(global, PerColumnPointText(pos, record), plot, column);
        return;
    }
    // The text goes when the pointer leaves this record's column.
    const int left = static_cast<int>(plot->xAxis->coordToPixel(record - 0.5));
    const int right = static_cast<int>(plot->xAxis->coordToPixel(record + 0.5));
    const QRect column(std::min(left, right), area.top(), std::max(1, std::abs(right - left)),
                       area.height());
    QToolTip::showText(global,
                       okris::FromWindows1252(okris::ChartPointText(*session, shown, record)), plot,
                       column);
}

bool ChartView::Impl::ZoomValueAxisAt(const QPoint& pos, const QPoint& angle) {
    QCPAxis* axis = okris::ValueAxisAt(*plot, pos);
    if (!drawn || axis == nullptr || angle.y() == 0) return false;
    okris::ZoomValueAxis(*axis, pos, angle.y() / 120.0);
    value_zoomed[axis == plot->yAxis2 ? 1 : 0] = true;
    plot->replot();
    return true;
}

QString ChartView::Impl::Title() const {
    QStringList series;
    for (int k = 0; k < shown.series_count; ++k) {
        const QString unit = UnitOf(k);
        series.append(
            okris::FromWindows1252(shown.series[static_cast<std::size_t>(k)].legend_text) +
            (unit.isEmpty() ? QString() : QStringLiteral(" [%1]").arg(unit)));
    }
    // The record axis charts every record, whoever sent it.
    QStringList satellites;
    for (const okris::RecordSatellite satellite : okris::kRecordSatellites) {
        if (okris::SplitsBySatellite(shown) && !shown.satellites.Shows(satellite)) continue;
        const std::string_view name = okris::RecordSatelliteName(satellite);
        satellites.append(QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())));
    }
    static const std::vector<std::string> kNoFiles;
    return okris::ChartTitleText(series, satellites.join(QStringLiteral(", ")), shown.range,
                                 session != nullptr ? session->display.chosen_files : kNoFiles);
}

ChartView::ChartView(QWidget* parent) : QWidget(parent), impl_(std::make_unique<Impl>(this)) {
    setObjectName(QStringLiteral("MSChart1"));
    setToolTip(QStringLiteral("graphical value"));
    impl_->plot->installEventFilter(this);
}

ChartView::~ChartView() = default;

void ChartView::render(const okris::Session& session) {
    if (impl_->drawn && impl_->session == &session &&
        impl_->shown.revision == session.display.chart.revision)
        return;
    if (impl_->CanExtend(session)) {
        impl_->Extend(session);
        return;
    }
    const bool keep_zoom = impl_->KeepsZoom(session);
    impl_->session = &session;
    impl_->drawn = true;
    impl_->Rebuild(session, keep_zoom);
}

void ChartView::readAhead(const okris::RecordStore& store, const okris::ChartDescription& upcoming,
                          std::int64_t expected_rows) {
    if (!DrawnPerColumn(upcoming)) return;
    Impl& d = *impl_;
    if (d.ahead_generation != store.Generation()) d.ahead_rows = 0;
    d.ahead_generation = store.Generation();
    okris::ChartDescription part = upcoming;
    part.row_count = std::min(upcoming.row_count, d.ahead_rows + kMostRowsReadAhead);
    d.ahead.Rebuild(store, part);
    // An eighth more for the live records that follow: the first of them moves nothing either.
    d.ahead.Reserve(static_cast<std::size_t>(std::max<std::int64_t>(expected_rows, 0) * 9 / 8));
    d.ahead_rows = part.row_count;
}

ChartView::RecordRange ChartView::visibleRecords() const {
    const QCPRange range = impl_->plot->xAxis->range();
    return {range.lower, range.upper};
}

QRect ChartView::plotArea() const {
    return impl_->plot->axisRect()->rect().translated(impl_->plot->pos());
}

bool ChartView::saveImage(const QString& path, QString& error) const {
    return SaveChartImage(*impl_->plot, path, impl_->Title(), error);
}

QString ChartView::title() const {
    return impl_->Title();
}

void ChartView::setTitleShown(bool shown) {
    if (shown == impl_->title_row.has_value()) return;
    if (shown)
        impl_->title_row.emplace(*impl_->plot, impl_->Title());
    else
        impl_->title_row.reset();
    impl_->plot->replot(QCustomPlot::rpImmediateRefresh);
}

bool ChartView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == impl_->plot && event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        if (impl_->RecordAt(help->pos()) > 0) {
            impl_->ShowPointText(help->pos(), help->globalPos());
            return true;
        }
    }
    if (watched == impl_->plot && event->type() == QEvent::Wheel) {
        const auto* wheel = static_cast<QWheelEvent*>(event);
        if (impl_->ZoomValueAxisAt(wheel->position().toPoint(), wheel->angleDelta())) return true;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace okris
