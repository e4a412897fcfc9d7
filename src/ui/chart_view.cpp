#include "ui/chart_view.h"

#include <qcustomplot.h>

#include <QAction>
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
#include <cmath>
#include <limits>
#include <string_view>
#include <utility>
#include <vector>

#include "model/channel_chart.h"
#include "model/chunked_vector.h"
#include "model/session.h"
#include "trend/chart_data.h"
#include "ui/chart_m4_series.h"
#include "ui/chart_time_ticker.h"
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

// Pen widths are twips. 30 becomes 2 px at 96 dpi; anything under a pixel is a hairline (a
// cosmetic 1-px pen).
QPen SeriesPen(const QColor& colour, double points, int dpi) {
    const double pixels = points * dpi / 72.0;
    QPen pen(colour, pixels < 1.0 ? 0.0 : pixels);
    pen.setCosmetic(true);
    return pen;
}

// One series of bars, one per category, drawn from zero. A filled polygon through 100,000 bars
// costs the raster engine over a hundred milliseconds (every bar adds two full-height edges);
// here each paint fills at most one rectangle per bar in sight, or per pixel column where bars
// are narrower than a pixel. Such a column is filled over the extent of all its bars, as a 1-px
// outline in the fill colour would draw them, so no bar vanishes. Series share a category side by
// side, `slot` of `slot_count`.
class CategoryBars : public QCPAbstractPlottable {
  public:
    CategoryBars(QCPAxis* key_axis, QCPAxis* value_axis, int slot, int slot_count)
        : QCPAbstractPlottable(key_axis, value_axis),
          left_(-0.4 + slot * 0.8 / slot_count),
          width_(0.8 / slot_count) {}

    // The next category's value. Stored in blocks: a million bars grow without copying.
    void Append(double v) {
        if (values_.size() % kBlockRows == 0) blocks_.push_back({});
        blocks_[blocks_.size() - 1].Take(v);
        values_.push_back(v);
    }

    double selectTest(const QPointF&, bool, QVariant*) const override { return -1; }

    QCPRange getKeyRange(bool& found, QCP::SignDomain) const override {
        found = !values_.empty();
        return QCPRange(0.5, static_cast<double>(values_.size()) + 0.5);
    }

    QCPRange getValueRange(bool& found, QCP::SignDomain, const QCPRange&) const override {
        const Extent all = ExtentOf(0, values_.size());
        found = !values_.empty();
        return all.Any() ? QCPRange(std::min(all.low, 0.0), std::max(all.high, 0.0))
                         : QCPRange(0, 0);
    }

