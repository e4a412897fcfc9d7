// M4 per pixel column and the min/max pyramid behind it, against a plain scan of every point.
#include <gtest/gtest.h>

#include <algorithm>

#include <cstddef>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "trend/m4_aggregation.h"
#include "trend/min_max_pyramid.h"

namespace okris {
namespace {

struct Series {
    std::vector<double> xs;
    std::vector<double> ys;
};

// Sorted x with bursts and pauses (as passes are), y a walk with repeated values so ties occur.
Series RandomSeries(std::size_t count, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> step(0, 20), pause(0, 30), level(-5, 5);
    Series series;
    double x = 0, y = 0;
    for (std::size_t k = 0; k < count; ++k) {
        x += pause(random) == 0 ? 5000.0 : step(random) * 0.25;  // equal x happen too
        y += level(random);
        series.xs.push_back(x);
        series.ys.push_back(y);
    }
    return series;
}

// What each column must show, found by visiting every point. The walk's values are whole
// numbers, so every sum is exact and so is each mean.
struct Expected {
    std::size_t first = 0, last = 0;
    double min = 0, max = 0;
    double sum = 0;
};

std::map<int, Expected> ScanEveryPoint(const Series& series, const PixelColumns& view) {
    std::map<int, Expected> columns;
    for (std::size_t k = 0; k < series.xs.size(); ++k) {
        const double x = series.xs[k], y = series.ys[k];
        if (x < view.x0 || x >= view.x1) continue;
        const int column = view.ColumnOf(x);
        const auto [at, fresh] = columns.try_emplace(column, Expected{k, k, y, y, y});
        if (!fresh) {
            at->second.sum += y;
            at->second.last = k;
            at->second.min = std::min(at->second.min, y);
            at->second.max = std::max(at->second.max, y);
        }
    }
    return columns;
}

struct M4Case {
    const char* name;
    std::size_t count;
    unsigned seed;
    int width;
    double from_fraction;  // the view, as fractions of the series' x span
    double to_fraction;
};

class M4AggregationTest : public testing::TestWithParam<M4Case> {
  protected:
    void SetUp() override {
        const auto& c = GetParam();
        series_ = RandomSeries(c.count, c.seed);
        const double span = series_.xs.back() - series_.xs.front();
        view_ = {series_.xs.front() + c.from_fraction * span,
                 series_.xs.front() + c.to_fraction * span, c.width};
    }

    void ExpectColumnsOfEveryPoint(const std::vector<M4Column>& drawn) const {
        const auto expected = ScanEveryPoint(series_, view_);
        ASSERT_EQ(drawn.size(), expected.size());
        int previous = -1;
        for (const M4Column& column : drawn) {
            SCOPED_TRACE("column " + std::to_string(column.column));
            EXPECT_GT(column.column, previous);
            previous = column.column;
            const auto found = expected.find(column.column);
            ASSERT_NE(found, expected.end());
            EXPECT_EQ(column.first, found->second.first);
            EXPECT_EQ(column.last, found->second.last);
            ASSERT_GE(column.min, column.first);
            ASSERT_LE(column.min, column.last);
            ASSERT_GE(column.max, column.first);
            ASSERT_LE(column.max, column.last);
            EXPECT_EQ(series_.ys[column.min], found->second.min);
            EXPECT_EQ(series_.ys[column.max], found->second.max);
            EXPECT_EQ(column.Count(), found->second.last - found->second.first + 1);
            EXPECT_EQ(column.mean, found->second.sum / static_cast<double>(column.Count()));
        }
    }

