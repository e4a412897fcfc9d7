#include "model/channel_chart.h"

namespace okris {

void DrawChannelChart(Session& session, ChannelIndex /*channel*/) {
    ++session.display.chart.revision;
}

void DrawTripleChart(Session& session, ChannelIndex, ChannelIndex, ChannelIndex) {
    ++session.display.chart.revision;
}

}  // namespace okris
