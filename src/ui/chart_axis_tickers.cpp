/*
 * Works out the record axis's ticks from the rows in view. createTickVector picks the tick step by
 * the chart kind's rule and a label step wide enough for time labels, and stores both;
 * getTickLabel, called afterwards for each tick, reads the label step back. Records are numbered
 * from 1.
 */
#include "ui/chart_axis_tickers.h"

#include <algorithm>
#include <cmath>

#include "model/channel_chart.h"
#include "ui/windows1252.h"

namespace okris {

QVector<double> ChartRecordTicker::createTickVector(double, const QCPRange& range) {
    QVector<double> ticks;
    if (store_ == nullptr || rows_ <= 0) return ticks;
    // Only whole rows from 1 to rows_ that lie inside the visible range get ticks.
    const std::int64_t first = std::max<std::int64_t>(1, std::llround(std::ceil(range.lower)));
    const std::int64_t last = std::min<std::int64_t>(rows_, std::llround(std::floor(range.upper)));
    if (last < first) return ticks;
    const std::int64_t in_sight = last - first + 1;

    const std::int64_t rule_step = CategoryStep(kind_, in_sight);
    tick_step_ = rule_step == 0 ? 1 : rule_step;
    const QFontMetrics metrics(axis_->tickLabelFont());
    const int label_width = metrics.horizontalAdvance(QStringLiteral("00:00:00")) + 12;
    const std::int64_t fitting = std::max<std::int64_t>(1, AxisLength() / label_width);
    const std::int64_t ticks_in_sight = (in_sight + tick_step_ - 1) / tick_step_;
    // For example, 200 rows in sight at step 5 give 40 ticks; if 10 labels fit, ceil(40 / 10) = 4,
    // so every fourth tick, every 20 rows, is labelled.
    label_step_ = tick_step_ * std::max<std::int64_t>(1, (ticks_in_sight + fitting - 1) / fitting);

    // Ticks stay on the same records while panning: on 1, 1 + d, 1 + 2d, ...
    std::int64_t row = first + (tick_step_ - (first - 1) % tick_step_) % tick_step_;
    ticks.reserve(static_cast<qsizetype>((last - row) / tick_step_ + 1));
    for (; row <= last; row += tick_step_) ticks.append(static_cast<double>(row));
    return ticks;
}

QString ChartRecordTicker::getTickLabel(double tick, const QLocale&, QChar, int) {
    const auto row = static_cast<std::int64_t>(std::llround(tick));
    // Only rows 1 + n·label_step_ get text; the other ticks stay unlabelled.
    if ((row - 1) % label_step_ != 0) return {};
    return FromWindows1252(RowLabel(*store_, row));
}

int ChartRecordTicker::AxisLength() const {
    // Before the first layout the axis rect is still empty: estimate from the widget.
    const int width = axis_->axisRect()->width();
    return width > 50 ? width : axis_->parentPlot()->width() - 60;
}

}  // namespace okris
