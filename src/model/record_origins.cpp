/*
 * Keeps the list of record origins and renders it as the indicator's tooltip text. AddFile always
 * adds a line, while AddLive adds a capture's records to its newest live line with the same path.
 * RecordOriginsText shows at most kMaxOriginLines origins, the newest.
 */
#include "model/record_origins.h"

namespace okris {

void RecordOrigins::AddFile(const std::string& path, std::int64_t records) {
    origins_.push_back(RecordOrigin{path, records, false});
}

void RecordOrigins::AddLive(const std::string& capture_path, std::int64_t records) {
    // Searches from the back, so the most recent live line for the path grows.
    for (auto o = origins_.rbegin(); o != origins_.rend(); ++o) {
        if (o->live && o->path == capture_path) {
            o->records += records;
            return;
        }
    }
    origins_.push_back(RecordOrigin{capture_path, records, true});
}

std::string RecordOriginsText(std::int64_t record_count, const std::vector<RecordOrigin>& origins) {
    std::string text =
        std::to_string(record_count) + (record_count == 1 ? " record" : " records") + " in view";
    if (origins.empty()) return text;
    text += ", from:";
    // The oldest give way: the newest are what a user just opened or received.
    const std::size_t first =
        origins.size() > kMaxOriginLines ? origins.size() - kMaxOriginLines : 0;
    if (first > 0) text += "\n  (" + std::to_string(first) + " earlier files)";
    for (std::size_t k = first; k < origins.size(); ++k) {
        const RecordOrigin& o = origins[k];
        // Live lines say "received" whatever the count; file lines use singular or plural.
        text += "\n  " + o.path + " (" + std::to_string(o.records) +
                (o.live           ? " received)"
                 : o.records == 1 ? " record)"
                                  : " records)");
    }
    return text;
}

}  // namespace okris
