#pragma once

#include <qcustomplot.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

#include "model/chunked_vector.h"

namespace okris {

// One series of bars, one per category, drawn from zero. A filled polygon through 100,000 bars
// costs the raster engine over a hundred milliseconds (every bar adds two full-height edges);
// here each paint fills at most one rectangle per bar in sight, or per pixel column where bars
// are narrower than a pixel. Such a column is filled over the extent of all its bars, as a 1-px
// outline in the fill colour would draw them, so no bar vanishes. Series share a category side by
// side, `slot` of `slot_count`.
class ChartCategoryBars : public QCPAbstractPlottable {
  public:
    ChartCategoryBars(QCPAxis* key_axis, QCPAxis* value_axis, int slot, int slot_count)
        : QCPAbstractPlottable(key_axis, value_axis),
          left_(-0.4 + slot * 0.8 / slot_count),
          width_(0.8 / slot_count) {}

    // The next category's value. Stored in blocks: a million bars grow without copying.
    void Append(double v) {
        if (values_.size() % kBlockRows == 0) blocks_.push_back({});
        blocks_[blocks_.size() - 1].Take(v);
        values_.push_back(v);
    }

    double selectTest(const QPointF&, bool, QVariant*) const override { return -1; }

    QCPRange getKeyRange(bool& found, QCP::SignDomain) const override {
        found = !values_.empty();
        return QCPRange(0.5, static_cast<double>(values_.size()) + 0.5);
    }

    // Over the categories in `in_keys` (all of them when it is empty), zero included: bars
    // stand on it.
    QCPRange getValueRange(bool& found, QCP::SignDomain, const QCPRange& in_keys) const override;

  protected:
    void draw(QCPPainter* painter) override;

    void drawLegendIcon(QCPPainter* painter, const QRectF& rect) const override {
        painter->setPen(pen());
        painter->setBrush(brush());
        painter->drawRect(rect.adjusted(0, rect.height() * 0.2, 0, -rect.height() * 0.2));
    }

  private:
    // The extremes of some values, NaN left out.
    struct Extent {
        double low = std::numeric_limits<double>::infinity();
        double high = -std::numeric_limits<double>::infinity();
        bool Any() const { return low <= high; }
        void Take(double v) {
            if (std::isnan(v)) return;
            low = std::min(low, v);
            high = std::max(high, v);
        }
        void Take(const Extent& other) {
            low = std::min(low, other.low);
            high = std::max(high, other.high);
        }
    };
    // A million bars share a few hundred pixel columns: a column's extremes come from whole
    // blocks of values and at most two partial ones, not from every value under it.
    static constexpr std::size_t kBlockRows = 64;

    // Of values_[begin, end).
    Extent ExtentOf(std::size_t begin, std::size_t end) const;

    ChunkedVector<double, 16384> values_;  // row n at n - 1
    ChunkedVector<Extent> blocks_;         // block b: values_[b * kBlockRows] onwards
    double left_;                          // the bar's left edge from the category centre
    double width_;
};

}  // namespace okris
