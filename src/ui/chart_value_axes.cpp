/*
 * Works out and applies the y axes' ranges, scales and labels. ValueExtent gathers the values in
 * view, FittedValueRange widens them into a range with a margin, and the remaining functions find,
 * zoom, rescale and label a single axis.
 */
#include "ui/chart_value_axes.h"

#include <algorithm>
#include <cmath>

#include "ui/chart_axis_tickers.h"

namespace okris {

namespace {

// The wheel zooms a value axis as QCustomPlot zooms the x axis: by this much a notch.
constexpr double kZoomPerNotch = 0.85;

}  // namespace

// Only visible plottables drawn against this very axis count; their ranges are merged by taking
// the lowest lower and highest upper.
std::optional<QCPRange> ValueExtent(QCustomPlot& plot, const QCPAxis* axis, const QCPRange& keys) {
    std::optional<QCPRange> extent;
    for (int k = 0; k < plot.plottableCount(); ++k) {
        const QCPAbstractPlottable* series = plot.plottable(k);
        if (series->valueAxis() != axis || !series->visible()) continue;
        bool found = false;
        const QCPRange range = series->getValueRange(found, QCP::sdBoth, keys);
        if (!found) continue;
        extent = extent ? QCPRange(std::min(extent->lower, range.lower),
                                   std::max(extent->upper, range.upper))
                        : range;
    }
    return extent;
}

QCPRange FittedValueRange(double low, double high, bool logarithmic) {
    // The negated test also catches NaN, so an extent of NaN ends as [-1, 1].
    if (!(low <= high)) low = high = 0.0;  // no number at all
    if (!logarithmic) {
        const double margin =
            high > low ? (high - low) * 0.05 : std::max(1.0, std::abs(high) * 0.05);
        return QCPRange(low - margin, high + margin);
    }
    if (!(high > 0)) return QCPRange(0.1, 1.0);
    // With no positive low, high 50 gives low 0.05, three decades down.
    if (!(low > 0)) low = high * std::pow(10.0, -kLogDecades);
    // 5 % of the decades shown either side, and a single value in a decade of its own.
    const double decades = std::max(std::log10(high / low), 0.0);
    // Low 1, high 1000 gives 3 decades and a margin of 10^0.15, about 1.41, so [0.71, 1413]. A
    // single value spans one decade, half on each side.
    const double margin = decades > 0 ? std::pow(10.0, decades * 0.05) : std::sqrt(10.0);
    return QCPRange(low / margin, high * margin);
}

QCPAxis* ValueAxisAt(const QCustomPlot& plot, const QPoint& pos) {
    const QRect area = plot.axisRect()->rect();
    // Only points level with the plot area and beside it count; a point inside the area gives
    // null.
    if (pos.y() < area.top() || pos.y() > area.bottom()) return nullptr;
    if (pos.x() < area.left() && plot.yAxis->visible()) return plot.yAxis;
    if (pos.x() > area.right() && plot.yAxis2->visible()) return plot.yAxis2;
    return nullptr;
}

void ZoomValueAxis(QCPAxis& axis, const QPoint& pos, double steps) {
    // Positive steps give a factor below 1, which narrows the range: 2 notches scale it by 0.7225
    // about the value under the pointer.
    axis.scaleRange(std::pow(kZoomPerNotch, steps), axis.pixelToCoord(pos.y()));
}

void SetLogarithmic(QCPAxis& axis, bool logarithmic) {
    // Nothing changes when the scale already matches, so the current ticker stays.
    if ((axis.scaleType() == QCPAxis::stLogarithmic) == logarithmic) return;
    if (logarithmic) {
        axis.setTicker(QSharedPointer<ChartValueTicker<QCPAxisTickerLog>>::create(&axis));
        axis.setScaleType(QCPAxis::stLogarithmic);
    } else {
        axis.setScaleType(QCPAxis::stLinear);
        axis.setTicker(QSharedPointer<ChartValueTicker<QCPAxisTicker>>::create(&axis));
    }
}

void LabelValueAxis(QCPAxis& axis, const QString& unit, const QColor& colour) {
    axis.setLabel(unit);
    axis.setLabelColor(colour);
    axis.setTickLabelColor(colour);
}

}  // namespace okris
