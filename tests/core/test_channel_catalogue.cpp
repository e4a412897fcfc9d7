/*
 * Checks the fixed channel table: where each channel's field sits in the frame cells, its caption,
 * unit, display form and tab, and the magnetometer triples. It also checks InitChannelCatalogue,
 * which copies captions, units and tooltips onto the per-channel controls of a DisplayState and
 * can be run more than once with the same result.
 */
#include <gtest/gtest.h>

#include <set>

#include "model/channel_catalogue.h"
#include "model/display_state.h"

namespace okris {
namespace {

// UInt8 takes 1 byte, Int16 takes 2, and every other width takes 4.
int FieldBytes(FieldWidth w) {
    return w == FieldWidth::UInt8 ? 1 : w == FieldWidth::Int16 ? 2 : 4;
}

TEST(ChannelCatalogue, FieldsLieInsideTheirBeaconBlocksWithoutOverlapping) {
    struct Block {
        ChannelIndex first, last;
        int first_cell, last_cell;
    };
    // Each block lists its channel range and its first and last cell. Channels 0 to 29 fill cells
    // 28 to 83, which is 56 cells. Every cell is put into a set, so a cell that two fields share
    // fails the insert. The final count is 56 + 56 + 20 + 20 + 27 = 179 cells.
    const Block blocks[] = {{0, 29, 28, 83},
                            {61, 90, 90, 145},
                            {30, 39, 152, 171},
                            {91, 100, 178, 197},
                            {40, 60, 202, 228}};
    std::set<int> used;
    for (const Block& b : blocks) {
        int expected_cell = b.first_cell;  // each block is packed, in channel order
        for (ChannelIndex i = b.first; i <= b.last; ++i) {
            const FrameField& f = ChannelAt(i).field;
            EXPECT_EQ(f.first_cell, expected_cell) << "channel " << i;
            for (int k = 0; k < FieldBytes(f.width); ++k)
                EXPECT_TRUE(used.insert(f.first_cell + k).second) << "cell reused by " << i;
            expected_cell = f.first_cell + FieldBytes(f.width);
        }
        EXPECT_EQ(expected_cell, b.last_cell + 1) << "block ending at " << b.last_cell;
    }
    EXPECT_EQ(used.size(), 56u + 56u + 20u + 20u + 27u);
}

TEST(ChannelCatalogue, CaptionsAndUnitsReadAsTheWindowShowsThem) {
    EXPECT_EQ(Caption(0), "Solar 1/2 Volt");
    EXPECT_EQ(Caption(24), "Batt2 Temp");
    EXPECT_EQ(Caption(17), "Batt 2 Temp");
    EXPECT_EQ(Caption(12), Caption(23));
    EXPECT_EQ(Caption(86), "Temp #4");
    EXPECT_EQ(Unit(5), "V");
    EXPECT_EQ(Unit(9), "mA");
    EXPECT_EQ(Unit(12),
              "\xB0"
              "C");
    for (ChannelIndex i = 0; i < kChannelCount; ++i) {
        // Channels 30 to 35 and 40 to 60 have no unit and use the general form. Channels 91 to 96
        // have no unit but keep a non-general form.
        const bool unitless = (i >= 30 && i <= 35) || (i >= 40 && i <= 60) || (i >= 91 && i <= 96);
        EXPECT_EQ(Unit(i).empty(), unitless) << "channel " << i;
        const bool general = (i >= 30 && i <= 35) || (i >= 40 && i <= 60);
        EXPECT_EQ(DisplayFormOf(i) == DisplayForm::General, general) << "channel " << i;
        const Tab tab = i <= 39 ? Tab::Board1 : i <= 60 ? Tab::FcCounterRadio : Tab::Board2;
        EXPECT_EQ(TabOf(i), tab) << "channel " << i;
    }
    EXPECT_EQ(TabCaption(Tab::FcCounterRadio), "FC Counter / Radio");
}

TEST(ChannelCatalogue, TriplesGroupEachMagnetometersAxes) {
    for (ChannelIndex i = 0; i < kChannelCount; ++i) {
        int expected = -1;
        // TripleStart gives the first channel of a group of three and -1 elsewhere. For example,
        // 32 gives 30, 95 gives 94, and 36 gives -1.
        for (int first : {30, 33, 91, 94})
            if (i >= first && i <= first + 2) expected = first;
        EXPECT_EQ(TripleStart(i), expected) << "channel " << i;
    }
}

TEST(ChannelCatalogue, InitPutsCaptionsUnitsAndTooltipsOnTheControlsAndIsRepeatable) {
    DisplayState display;
    InitChannelCatalogue(display);
    // A copy is taken after the first call. After the second call the captions must match that
    // copy, values must stay empty and colours must stay Initial.
    const auto first = display.channels;
    InitChannelCatalogue(display);
    for (ChannelIndex i = 0; i < kChannelCount; ++i) {
        const ChannelControls& c = display.channels[static_cast<std::size_t>(i)];
        EXPECT_EQ(c.caption, Caption(i));
        EXPECT_EQ(c.unit, Unit(i));
        EXPECT_EQ(c.tooltip, HasTripleTooltip(i) ? kTripleTooltip : "") << "channel " << i;
        EXPECT_EQ(c.caption, first[static_cast<std::size_t>(i)].caption);
        EXPECT_TRUE(c.value.empty());
        EXPECT_EQ(c.colour, ValueBoxColour::Initial);
    }
}

}  // namespace
}  // namespace okris
