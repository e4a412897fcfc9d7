// M4 aggregation (Jugel et al., VLDB 2014): per pixel column, the first, last, lowest and highest
// point of a series. A line through these four per column draws the same pixels as a line
// through every point, so a million records show their band and trend instead of a solid block.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "trend/min_max_pyramid.h"

namespace okris {

// A horizontal view: [x0, x1) spread over `width` pixel columns.
struct PixelColumns {
    double x0 = 0;
    double x1 = 0;
    int width = 0;

    bool Empty() const { return width <= 0 || !(x1 > x0); }
    // The column a point at x (x0 <= x < x1) lands in; never `width` however x1 - x rounds.
    int ColumnOf(double x) const;
};

// Indices into the series, and the mean of the column's points.
struct M4Column {
    int column = 0;
    std::size_t first = 0;
    std::size_t last = 0;
    std::size_t min = 0;  // the earliest of equal minima
    std::size_t max = 0;  // the earliest of equal maxima
    double mean = 0;      // compensated sum over count

    std::size_t Count() const { return last - first + 1; }
    friend bool operator==(const M4Column&, const M4Column&) = default;
};

// xs sorted ascending, ys the same length. Only columns holding points appear, left to right;
// points outside [x0, x1) are left out. Scans every point in view.
std::vector<M4Column> AggregateM4(std::span<const double> xs, std::span<const double> ys,
                                  const PixelColumns& view);

// The same columns, the extremes and sums taken from the series' pyramid: O(width * log n),
// however many points are in view.
std::vector<M4Column> AggregateM4(std::span<const double> xs, const MinMaxPyramid& ys,
                                  const PixelColumns& view);

}  // namespace okris