  protected:
    void draw(QCPPainter* painter) override {
        const QCPAxis* key = keyAxis();
        const QCPAxis* value = valueAxis();
        if (key == nullptr || value == nullptr || values_.empty()) return;
        const auto count = static_cast<std::int64_t>(values_.size());
        const QCPRange range = key->range();
        const std::int64_t first =
            std::max<std::int64_t>(1, std::llround(std::ceil(range.lower - 0.5)));
        const std::int64_t last =
            std::min<std::int64_t>(count, std::llround(std::floor(range.upper + 0.5)));
        if (last < first) return;

        painter->setAntialiasing(false);
        painter->setPen(Qt::NoPen);
        painter->setBrush(brush());
        const double base = value->coordToPixel(0.0);
        const double bar_pixels = std::abs(key->coordToPixel(width_) - key->coordToPixel(0.0));
        if (bar_pixels >= 1.0) {
            for (std::int64_t row = first; row <= last; ++row) {
                const double v = values_[static_cast<std::size_t>(row - 1)];
                if (std::isnan(v)) continue;
                const double x0 = key->coordToPixel(static_cast<double>(row) + left_);
                const double x1 = key->coordToPixel(static_cast<double>(row) + left_ + width_);
                const double y = value->coordToPixel(v);
                painter->drawRect(QRectF(QPointF(std::min(x0, x1), std::min(y, base)),
                                         QPointF(std::max(x0, x1), std::max(y, base))));
            }
            return;
        }
        // Narrower than a pixel: per pixel column, the span from zero to the extreme values.
        // The record axis is linear: one multiply per record instead of an axis lookup.
        const double origin = key->coordToPixel(left_ + width_ / 2);
        const double per_row = key->coordToPixel(1.0 + left_ + width_ / 2) - origin;
        const auto column_of = [&](std::int64_t row) {
            return std::floor(origin + per_row * static_cast<double>(row));
        };
        // column_of is monotonic, so a column's records are a run; its end is estimated and
        // then moved onto the exact boundary, and the run's extremes come from the blocks.
        const double edge_offset = per_row > 0 ? 1.0 : 0.0;
        for (std::int64_t row = first; row <= last;) {
            const double column = column_of(row);
            const double estimate = std::ceil((column + edge_offset - origin) / per_row);
            std::int64_t next = std::clamp<std::int64_t>(
                std::isfinite(estimate) ? static_cast<std::int64_t>(estimate) : row + 1, row + 1,
                last + 1);
            while (next > row + 1 && column_of(next - 1) != column) --next;
            while (next <= last && column_of(next) == column) ++next;
            const Extent extent =
                ExtentOf(static_cast<std::size_t>(row - 1), static_cast<std::size_t>(next - 1));
            row = next;
            if (!extent.Any()) continue;
            const double y0 = value->coordToPixel(std::min(extent.low, 0.0));
            const double y1 = value->coordToPixel(std::max(extent.high, 0.0));
            painter->drawRect(QRectF(QPointF(column, std::min(y0, y1)),
                                     QPointF(column + 1.0, std::max(y0, y1) + 1.0)));
        }
    }

    void drawLegendIcon(QCPPainter* painter, const QRectF& rect) const override {
        painter->setPen(pen());
        painter->setBrush(brush());
        painter->drawRect(rect.adjusted(0, rect.height() * 0.2, 0, -rect.height() * 0.2));
    }

  private:
    // The extremes of some values, NaN left out.
    struct Extent {
        double low = std::numeric_limits<double>::infinity();
        double high = -std::numeric_limits<double>::infinity();
        bool Any() const { return low <= high; }
        void Take(double v) {
            if (std::isnan(v)) return;
            low = std::min(low, v);
            high = std::max(high, v);
        }
        void Take(const Extent& other) {
            low = std::min(low, other.low);
            high = std::max(high, other.high);
        }
    };
    // A million bars share a few hundred pixel columns: a column's extremes come from whole
    // blocks of values and at most two partial ones, not from every value under it.
    static constexpr std::size_t kBlockRows = 64;

    // Of values_[begin, end).
    Extent ExtentOf(std::size_t begin, std::size_t end) const {
        Extent extent;
        std::size_t i = begin;
        for (; i < end && i % kBlockRows != 0; ++i) extent.Take(values_[i]);
        for (; i + kBlockRows <= end; i += kBlockRows) extent.Take(blocks_[i / kBlockRows]);
        for (; i < end; ++i) extent.Take(values_[i]);
        return extent;
    }

    okris::ChunkedVector<double, 16384> values_;  // row n at n - 1
    okris::ChunkedVector<Extent> blocks_;         // block b: values_[b * kBlockRows] onwards
    double left_;                                 // the bar's left edge from the category centre
    double width_;
};

// Category axis over the records in sight: ticks and labels every d categories by the core's
// rule, labels thinned to a multiple of d when they would not fit the axis side by side.
class RecordTicker : public QCPAxisTicker {
  public:
    explicit RecordTicker(const QCPAxis* axis) : axis_(axis) {}

    void setChart(const okris::RecordStore* store, ChartKind kind, std::int64_t rows) {
        store_ = store;
        kind_ = kind;
        rows_ = rows;
    }

  protected:
    double getTickStep(const QCPRange&) override { return 1.0; }
    int getSubTickCount(double) override { return 0; }

