/*
 * Draws one bar per record: row r spans keys r + left_ to r + left_ + width_, from zero to its
 * value, and NaN values are skipped. Value-range queries and narrow drawing take minima and maxima
 * through ExtentOf, which reads single values at the ends of a range and the blocks_ entries over
 * whole blocks of kBlockRows between them. When bars are narrower than a pixel, the records
 * falling in each pixel column merge into one rectangle.
 */
#include "ui/chart_category_bars.h"

#include <algorithm>
#include <cstdint>

namespace okris {

QCPRange ChartCategoryBars::getValueRange(bool& found, QCP::SignDomain,
                                          const QCPRange& in_keys) const {
    std::size_t begin = 0;
    std::size_t end = values_.size();
    // A default QCPRange asks for all records. Row r covers r ± 0.5, so keys 2.3 to 5.6 give rows
    // 2 to 6, indices 1 up to 6.
    if (in_keys != QCPRange()) {
        const auto count = static_cast<std::int64_t>(values_.size());
        begin = static_cast<std::size_t>(
            std::clamp<std::int64_t>(std::llround(std::ceil(in_keys.lower - 0.5)), 1, count + 1) -
            1);
        end = static_cast<std::size_t>(
            std::clamp<std::int64_t>(std::llround(std::floor(in_keys.upper + 0.5)), 0, count));
    }
    const Extent extent = begin < end ? ExtentOf(begin, end) : Extent{};
    found = extent.Any();
    // Zero is always inside the range, so bars standing on the base line are never cut off: values
    // 3 to 7 give 0 to 7.
    return found ? QCPRange(std::min(extent.low, 0.0), std::max(extent.high, 0.0)) : QCPRange(0, 0);
}

void ChartCategoryBars::draw(QCPPainter* painter) {
    const QCPAxis* key = keyAxis();
    const QCPAxis* value = valueAxis();
    if (key == nullptr || value == nullptr || values_.empty()) return;
    const auto count = static_cast<std::int64_t>(values_.size());
    const QCPRange range = key->range();
    const std::int64_t first =
        std::max<std::int64_t>(1, std::llround(std::ceil(range.lower - 0.5)));
    const std::int64_t last =
        std::min<std::int64_t>(count, std::llround(std::floor(range.upper + 0.5)));
    if (last < first) return;

    painter->setAntialiasing(false);
    painter->setPen(Qt::NoPen);
    painter->setBrush(brush());
    const double base = value->coordToPixel(0.0);
    // The pixel width of one bar decides between drawing each bar and merging records per pixel
    // column.
    const double bar_pixels = std::abs(key->coordToPixel(width_) - key->coordToPixel(0.0));
    if (bar_pixels >= 1.0) {
        for (std::int64_t row = first; row <= last; ++row) {
            const double v = values_[static_cast<std::size_t>(row - 1)];
            if (std::isnan(v)) continue;
            const double x0 = key->coordToPixel(static_cast<double>(row) + left_);
            const double x1 = key->coordToPixel(static_cast<double>(row) + left_ + width_);
            const double y = value->coordToPixel(v);
            painter->drawRect(QRectF(QPointF(std::min(x0, x1), std::min(y, base)),
                                     QPointF(std::max(x0, x1), std::max(y, base))));
        }
        return;
    }
    // Narrower than a pixel: per pixel column, the span from zero to the extreme values.
    // The record axis is linear: one multiply per record instead of an axis lookup.
    const double origin = key->coordToPixel(left_ + width_ / 2);
    // Pixels per record, negative when the axis runs reversed.
    const double per_row = key->coordToPixel(1.0 + left_ + width_ / 2) - origin;
    const auto column_of = [&](std::int64_t row) {
        return std::floor(origin + per_row * static_cast<double>(row));
    };
    // column_of is monotonic, so a column's records are a run; its end is estimated and
    // then moved onto the exact boundary, and the run's extremes come from the blocks.
    const double edge_offset = per_row > 0 ? 1.0 : 0.0;
    for (std::int64_t row = first; row <= last;) {
        const double column = column_of(row);
        // Example: origin 10.3, per_row 0.25, row 4 lies in column 11; ceil((12 - 10.3) / 0.25) =
        // 7, and row 7 is the first in column 12.
        const double estimate = std::ceil((column + edge_offset - origin) / per_row);
        // Clamped so each pass moves on at least one row and never past last; a non-finite
        // estimate, as when per_row is zero, falls back to one row.
        std::int64_t next = std::clamp<std::int64_t>(
            std::isfinite(estimate) ? static_cast<std::int64_t>(estimate) : row + 1, row + 1,
            last + 1);
        while (next > row + 1 && column_of(next - 1) != column) --next;
        while (next <= last && column_of(next) == column) ++next;
        const Extent extent =
            ExtentOf(static_cast<std::size_t>(row - 1), static_cast<std::size_t>(next - 1));
        row = next;
        if (!extent.Any()) continue;
        const double y0 = value->coordToPixel(std::min(extent.low, 0.0));
        const double y1 = value->coordToPixel(std::max(extent.high, 0.0));
        // One pixel column wide and one pixel taller, so that a span of zero height still shows.
        painter->drawRect(QRectF(QPointF(column, std::min(y0, y1)),
                                 QPointF(column + 1.0, std::max(y0, y1) + 1.0)));
    }
}

ChartCategoryBars::Extent ChartCategoryBars::ExtentOf(std::size_t begin, std::size_t end) const {
    Extent extent;
    std::size_t i = begin;
    // Single values up to the first block boundary, then whole blocks, then the remaining values
    // one by one.
    for (; i < end && i % kBlockRows != 0; ++i) extent.Take(values_[i]);
    for (; i + kBlockRows <= end; i += kBlockRows) extent.Take(blocks_[i / kBlockRows]);
    for (; i < end; ++i) extent.Take(values_[i]);
    return extent;
}

}  // namespace okris
