// The forwarding tooltip's lines on captures okris-cli began to queue and did not finish (it was
// killed): the window forwards no file it opens, so only the next okris-cli --forward queues
// their other beacons, and the user has to know of them.
#pragma once

#include <span>
#include <string>

#include "forward/outbox.h"

namespace okris {

// Empty when there are none.
std::string UnfinishedCapturesText(std::span<const QueueingFile> files);

}  // namespace okris
