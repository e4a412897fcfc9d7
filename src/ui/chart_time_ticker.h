// Ticks of the chart's time axis (x in UTC seconds since 1970): round times by the core's plan for
// the span in view, as many as fit side by side, labelled with a date somewhere on the axis.
#pragma once

#include <qcustomplot.h>

namespace okris {

class ChartTimeTicker : public QCPAxisTicker {
  public:
    explicit ChartTimeTicker(const QCPAxis* axis) : axis_(axis) {}

    void generate(const QCPRange& range, const QLocale& locale, QChar format, int precision,
                  QVector<double>& ticks, QVector<double>* sub_ticks,
                  QVector<QString>* labels) override;

  private:
    // How many labels of the widest form fit the axis.
    int MostTicks() const;

    const QCPAxis* axis_;
};

}  // namespace okris
