// The chart's tickers: categories of records on the x axis, and value axes whose lowest label
// keeps clear of the time labels below the plot.
#pragma once

#include <qcustomplot.h>

#include <cstdint>

#include "model/chart_description.h"
#include "model/record_store.h"

namespace okris {

// Category axis over the records in sight: ticks and labels every d categories by the core's
// rule, labels thinned to a multiple of d when they would not fit the axis side by side.
class ChartRecordTicker : public QCPAxisTicker {
  public:
    explicit ChartRecordTicker(const QCPAxis* axis) : axis_(axis) {}

    void setChart(const RecordStore* store, ChartKind kind, std::int64_t rows) {
        store_ = store;
        kind_ = kind;
        rows_ = rows;
    }

  protected:
    double getTickStep(const QCPRange&) override { return 1.0; }
    int getSubTickCount(double) override { return 0; }

    QVector<double> createTickVector(double, const QCPRange& range) override;
    QString getTickLabel(double tick, const QLocale&, QChar, int) override;

  private:
    int AxisLength() const;

    const QCPAxis* axis_;
    const RecordStore* store_ = nullptr;
    ChartKind kind_ = ChartKind::None;
    std::int64_t rows_ = 0;
    std::int64_t tick_step_ = 1;
    std::int64_t label_step_ = 1;
};

// Value axis: QCustomPlot's own ticks (linear or logarithmic by `Base`), but a label that would
// reach below the plot area stays empty, since the time labels start there (on a flat chart the
// lowest tick sits on the edge).
template <typename Base>
class ChartValueTicker : public Base {
  public:
    explicit ChartValueTicker(const QCPAxis* axis) : axis_(axis) {}

  protected:
    QString getTickLabel(double tick, const QLocale& locale, QChar format, int precision) override {
        QString label = Base::getTickLabel(tick, locale, format, precision);
        // The box QCustomPlot centres on the tick.
        const QRect box = QFontMetrics(axis_->tickLabelFont())
                              .boundingRect(0, 0, 0, 0, Qt::TextDontClip | Qt::AlignHCenter, label);
        const double lowest = axis_->coordToPixel(tick) + box.height() / 2.0;
        return lowest > axis_->axisRect()->rect().bottom() ? QString() : label;
    }

  private:
    const QCPAxis* axis_;
};

}  // namespace okris
