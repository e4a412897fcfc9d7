// One series of the chart's data drawn per pixel column from its M4 columns: a line through each
// column's first, lowest, highest and last point (the pixels of a line through every point), the
// pen lifted at gaps between passes; bars become the band from each column's lowest to highest
// value, translucent so that series behind it still show, with a line through each column's mean
// on top in the series' pen (as over a line whose columns hold many points, drawn translucent).
// A redraw costs O(width log n) however many points lie in view.
#pragma once

#include <qcustomplot.h>

#include <cstddef>
#include <vector>

#include "trend/m4_aggregation.h"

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
    // Of the points whose keys lie in `in_keys`, all of them when it is QCPRange().
    QCPRange getValueRange(bool& found, QCP::SignDomain, const QCPRange& in_keys) const override;

    // The mean line as it is drawn at the axes' ranges now: per pixel column holding points, its
    // centre and its points' mean, in pixels; runs are cut at empty columns. Empty where no
    // mean line is drawn: bars standing apart, or a line through few points.
    std::vector<QPolygonF> MeanLine() const;

  protected:
    void draw(QCPPainter* painter) override;
    void drawLegendIcon(QCPPainter* painter, const QRectF& rect) const override;

  private:
    // What a paint reads of the data, once for the series, its band and its mean line.
    struct InView {
        PixelColumns view;
        std::size_t begin = 0;  // the points with view.x0 <= x < view.x1
        std::size_t end = 0;
        std::vector<M4Column> columns;
        // A line's: indices i, ascending, of the points with a gap between point i and i + 1,
        // from the last point before the view to the first after it.
        std::vector<std::size_t> gaps;
        // More points than a line through them could show apart.
        bool dense = false;
        bool GapBetween(std::size_t from, std::size_t to) const;
    };
    InView Read() const;
    void DrawLine(QCPPainter* painter, const InView& in_view) const;
    void DrawBand(QCPPainter* painter, const InView& in_view) const;
    std::vector<QPolygonF> MeanLine(const InView& in_view) const;

    const ChartData* data_;
    int series_;
    Shape shape_;
    bool lift_at_gaps_;
};

}  // namespace okris
