// The single-channel and the X/Y/Z triple chart over all records.
#pragma once

#include "model/channel_catalogue.h"
#include "model/session.h"

namespace okris {

void DrawChannelChart(Session& session, ChannelIndex channel);
void DrawTripleChart(Session& session, ChannelIndex x, ChannelIndex y, ChannelIndex z);

}  // namespace okris