    QVector<double> createTickVector(double, const QCPRange& range) override {
        QVector<double> ticks;
        if (store_ == nullptr || rows_ <= 0) return ticks;
        const std::int64_t first = std::max<std::int64_t>(1, std::llround(std::ceil(range.lower)));
        const std::int64_t last =
            std::min<std::int64_t>(rows_, std::llround(std::floor(range.upper)));
        if (last < first) return ticks;
        const std::int64_t in_sight = last - first + 1;

        const std::int64_t rule_step = okris::CategoryStep(kind_, in_sight);
        tick_step_ = rule_step == 0 ? 1 : rule_step;
        const QFontMetrics metrics(axis_->tickLabelFont());
        const int label_width = metrics.horizontalAdvance(QStringLiteral("00:00:00")) + 12;
        const std::int64_t fitting = std::max<std::int64_t>(1, AxisLength() / label_width);
        const std::int64_t ticks_in_sight = (in_sight + tick_step_ - 1) / tick_step_;
        label_step_ =
            tick_step_ * std::max<std::int64_t>(1, (ticks_in_sight + fitting - 1) / fitting);

        // Ticks stay on the same records while panning: on 1, 1 + d, 1 + 2d, ...
        std::int64_t row = first + (tick_step_ - (first - 1) % tick_step_) % tick_step_;
        ticks.reserve(static_cast<qsizetype>((last - row) / tick_step_ + 1));
        for (; row <= last; row += tick_step_) ticks.append(static_cast<double>(row));
        return ticks;
    }

    QString getTickLabel(double tick, const QLocale&, QChar, int) override {
        const auto row = static_cast<std::int64_t>(std::llround(tick));
        if ((row - 1) % label_step_ != 0) return {};
        return okris::FromWindows1252(okris::RowLabel(*store_, row));
    }

  private:
    int AxisLength() const {
        // Before the first layout the axis rect is still empty: estimate from the widget.
        const int width = axis_->axisRect()->width();
        return width > 50 ? width : axis_->parentPlot()->width() - 60;
    }

    const QCPAxis* axis_;
    const okris::RecordStore* store_ = nullptr;
    ChartKind kind_ = ChartKind::None;
    std::int64_t rows_ = 0;
    std::int64_t tick_step_ = 1;
    std::int64_t label_step_ = 1;
};

// Value axis: QCustomPlot's own ticks, but a label that would reach below the plot area stays
// empty, since the time labels start there (on a flat chart the lowest tick sits on the edge).
class ValueTicker : public QCPAxisTicker {
  public:
    explicit ValueTicker(const QCPAxis* axis) : axis_(axis) {}

  protected:
    QString getTickLabel(double tick, const QLocale& locale, QChar format, int precision) override {
        QString label = QCPAxisTicker::getTickLabel(tick, locale, format, precision);
        // The box QCustomPlot centres on the tick.
        const QRect box = QFontMetrics(axis_->tickLabelFont())
                              .boundingRect(0, 0, 0, 0, Qt::TextDontClip | Qt::AlignHCenter, label);
        const double lowest = axis_->coordToPixel(tick) + box.height() / 2.0;
        return lowest > axis_->axisRect()->rect().bottom() ? QString() : label;
    }

