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

// The pen in the brush's transparency and solid: a dense line's zigzag is a band as well.
QPen Translucent(QPen pen, const QBrush& brush) {
    QColor colour = pen.color();
    colour.setAlpha(brush.color().alpha());
    pen.setColor(colour);
    pen.setStyle(Qt::SolidLine);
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
    const InView in_view = Read();
    if (shape_ == Shape::Line)
        DrawLine(painter, in_view);
    else
        DrawBand(painter, in_view);
    const std::vector<QPolygonF> runs = MeanLine(in_view);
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

bool ChartM4Series::InView::GapBetween(std::size_t from, std::size_t to) const {
    const auto it = std::lower_bound(gaps.begin(), gaps.end(), from);
    return it != gaps.end() && *it < to;
}

ChartM4Series::InView ChartM4Series::Read() const {
    InView in_view;
    const std::span<const double> xs = data_->Xs(series_);
    in_view.view = ViewOf(keyAxis());
    const PixelColumns& view = in_view.view;
    in_view.begin =
        static_cast<std::size_t>(std::lower_bound(xs.begin(), xs.end(), view.x0) - xs.begin());
    in_view.end = static_cast<std::size_t>(
        std::lower_bound(xs.begin() + static_cast<std::ptrdiff_t>(in_view.begin), xs.end(),
                         view.x1) -
        xs.begin());
    in_view.dense =
        in_view.end - in_view.begin > static_cast<std::size_t>(kDensePointsPerColumn) *
                                          static_cast<std::size_t>(std::max(view.width, 0));
    in_view.columns = data_->Columns(series_, view);
    if (lift_at_gaps_ && shape_ == Shape::Line && !xs.empty()) {
        const std::size_t first = in_view.begin > 0 ? in_view.begin - 1 : 0;
        const std::size_t last = std::min(in_view.end, xs.size() - 1);
        in_view.gaps = data_->GapsIn(series_, xs[first], xs[last]);
        std::sort(in_view.gaps.begin(), in_view.gaps.end());
    }
    return in_view;
}

std::vector<QPolygonF> ChartM4Series::MeanLine() const {
    if (keyAxis() == nullptr || valueAxis() == nullptr || data_->Xs(series_).empty()) return {};
    if (ViewOf(keyAxis()).Empty()) return {};
    return MeanLine(Read());
}

std::vector<QPolygonF> ChartM4Series::MeanLine(const InView& in_view) const {
    const std::vector<M4Column>& columns = in_view.columns;
    if (columns.empty() || (shape_ == Shape::Line && !in_view.dense) ||
        (shape_ == Shape::Band && SparseBars(columns, in_view.view)))
        return {};
    const QCPAxis* value = valueAxis();
    std::vector<QPolygonF> runs(1);
    const double left = std::floor(keyAxis()->coordToPixel(in_view.view.x0));
    for (std::size_t k = 0; k < columns.size(); ++k) {
        const M4Column& column = columns[k];
        // Lifted over a pause as long as a pixel column: the band has a hole there as well.
        if (k > 0 && column.column > columns[k - 1].column + 1) runs.emplace_back();
        runs.back().append(QPointF(left + column.column + 0.5, value->coordToPixel(column.mean)));
    }
    return runs;
}

void ChartM4Series::DrawLine(QCPPainter* painter, const InView& in_view) const {
    const QCPAxis* key = keyAxis();
    const QCPAxis* value = valueAxis();
    const std::span<const double> xs = data_->Xs(series_);
    const std::span<const double> ys = data_->Ys(series_).values();
    const PixelColumns& view = in_view.view;

    // The points to join, in order: the last one before the view, each column's four, the first
    // one after it, so the line runs on past the edges.
    std::vector<std::size_t> points;
    const std::size_t begin = in_view.begin;
    const std::size_t end = in_view.end;
    if (begin > 0) points.push_back(begin - 1);
    for (const M4Column& column : in_view.columns) {
        std::array<std::size_t, 4> four = {column.first, column.min, column.max, column.last};
        std::sort(four.begin(), four.end());
        for (const std::size_t i : four)
            if (points.empty() || points.back() != i) points.push_back(i);
    }
    if (end < xs.size() && (points.empty() || points.back() != end)) points.push_back(end);
    if (points.empty()) return;

    // Where columns hold several points the line is a zigzag of column-high strokes: smoothing
    // them costs the raster engine tens of milliseconds and shows nothing a pixel grid would not.
    if (points.size() > static_cast<std::size_t>(view.width))
        painter->setAntialiasing(false);
    else
        applyDefaultAntialiasingHint(painter);
    painter->setPen(in_view.dense ? Translucent(pen(), brush()) : pen());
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
        if (k > 0 && in_view.GapBetween(points[k - 1], i)) flush();
        stroke.append(QPointF(key->coordToPixel(xs[i]), value->coordToPixel(ys[i])));
    }
    flush();
}

void ChartM4Series::DrawBand(QCPPainter* painter, const InView& in_view) const {
    const QCPAxis* key = keyAxis();
    const QCPAxis* value = valueAxis();
    const std::span<const double> xs = data_->Xs(series_);
    const std::span<const double> ys = data_->Ys(series_).values();
    const PixelColumns& view = in_view.view;
    const std::vector<M4Column>& columns = in_view.columns;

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
