// Ticks of the chart's time axis (x in UTC seconds since 1970): round times by the core's plan for
// the span in view, as many as fit side by side, labelled with a date somewhere on the axis.
#pragma once

#include <qcustomplot.h>

#include <chrono>
#include <vector>

#include "trend/time_axis_ticks.h"

namespace okris {

class ChartTimeTicker : public QCPAxisTicker {
  public:
    explicit ChartTimeTicker(const QCPAxis* axis) : axis_(axis) {}

    void generate(const QCPRange& range, const QLocale& locale, QChar format, int precision,
                  QVector<double>& ticks, QVector<double>* sub_ticks,
                  QVector<QString>* labels) override;

  private:
    // The plan with the most ticks whose labels stand side by side.
    TimeTickPlan PlanFor(std::chrono::sys_seconds from, std::chrono::sys_seconds to) const;
    // Whether the label, centred on its tick, lies inside the plot: QCustomPlot leaves out a
    // label the widget's edge would cut, and the first label is the one carrying the date.
    bool Fits(const TimeTick& tick) const;
    int LabelWidth(const TimeTick& tick) const;
    int AxisLength() const;

    const QCPAxis* axis_;
};

}  // namespace okris
