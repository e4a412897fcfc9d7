// One series of the chart's data drawn per pixel column from its M4 columns: a line through each
// column's first, lowest, highest and last point (the pixels of a line through every point), the
// pen lifted at gaps between passes; bars become the band from each column's lowest to highest
// value. A redraw costs O(width log n) however many points lie in view.
#pragma once

#include <qcustomplot.h>

namespace okris {

class ChartData;

class ChartM4Series : public QCPAbstractPlottable {
  public:
    enum class Shape { Line, Band };

    // `data` (owned by the view) must outlive the series or be rebuilt before the next paint.
    ChartM4Series(QCPAxis* key_axis, QCPAxis* value_axis, const ChartData* data, int series,
                  Shape shape, bool lift_at_gaps);

    double selectTest(const QPointF&, bool, QVariant*) const override { return -1; }
    QCPRange getKeyRange(bool& found, QCP::SignDomain) const override;
    QCPRange getValueRange(bool& found, QCP::SignDomain, const QCPRange&) const override;

  protected:
    void draw(QCPPainter* painter) override;
    void drawLegendIcon(QCPPainter* painter, const QRectF& rect) const override;

  private:
    void DrawLine(QCPPainter* painter) const;
    void DrawBand(QCPPainter* painter) const;

    const ChartData* data_;
    int series_;
    Shape shape_;
    bool lift_at_gaps_;
};

}  // namespace okris
