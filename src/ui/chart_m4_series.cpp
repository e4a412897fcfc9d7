#include "ui/chart_m4_series.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "trend/chart_data.h"

namespace okris {

namespace {

// A column holding one point each, and so few of them, that bars from zero read better than
// one-pixel bands.
constexpr int kSparseColumnsPerPoint = 4;
constexpr double kWidestBar = 24.0;
constexpr qsizetype kPiecePoints = 32;
// Above this many points a pixel column on average, a line through them all fills the span between
// their extremes: it reads as a band, and the mean line is drawn over it.
constexpr int kDensePointsPerColumn = 2;

// The pen in the brush's transparency: a dense line's zigzag is a band as well.
QPen Translucent(QPen pen, const QBrush& brush) {
    QColor colour = pen.color();
    colour.setAlpha(brush.color().alpha());
    pen.setColor(colour);
    return pen;
}

// Zoomed in to a few records: each a bar from zero, as wide as its neighbours allow.
bool SparseBars(const std::vector<M4Column>& columns, const PixelColumns& view) {
    return static_cast<int>(columns.size()) * kSparseColumnsPerPoint <= view.width &&
           std::all_of(columns.begin(), columns.end(),
                       [](const M4Column& c) { return c.first == c.last; });
}

PixelColumns ViewOf(const QCPAxis* key) {
    const QCPRange range = key->range();
    return {range.lower, range.upper, key->axisRect()->width()};
}

}  // namespace

ChartM4Series::ChartM4Series(QCPAxis* key_axis, QCPAxis* value_axis, const ChartData* data,
                             int series, Shape shape, bool lift_at_gaps)
    : QCPAbstractPlottable(key_axis, value_axis),
      data_(data),
      series_(series),
      shape_(shape),
      lift_at_gaps_(lift_at_gaps) {}

QCPRange ChartM4Series::getKeyRange(bool& found, QCP::SignDomain) const {
    const std::span<const double> xs = data_->Xs(series_);
    found = !xs.empty();
    return found ? QCPRange(xs.front(), xs.back()) : QCPRange(0, 0);
}

QCPRange ChartM4Series::getValueRange(bool& found, QCP::SignDomain, const QCPRange& in_keys) const {
    const std::span<const double> xs = data_->Xs(series_);
    const MinMaxPyramid& ys = data_->Ys(series_);
    std::size_t begin = 0;
    std::size_t end = ys.size();
    if (in_keys != QCPRange()) {
        begin = static_cast<std::size_t>(std::lower_bound(xs.begin(), xs.end(), in_keys.lower) -
                                         xs.begin());
        end = static_cast<std::size_t>(std::upper_bound(xs.begin(), xs.end(), in_keys.upper) -
                                       xs.begin());
    }
    found = begin < end;
    if (!found) return QCPRange(0, 0);
    const ExtremeIndices extremes = ys.Over(begin, end);
    return QCPRange(ys.values()[extremes.min], ys.values()[extremes.max]);
}

void ChartM4Series::draw(QCPPainter* painter) {
    if (keyAxis() == nullptr || valueAxis() == nullptr || data_->Xs(series_).empty()) return;
    if (ViewOf(keyAxis()).Empty()) return;
    if (shape_ == Shape::Line)
        DrawLine(painter);
    else
        DrawBand(painter);
    DrawMeanLine(painter);
}

bool ChartM4Series::Dense() const {
    const std::span<const double> xs = data_->Xs(series_);
    const PixelColumns view = ViewOf(keyAxis());
    const auto begin = std::lower_bound(xs.begin(), xs.end(), view.x0);
    const auto end = std::lower_bound(begin, xs.end(), view.x1);
    return end - begin > static_cast<std::ptrdiff_t>(kDensePointsPerColumn) * view.width;
}

std::vector<std::size_t> ChartM4Series::SortedGaps(double x0, double x1) const {
    if (!lift_at_gaps_) return {};
    std::vector<std::size_t> gaps = data_->GapsIn(series_, x0, x1);
    std::sort(gaps.begin(), gaps.end());
    return gaps;
}

std::vector<QPolygonF> ChartM4Series::MeanLine() const {
    const QCPAxis* key = keyAxis();
    const QCPAxis* value = valueAxis();
    if (key == nullptr || value == nullptr || data_->Xs(series_).empty()) return {};
    const PixelColumns view = ViewOf(key);
    if (view.Empty() || (shape_ == Shape::Line && !Dense())) return {};
    const std::span<const double> xs = data_->Xs(series_);
    const std::vector<M4Column> columns = data_->Columns(series_, view);
    if (columns.empty() || (shape_ == Shape::Band && SparseBars(columns, view))) return {};
    const std::vector<std::size_t> gaps =
        SortedGaps(xs[columns.front().first], xs[columns.back().last]);
    const auto gap_between = [&](std::size_t from, std::size_t to) {
        const auto it = std::lower_bound(gaps.begin(), gaps.end(), from);
        return it != gaps.end() && *it < to;
    };
    std::vector<QPolygonF> runs(1);
    const double left = std::floor(key->coordToPixel(view.x0));
    for (std::size_t k = 0; k < columns.size(); ++k) {
        const M4Column& column = columns[k];
        if (k > 0 && gap_between(columns[k - 1].last, column.first)) runs.emplace_back();
        // A column's points are those from its first to its last x: equal x share a column.
        const double mean = data_->Statistics(series_, xs[column.first], xs[column.last]).mean;
        runs.back().append(QPointF(left + column.column + 0.5, value->coordToPixel(mean)));
    }
    return runs;
}

void ChartM4Series::DrawMeanLine(QCPPainter* painter) const {
    const std::vector<QPolygonF> runs = MeanLine();
    if (runs.empty()) return;
    painter->setAntialiasing(false);
    painter->setPen(pen());
    painter->setBrush(Qt::NoBrush);
    for (const QPolygonF& run : runs) {
        if (run.size() == 1) painter->drawPoint(run.front());
        for (qsizetype from = 0; from + 1 < run.size(); from += kPiecePoints - 1) {
            const qsizetype count = std::min<qsizetype>(kPiecePoints, run.size() - from);
            painter->drawPolyline(run.constData() + from, static_cast<int>(count));
        }
    }
}

void ChartM4Series::DrawLine(QCPPainter* painter) const {
    const QCPAxis* key = keyAxis();
    const QCPAxis* value = valueAxis();
    const std::span<const double> xs = data_->Xs(series_);
    const std::span<const double> ys = data_->Ys(series_).values();
    const PixelColumns view = ViewOf(key);

    // The points to join, in order: the last one before the view, each column's four, the first
    // one after it, so the line runs on past the edges.
    std::vector<std::size_t> points;
    const auto begin =
        static_cast<std::size_t>(std::lower_bound(xs.begin(), xs.end(), view.x0) - xs.begin());
    const auto end =
        static_cast<std::size_t>(std::lower_bound(xs.begin(), xs.end(), view.x1) - xs.begin());
    if (begin > 0) points.push_back(begin - 1);
    for (const M4Column& column : data_->Columns(series_, view)) {
        std::array<std::size_t, 4> four = {column.first, column.min, column.max, column.last};
        std::sort(four.begin(), four.end());
        for (const std::size_t i : four)
            if (points.empty() || points.back() != i) points.push_back(i);
    }
    if (end < xs.size() && (points.empty() || points.back() != end)) points.push_back(end);
    if (points.empty()) return;

    const std::vector<std::size_t> gaps = SortedGaps(xs[points.front()], xs[points.back()]);
    const auto gap_between = [&](std::size_t from, std::size_t to) {
        const auto it = std::lower_bound(gaps.begin(), gaps.end(), from);
        return it != gaps.end() && *it < to;
    };

    // Where columns hold several points the line is a zigzag of column-high strokes: smoothing
    // them costs the raster engine tens of milliseconds and shows nothing a pixel grid would not.
    if (points.size() > static_cast<std::size_t>(view.width))
        painter->setAntialiasing(false);
    else
        applyDefaultAntialiasingHint(painter);
    painter->setPen(Dense() ? Translucent(pen(), brush()) : pen());
    painter->setBrush(Qt::NoBrush);
    QVector<QPointF> stroke;
    stroke.reserve(static_cast<qsizetype>(points.size()));
    const auto flush = [&] {
        if (stroke.size() == 1)
            painter->drawPoint(stroke.front());  // a pass of one record still shows
        // In short pieces: the raster engine strokes a wide pen over a long zigzag (four points
        // a column) many times slower than over pieces of it.
        for (qsizetype from = 0; from + 1 < stroke.size(); from += kPiecePoints - 1) {
            const qsizetype count = std::min<qsizetype>(kPiecePoints, stroke.size() - from);
            painter->drawPolyline(stroke.constData() + from, static_cast<int>(count));
        }
        stroke.clear();
    };
    for (std::size_t k = 0; k < points.size(); ++k) {
        const std::size_t i = points[k];
        if (k > 0 && gap_between(points[k - 1], i)) flush();
        stroke.append(QPointF(key->coordToPixel(xs[i]), value->coordToPixel(ys[i])));
    }
    flush();
}

void ChartM4Series::DrawBand(QCPPainter* painter) const {
    const QCPAxis* key = keyAxis();
    const QCPAxis* value = valueAxis();
    const std::span<const double> xs = data_->Xs(series_);
    const std::span<const double> ys = data_->Ys(series_).values();
    const PixelColumns view = ViewOf(key);
    const std::vector<M4Column> columns = data_->Columns(series_, view);

    painter->setAntialiasing(false);
    painter->setPen(Qt::NoPen);
    painter->setBrush(brush());
    if (SparseBars(columns, view)) {
        // Zoomed in to a few records: each a bar from zero, as wide as its neighbours allow.
        double spacing = kWidestBar / 0.8;
        for (std::size_t k = 1; k < columns.size(); ++k)
            spacing = std::min(spacing, key->coordToPixel(xs[columns[k].first]) -
                                            key->coordToPixel(xs[columns[k - 1].first]));
        const double half = std::max(1.0, spacing * 0.8) / 2;
        const double base = value->coordToPixel(0.0);
        for (const M4Column& column : columns) {
            const double x = key->coordToPixel(xs[column.first]);
            const double y = value->coordToPixel(ys[column.first]);
            painter->drawRect(
                QRectF(QPointF(x - half, std::min(y, base)), QPointF(x + half, std::max(y, base))));
        }
        return;
    }
    // The band: per column from its lowest to its highest value, one pixel at least.
    const double left = std::floor(key->coordToPixel(view.x0));
    for (const M4Column& column : columns) {
        const double low = value->coordToPixel(ys[column.min]);
        const double high = value->coordToPixel(ys[column.max]);
        const double x = left + column.column;
        painter->drawRect(QRectF(QPointF(x, std::floor(std::min(low, high))),
                                 QPointF(x + 1.0, std::floor(std::max(low, high)) + 1.0)));
    }
}

void ChartM4Series::drawLegendIcon(QCPPainter* painter, const QRectF& rect) const {
    if (shape_ == Shape::Line) {
        painter->setPen(pen());
        painter->drawLine(QLineF(rect.left(), rect.center().y(), rect.right(), rect.center().y()));
        return;
    }
    painter->setPen(Qt::NoPen);
    painter->setBrush(brush());
    painter->drawRect(rect.adjusted(0, rect.height() * 0.2, 0, -rect.height() * 0.2));
    painter->setPen(pen());
    painter->drawLine(QLineF(rect.left(), rect.center().y(), rect.right(), rect.center().y()));
}

}  // namespace okris
