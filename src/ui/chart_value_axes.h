// The chart's y axes: the range that fits the values in view (or all of them) on a linear or a
// logarithmic scale, the wheel over an axis zooming that axis alone, and each axis labelled with
// its unit in its series' colour.
#pragma once

#include <qcustomplot.h>

#include <optional>

namespace okris {

// The extent of the values of the plottables on `axis` whose keys lie in `keys` (every key when
// `keys` is QCPRange()); nullopt when none has a number there.
std::optional<QCPRange> ValueExtent(QCustomPlot& plot, const QCPAxis* axis, const QCPRange& keys);

// What an axis shows of values from low to high, with a margin. A logarithmic axis cannot show
// values at or below zero (they are drawn past its lower edge): among them it shows kLogDecades
// below the highest value, and an empty decade when none is positive.
inline constexpr double kLogDecades = 3;
QCPRange FittedValueRange(double low, double high, bool logarithmic);

// The visible y axis beside the plot area at `pos` (left of it the left axis, right of it the
// right one), or null.
QCPAxis* ValueAxisAt(const QCustomPlot& plot, const QPoint& pos);

// One wheel turn of `steps` notches (positive: in) over the axis, about the value at `pos`.
void ZoomValueAxis(QCPAxis& axis, const QPoint& pos, double steps);

void SetLogarithmic(QCPAxis& axis, bool logarithmic);

// The unit as the axis' label, it and the tick labels in `colour` (the ticks reach into the plot
// area, where only series are coloured).
void LabelValueAxis(QCPAxis& axis, const QString& unit, const QColor& colour);

}  // namespace okris
