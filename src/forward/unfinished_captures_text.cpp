/*
 * Builds the tooltip text naming captures that were queued only in part, one indented line per
 * file with its count of queued beacons; it is empty when there are none.
 */
#include "forward/unfinished_captures_text.h"

namespace okris {

std::string UnfinishedCapturesText(std::span<const QueueingFile> files) {
    if (files.empty()) return {};
    std::string text =
        "Captures okris-cli queued only in part (the next okris-cli --forward queues the rest):";
    for (const QueueingFile& file : files)
        text += "\n  " + file.path + " (" + std::to_string(file.beacons) +
                (file.beacons == 1 ? " beacon" : " beacons") + " queued)";
    return text;
}

}  // namespace okris