  private:
    const QCPAxis* axis_;
};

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

    void Rebuild(const okris::Session& session);
    // Live records arrived and nothing else changed: only their values are read and appended.
    bool CanExtend(const okris::Session& next) const;
    void Extend(const okris::Session& next);
    // Rows `first` to shown.row_count onto the series' data and the value extremes.
    void AppendRows(const okris::RecordStore& store, std::int64_t first);
    QPen PenOf(int k) const;
    QString NameOf(int k) const;
    QCPAxis* ValueAxisOf(int k) const;
    void AddBars(int k);
    void AddLine(int k);
    void AddPerColumn(int k);
    // The right y axis shows only when a series of a second unit is on it.
    void ShowValueAxes();
    void ShowAllValuesAndRecords();
    void ShowAllRecords();
    void KeepRangeInsideTheRecords(const QCPRange& range);
    // The record whose category (or, drawn per column, nearest point) lies under the point, or 0.
    std::int64_t RecordAt(const QPoint& pos) const;
    void ShowPointText(const QPoint& pos, const QPoint& global);
    QString PerColumnPointText(std::int64_t record) const;
    void BuildMenu();

    ChartView* view;
    QCustomPlot* plot;  // child of the view
    QSharedPointer<RecordTicker> ticker;
    QSharedPointer<okris::ChartTimeTicker> time_ticker;
    QMenu* menu = nullptr;  // child of the view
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
    // The plot's series (owned by the plot): bars or lines as `shown` says, or drawn per column.
    std::array<CategoryBars*, okris::kMaxChartSeries> bars{};
    std::array<QCPGraph*, okris::kMaxChartSeries> graphs{};
    std::array<okris::ChartM4Series*, okris::kMaxChartSeries> columns{};
    // Extremes of the values charted per y axis (left, right), NaN left out: infinite while
    // there are none.
    std::array<double, 2> low{};
    std::array<double, 2> high{};
    // Where the x axis may go: the records' or the points' extent.
    double x_low = 0.5;
    double x_high = 1.5;
    double x_narrowest = 1.0;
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

    ticker = QSharedPointer<RecordTicker>::create(plot->xAxis);
    time_ticker = QSharedPointer<okris::ChartTimeTicker>::create(plot->xAxis);
    plot->xAxis->setTicker(ticker);
    plot->xAxis->setSubTicks(false);
    plot->yAxis->setTicker(QSharedPointer<ValueTicker>::create(plot->yAxis));
    plot->yAxis2->setTicker(QSharedPointer<ValueTicker>::create(plot->yAxis2));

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
                     [this](const QCPRange& range) { KeepRangeInsideTheRecords(range); });
    QObject::connect(plot, &QCustomPlot::mouseDoubleClick, owner, [this](QMouseEvent*) {
        pressed = false;
        ShowAllRecords();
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
        QGuiApplication::clipboard()->setImage(plot->toPixmap().toImage());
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

    plot->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(plot, &QWidget::customContextMenuRequested, view, [this](const QPoint& pos) {
        pressed = false;
        menu->popup(plot->mapToGlobal(pos));
    });
}

void ChartView::Impl::Rebuild(const okris::Session& session) {
    shown = session.display.chart;
    plot->clearPlottables();
    bars = {};
    graphs = {};
    columns = {};
    low.fill(std::numeric_limits<double>::infinity());
    high.fill(-std::numeric_limits<double>::infinity());
    store_generation = session.store.Generation();
    per_column = DrawnPerColumn(shown);
    plot->xAxis->setTicker(per_column && shown.axis == okris::ChartAxis::Time
                               ? QSharedPointer<QCPAxisTicker>(time_ticker)
                               : QSharedPointer<QCPAxisTicker>(ticker));
    ticker->setChart(&session.store, shown.kind, shown.row_count);
    const bool empty = shown.row_count <= 0 || shown.series_count <= 0;
    plot->legend->setVisible(!empty);
    ShowValueAxes();
    if (empty) {
        data = okris::ChartData();
        x_low = 0.5;
        x_high = 1.5;
        plot->xAxis->setRange(0.0, 1.0);
        plot->yAxis->setRange(0.0, 1.0);
        plot->replot();
        return;
    }
    if (per_column) {
        // ChartData keeps of the rows read ahead what matches `shown` and reads the rest.
        if (ahead_rows > 0) data = std::exchange(ahead, okris::ChartData());
        ahead_rows = 0;
        data.Rebuild(session.store, shown);
        for (int k = 0; k < shown.series_count; ++k) AddPerColumn(k);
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
    plot->replot();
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
    if (per_column)
        data.Rebuild(next.store, shown);
    else
        AppendRows(next.store, first);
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
    std::array<std::size_t, okris::kMaxChartSeries> axis_of{};
    for (std::size_t k = 0; k < static_cast<std::size_t>(shown.series_count); ++k) {
        if (graphs[k] != nullptr) line_points[k].reserve(room);
        axis_of[k] = shown.series[k].value_axis == 1 ? 1 : 0;
    }
    // One pass over the records for all series: a record's channels share its cache lines.
    for (std::int64_t row = first; row <= last; ++row) {
        for (std::size_t k = 0; k < static_cast<std::size_t>(shown.series_count); ++k) {
            const double v = okris::ChartValue(store, shown, row, static_cast<int>(k) + 1);
            if (bars[k] != nullptr)
                bars[k]->Append(v);
            else
                line_points[k].append(QCPGraphData(static_cast<double>(row), v));
            if (std::isnan(v)) continue;
            low[axis_of[k]] = std::min(low[axis_of[k]], v);
            high[axis_of[k]] = std::max(high[axis_of[k]], v);
        }
    }
    for (std::size_t k = 0; k < static_cast<std::size_t>(shown.series_count); ++k)
        if (graphs[k] != nullptr) graphs[k]->data()->add(line_points[k], true);  // first: shared
}

void ChartView::Impl::ShowValueAxes() {
    bool right = false;
    for (int k = 0; k < shown.series_count; ++k)
        right = right || shown.series[static_cast<std::size_t>(k)].value_axis == 1;
    plot->yAxis2->setVisible(right);
}

void ChartView::Impl::ShowAllValuesAndRecords() {
    for (std::size_t a = 0; a < 2; ++a) {
        double from = low[a];
        double to = high[a];
        if (per_column) {
            const auto extent = data.YExtent(static_cast<int>(a));
            from = extent ? extent->first : std::numeric_limits<double>::infinity();
            to = extent ? extent->second : -std::numeric_limits<double>::infinity();
        } else if (shown.type == okris::ChartType::Bars) {
            from = std::min(from, 0.0);  // bars grow from zero
            to = std::max(to, 0.0);
        }
        if (!(from <= to)) from = to = 0.0;  // no number at all
        const double margin = to > from ? (to - from) * 0.05 : std::max(1.0, std::abs(to) * 0.05);
        (a == 0 ? plot->yAxis : plot->yAxis2)->setRange(from - margin, to + margin);
    }
    if (per_column) {
        const auto extent = data.XExtent();
        if (shown.axis == okris::ChartAxis::Time) {
            // Room for a single point, and a little either side of the first and last.
            const double span = extent ? extent->second - extent->first : 0.0;
            const double margin = span > 0 ? span * 0.01 : 60.0;
            x_low = extent ? extent->first - margin : 0.0;
            x_high = extent ? extent->second + margin : 3600.0;
            x_narrowest = std::min(x_high - x_low, kNarrowestTimeSpan);
        } else {
            x_low = extent ? extent->first - 0.5 : 0.5;
            x_high = extent ? extent->second + 0.5 : 1.5;
            x_narrowest = std::min(x_high - x_low, 4.0);
        }
    } else {
        x_low = 0.5;
        x_high = static_cast<double>(std::max<std::int64_t>(shown.row_count, 1)) + 0.5;
        x_narrowest = std::min(x_high - x_low, 4.0);
    }
    ShowAllRecords();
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
    if (!with_unit || session == nullptr) return name;
    std::string unit = series.unit;
    const auto channel = static_cast<std::size_t>(series.channel);
    if (unit.empty() && channel < session->display.channels.size())
        unit = session->display.channels[channel].unit;
    if (!unit.empty()) name += QStringLiteral(" [%1]").arg(okris::FromWindows1252(unit));
    return name;
}

QCPAxis* ChartView::Impl::ValueAxisOf(int k) const {
    return shown.series[static_cast<std::size_t>(k)].value_axis == 1 ? plot->yAxis2 : plot->yAxis;
}

void ChartView::Impl::AddBars(int k) {
    // Owned by the plot, like every plottable.
    auto* series = new CategoryBars(plot->xAxis, ValueAxisOf(k), k, shown.series_count);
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

void ChartView::Impl::AddPerColumn(int k) {
    const bool bars_chart = shown.type == okris::ChartType::Bars;
    auto* series = new okris::ChartM4Series(
        plot->xAxis, ValueAxisOf(k), &data, k,
        bars_chart ? okris::ChartM4Series::Shape::Band : okris::ChartM4Series::Shape::Line,
        shown.axis == okris::ChartAxis::Time);
    series->setName(NameOf(k));
    QPen pen = PenOf(k);
    // A line of a million points: the first series' width, whatever the triple's style.
    if (!bars_chart)
        pen = SeriesPen(SeriesColour(shown, k), shown.series1_pen_width, view->logicalDpiX());
    series->setPen(pen);
    series->setBrush(SeriesColour(shown, k));
    columns[static_cast<std::size_t>(k)] = series;
}

void ChartView::Impl::ShowAllRecords() {
    plot->xAxis->setRange(x_low, x_high);
}

void ChartView::Impl::KeepRangeInsideTheRecords(const QCPRange& range) {
    if (shown.row_count <= 0 || !(x_high > x_low)) return;
    double size = std::clamp(range.size(), x_narrowest, x_high - x_low);
    double lower = std::clamp(range.center() - size / 2, x_low, x_high - size);
    const QCPRange kept(lower, lower + size);
    if (kept != range) plot->xAxis->setRange(kept);
}

std::int64_t ChartView::Impl::RecordAt(const QPoint& pos) const {
    if (!drawn || shown.row_count <= 0 || !plot->axisRect()->rect().contains(pos)) return 0;
    if (per_column) return data.RowNear(plot->xAxis->pixelToCoord(pos.x())).value_or(0);
    const auto record = std::llround(plot->xAxis->pixelToCoord(pos.x()));
    return record >= 1 && record <= shown.row_count ? record : 0;
}

QString ChartView::Impl::PerColumnPointText(std::int64_t record) const {
    const QCPRange range = plot->xAxis->range();
    std::string text = okris::ChartPointText(*session, shown, record);
    text += "\n";
    text += okris::StatisticsText(*session, shown, data, range.lower, range.upper);
    QString shown_text = okris::FromWindows1252(text);
    if (const std::int64_t left_out = data.WithoutTime(); left_out > 0)
        shown_text +=
            QStringLiteral("\n%1 records without a reception time left out").arg(left_out);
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
        QToolTip::showText(global, PerColumnPointText(record), plot, column);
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
    impl_->session = &session;
    impl_->drawn = true;
    impl_->Rebuild(session);
}

void ChartView::readAhead(const okris::RecordStore& store,
                          const okris::ChartDescription& upcoming) {
    if (!DrawnPerColumn(upcoming)) return;
    Impl& d = *impl_;
    if (d.ahead_generation != store.Generation()) d.ahead_rows = 0;
    d.ahead_generation = store.Generation();
    okris::ChartDescription part = upcoming;
    part.row_count = std::min(upcoming.row_count, d.ahead_rows + kMostRowsReadAhead);
    d.ahead.Rebuild(store, part);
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
    const QString suffix = QFileInfo(path).suffix().toLower();
    QCustomPlot* plot = impl_->plot;
    bool written = false;
    if (suffix == QLatin1String("png")) {
        written = plot->savePng(path, plot->width(), plot->height());
    } else if (suffix == QLatin1String("pdf")) {
        written = plot->savePdf(path, plot->width(), plot->height());
    } else {
        error = QStringLiteral("An image is saved as .png or .pdf, not \"%1\".")
                    .arg(QFileInfo(path).fileName());
        return false;
    }
    if (!written)
        error =
            QStringLiteral("Could not write the image to %1.").arg(QDir::toNativeSeparators(path));
    return written;
}

bool ChartView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == impl_->plot && event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        if (impl_->RecordAt(help->pos()) > 0) {
            impl_->ShowPointText(help->pos(), help->globalPos());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace okris
