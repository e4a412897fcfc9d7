#include "model/display_state.h"

namespace okris {

void InitChannelCatalogue(DisplayState& display) {
    for (ChannelIndex i = 0; i < kChannelCount; ++i) {
        ChannelControls& c = display.channels[static_cast<std::size_t>(i)];
        c.caption = Caption(i);
        // Channels without a unit keep whatever their label shows.
        if (!Unit(i).empty()) c.unit = Unit(i);
        if (HasTripleTooltip(i)) c.tooltip = kTripleTooltip;
    }
}

}  // namespace okris
