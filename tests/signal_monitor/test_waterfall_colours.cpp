// The waterfall's colour span: from just under the noise floor to the loudest value, 40 dB at
// least.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "signal_monitor/waterfall_colours.h"

namespace okris {
namespace {

struct ColourCase {
    const char* name;
    int rows;
    float floor_db;         // every bin of every row...
    int loud_bins_per_row;  // ...but these first bins of each row
    float loud_db;
    DbRange range;
};

class ColourRangeTest : public testing::TestWithParam<ColourCase> {};

TEST_P(ColourRangeTest, SpansFloorToLoudest) {
    const ColourCase& c = GetParam();
    Waterfall waterfall(100, 40.0, 0.1, 50);
    for (int r = 0; r < c.rows; ++r) {
        std::vector<float> row(100, c.floor_db);
        std::fill_n(row.begin(), c.loud_bins_per_row, c.loud_db);
        waterfall.Append(row);
    }
    EXPECT_EQ(WaterfallColourRange(waterfall), c.range);
}

INSTANTIATE_TEST_SUITE_P(
    Waterfalls, ColourRangeTest,
    testing::Values(ColourCase{"Empty", 0, 0, 0, 0, {-160.0, -120.0}},
                    ColourCase{"Silence", 30, kPowerFloorDb, 0, 0, {-160.0, -120.0}},
                    ColourCase{"FlatNoise", 30, -80.0F, 0, 0, {-83.0, -43.0}},
                    ColourCase{"TonesOverNoise", 80, -90.0F, 2, -20.0F, {-93.0, -20.0}},
                    // More loud bins than the percentile: the floor rises with them.
                    ColourCase{"MostlyLoud", 10, -90.0F, 90, -30.0F, {-33.0, 7.0}}),
    [](const testing::TestParamInfo<ColourCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace okris
