#include "ui/chart_time_ticker.h"

#include <algorithm>
#include <cmath>

namespace okris {

namespace {

// Room between neighbouring labels, in pixels.
constexpr int kLabelGap = 16;
// A label's narrowest form ("2019") with its gap, to bound how many ticks to try.
constexpr int kNarrowestLabel = 40;

double At(const TimeTick& tick) {
    return static_cast<double>(tick.time.time_since_epoch().count());
}

}  // namespace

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
    const TimeTickPlan plan = PlanFor(from, to);
    std::vector<TimeTick> planned = TimeTicks(from, to, plan);
    // The dated first label must show: start from the first tick whose label fits.
    while (!planned.empty() && !Fits(planned.front()))
        planned =
            planned.size() < 2 ? std::vector<TimeTick>{} : TimeTicks(planned[1].time, to, plan);
    for (const TimeTick& tick : planned) {
        ticks.append(At(tick));
        if (labels != nullptr) labels->append(QString::fromStdString(tick.label));
    }
}

TimeTickPlan ChartTimeTicker::PlanFor(std::chrono::sys_seconds from,
                                      std::chrono::sys_seconds to) const {
    const auto span = std::max(std::chrono::seconds{1}, to - from);
    const int length = AxisLength();
    // The most ticks whose labels, as wide as the widest of them, still stand side by side.
    TimeTickPlan plan;
    for (int most = std::max(2, length / kNarrowestLabel); most >= 2; --most) {
        plan = PlanTimeTicks(span, most);
        const std::vector<TimeTick> ticks = TimeTicks(from, to, plan);
        int widest = 0;
        for (const TimeTick& tick : ticks) widest = std::max(widest, LabelWidth(tick));
        if (static_cast<int>(ticks.size()) * (widest + kLabelGap) <= length) break;
    }
    return plan;
}

bool ChartTimeTicker::Fits(const TimeTick& tick) const {
    const double centre = axis_->coordToPixel(At(tick));
    const double half = LabelWidth(tick) / 2.0;
    const QRect viewport = axis_->parentPlot()->viewport();
    return centre - half >= viewport.left() && centre + half <= viewport.right();
}

int ChartTimeTicker::LabelWidth(const TimeTick& tick) const {
    return QFontMetrics(axis_->tickLabelFont())
        .horizontalAdvance(QString::fromStdString(tick.label));
}

int ChartTimeTicker::AxisLength() const {
    // Before the first layout the axis rect is still empty: estimate from the widget.
    const int width = axis_->axisRect()->width();
    return width > 50 ? width : axis_->parentPlot()->width() - 60;
}

}  // namespace okris
