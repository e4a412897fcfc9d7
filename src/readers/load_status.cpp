/*
 * Builds the status text at the end of an open command from the per-file summaries: the shown path
 * or the joined failures, followed by the nonzero totals of foreign records and left-out beacons.
 */
#include "readers/load_status.h"

#include <cstdint>

namespace okris {
namespace {

void AppendCount(std::string& text, std::int64_t count, std::string_view noun,
                 std::string_view rest) {
    if (count == 0) return;
    text += "; ";
    text += std::to_string(count);
    text += ' ';
    text += noun;
    // The plural is a trailing s: 1 record, 2 records, giving e.g. "; 2 records not from
    // OKRIS-A/B".
    if (count != 1) text += 's';
    text += rest;
}

}  // namespace

std::string AfterLoadStatusText(std::span<const ReadSummary> files, std::string_view shown) {
    // Each path replaced the previous status text, so the failures are listed again at the end.
    std::string failures;
    std::int64_t foreign_records = 0;
    std::int64_t foreign_left_out = 0;
    for (const ReadSummary& file : files) {
        foreign_records += file.foreign_records;
        foreign_left_out += file.foreign_left_out;
        // A readable file that carries an error still counts as a failure and lists its own error
        // text.
        if (file.readable && file.error.empty()) continue;
        if (!failures.empty()) failures += "; ";
        failures += file.readable ? file.error : UnreadableFileText(file);
    }
    std::string text = failures.empty() ? std::string(shown) : std::move(failures);
    AppendCount(text, foreign_records, "record", " not from OKRIS-A/B");
    AppendCount(text, foreign_left_out, "beacon", " not from OKRIS-A/B left out");
    return text;
}

}  // namespace okris