    Series series_;
    PixelColumns view_;
};

TEST_P(M4AggregationTest, ScanGivesEachColumnsFirstLastMinAndMax) {
    ExpectColumnsOfEveryPoint(AggregateM4(series_.xs, series_.ys, view_));
}

TEST_P(M4AggregationTest, PyramidGivesTheSameColumnsAsTheScan) {
    const MinMaxPyramid pyramid(series_.ys);
    const auto drawn = AggregateM4(series_.xs, pyramid, view_);
    ExpectColumnsOfEveryPoint(drawn);
    EXPECT_EQ(drawn, AggregateM4(series_.xs, series_.ys, view_));
}

INSTANTIATE_TEST_SUITE_P(RandomSeries, M4AggregationTest,
                         testing::Values(M4Case{"MorePointsThanColumns", 20000, 1, 700, 0.0, 1.0},
                                         M4Case{"FewerPointsThanColumns", 300, 2, 1920, 0.0, 1.0},
                                         M4Case{"ZoomedIn", 20000, 3, 500, 0.41, 0.43},
                                         M4Case{"ViewBeyondBothEnds", 5000, 4, 640, -0.5, 1.5},
                                         M4Case{"ViewPastTheLastPoint", 5000, 5, 640, 1.01, 2.0},
                                         M4Case{"OneColumn", 5000, 6, 1, 0.2, 0.8},
                                         M4Case{"OnePoint", 1, 7, 100, -1.0, 1.0},
                                         M4Case{"ColumnsNarrowerThanSteps", 2000, 8, 100000, 0.0,
                                                1.0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(M4Aggregation, ColumnsWithoutPointsAreLeftOut) {
    const std::vector<double> xs{0.5, 0.7, 7.2, 9.9}, ys{1, 2, 3, 4};
    const auto drawn = AggregateM4(xs, ys, PixelColumns{0, 10, 10});
    ASSERT_EQ(drawn.size(), 3u);
    EXPECT_EQ(drawn[0], (M4Column{0, 0, 1, 0, 1, 1.5}));
    EXPECT_EQ(drawn[1], (M4Column{7, 2, 2, 2, 2, 3}));
    EXPECT_EQ(drawn[2], (M4Column{9, 3, 3, 3, 3, 4}));
}

struct ColumnCase {
    const char* name;
    PixelColumns view;
    double x;
    int column;
};

class PixelColumnTest : public testing::TestWithParam<ColumnCase> {};

TEST_P(PixelColumnTest, PlacesX) {
    EXPECT_EQ(GetParam().view.ColumnOf(GetParam().x), GetParam().column);
}

INSTANTIATE_TEST_SUITE_P(
    Edges, PixelColumnTest,
    testing::Values(ColumnCase{"FirstEdge", {100, 200, 10}, 100, 0},
                    ColumnCase{"ColumnEdgeStartsTheNext", {100, 200, 10}, 110, 1},
                    ColumnCase{"JustBeforeAnEdge", {100, 200, 10}, 109.999, 0},
                    ColumnCase{"LastColumnEndsBeforeX1", {0, 1, 3}, 0.9999999999999999, 2},
                    ColumnCase{"NegativeX", {-50, 50, 4}, -1, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// Extremes and sums over random index ranges, the pyramid growing point by point between queries as
// live records make it.
struct PyramidCase {
    const char* name;
    std::size_t count;
    unsigned seed;
};

class MinMaxPyramidTest : public testing::TestWithParam<PyramidCase> {};

ExtremeIndices Scan(const std::vector<double>& values, std::size_t begin, std::size_t end) {
    ExtremeIndices found{begin, begin};
    for (std::size_t k = begin; k < end; ++k) {
        if (values[k] < values[found.min]) found.min = k;
        if (values[k] > values[found.max]) found.max = k;
    }
    return found;
}

// Whole values: the exact sum, which the block sums must give too.
double ScanSum(const std::vector<double>& values, std::size_t begin, std::size_t end) {
    double sum = 0;
    for (std::size_t k = begin; k < end; ++k) sum += values[k];
    return sum;
}

TEST_P(MinMaxPyramidTest, GrowingPyramidAnswersAsAScan) {
    const auto& c = GetParam();
    std::mt19937 random(c.seed);
    std::uniform_int_distribution<int> value(-20, 20);
    std::vector<double> values;
    MinMaxPyramid pyramid;
    for (std::size_t n = 1; n <= c.count; ++n) {
        values.push_back(value(random));
        pyramid.Append(values.back());
        ASSERT_EQ(pyramid.size(), n);
        // Every range while small, where level edges are densest; a random sample later on.
        if (n <= 40) {
            for (std::size_t begin = 0; begin < n; ++begin)
                for (std::size_t end = begin + 1; end <= n; ++end)
                    ASSERT_EQ(pyramid.Over(begin, end), Scan(values, begin, end))
                        << "n " << n << " [" << begin << ", " << end << ")";
        } else {
            for (int q = 0; q < 30; ++q) {
                const std::size_t begin = random() % n;
                const std::size_t end = begin + 1 + random() % (n - begin);
                ASSERT_EQ(pyramid.Over(begin, end), Scan(values, begin, end))
                    << "n " << n << " [" << begin << ", " << end << ")";
                ASSERT_EQ(pyramid.Sum(begin, end), ScanSum(values, begin, end))
                    << "n " << n << " [" << begin << ", " << end << ")";
            }
        }
        ASSERT_EQ(pyramid.Over(0, n), Scan(values, 0, n)) << "n " << n;
    }
    EXPECT_EQ(MinMaxPyramid(values).Over(0, c.count), pyramid.Over(0, c.count));
}

// Live records arrive one at a time, a chart reads a store in one go: batches of any size, single
// points between them, must leave the pyramid answering as a scan.
TEST_P(MinMaxPyramidTest, GrowingInBatchesAnswersAsAScan) {
    const auto& c = GetParam();
    std::mt19937 random(c.seed);
    std::uniform_int_distribution<int> value(-20, 20);
    std::uniform_int_distribution<std::size_t> batch(0, 300);
    std::vector<double> values;
    MinMaxPyramid pyramid;
    while (values.size() < c.count) {
        std::vector<double> more(std::min(batch(random), c.count - values.size()));
        for (double& v : more) v = value(random);
        if (more.size() == 1)
            pyramid.Append(more[0]);
        else
            pyramid.Append(more);
        values.insert(values.end(), more.begin(), more.end());
        const std::size_t n = values.size();
        ASSERT_EQ(pyramid.size(), n);
        if (n == 0) continue;
        for (int q = 0; q < 200; ++q) {
            const std::size_t begin = random() % n;
            const std::size_t end = begin + 1 + random() % (n - begin);
            ASSERT_EQ(pyramid.Over(begin, end), Scan(values, begin, end))
                << "n " << n << " [" << begin << ", " << end << ")";
            ASSERT_EQ(pyramid.Sum(begin, end), ScanSum(values, begin, end))
                << "n " << n << " [" << begin << ", " << end << ")";
        }
        ASSERT_EQ(pyramid.Over(0, n), Scan(values, 0, n)) << "n " << n;
    }
}

INSTANTIATE_TEST_SUITE_P(RandomValues, MinMaxPyramidTest,
                         testing::Values(PyramidCase{"Short", 70, 11},
                                         PyramidCase{"PastSeveralPowersOfTwo", 5000, 12},
                                         PyramidCase{"AnotherSeed", 3000, 13}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace okris
