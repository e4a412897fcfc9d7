#include "ui/chart_time_ticker.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "trend/time_axis_ticks.h"

namespace okris {

void ChartTimeTicker::generate(const QCPRange& range, const QLocale&, QChar, int,
                               QVector<double>& ticks, QVector<double>* sub_ticks,
                               QVector<QString>* labels) {
    using std::chrono::seconds;
    using std::chrono::sys_seconds;
    ticks.clear();
    if (sub_ticks != nullptr) sub_ticks->clear();
    if (labels != nullptr) labels->clear();
    if (!(range.upper > range.lower) || !std::isfinite(range.lower) || !std::isfinite(range.upper))
        return;
    const sys_seconds from{seconds{static_cast<long long>(std::ceil(range.lower))}};
    const sys_seconds to{seconds{static_cast<long long>(std::floor(range.upper))}};
    const auto span = seconds{std::max<long long>(1, (to - from).count())};
    for (const TimeTick& tick : TimeTicks(from, to, PlanTimeTicks(span, MostTicks()))) {
        ticks.append(static_cast<double>(tick.time.time_since_epoch().count()));
        if (labels != nullptr) labels->append(QString::fromStdString(tick.label));
    }
}

int ChartTimeTicker::MostTicks() const {
    const QFontMetrics metrics(axis_->tickLabelFont());
    // The longest form: a date with the time of day.
    const int label_width = metrics.horizontalAdvance(QStringLiteral("2018-09-26 00:00:00")) + 16;
    // Before the first layout the axis rect is still empty: estimate from the widget.
    const int width = axis_->axisRect()->width();
    const int length = width > 50 ? width : axis_->parentPlot()->width() - 60;
    return std::max(2, length / std::max(1, label_width));
}

}  // namespace okris
