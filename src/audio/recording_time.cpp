/*
 * Works out when a recording began and dates each sample from that start. ChooseRecordingStart
 * tries the option first, then a SatNOGS file name parsed by SatnogsObservationStart, and
 * otherwise the modification time less the duration that SampleTime derives from the sample count.
 * RecordingStartText says which of these sources was used.
 */
#include "audio/recording_time.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "model/utc_time_argument.h"

namespace okris::audio {

namespace {

constexpr std::string_view kSatnogsPrefix = "satnogs_";
constexpr std::size_t kNameTimeLength = 19;  // YYYY-MM-DDTHH-MM-SS

}  // namespace

std::optional<std::chrono::sys_seconds> SatnogsObservationStart(std::string_view file_name) {
    const std::string stem = std::filesystem::path(file_name).stem().string();
    std::string_view rest = stem;
    if (!rest.starts_with(kSatnogsPrefix)) return std::nullopt;
    rest.remove_prefix(kSatnogsPrefix.size());
    const std::size_t separator = rest.find('_');
    // A separator at 0 means an empty observation id; npos means there is no time part at all.
    if (separator == 0 || separator == std::string_view::npos) return std::nullopt;
    const std::string_view id = rest.substr(0, separator);
    if (!std::all_of(id.begin(), id.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    // Anything after the time inside the stem, such as another "_suffix", changes the length and
    // is refused.
    std::string time(rest.substr(separator + 1));
    // Only the T and the two clock dashes are checked here; the rest of the text is left to
    // ParseUtcTimeArgument.
    if (time.size() != kNameTimeLength || time[10] != 'T' || time[13] != '-' || time[16] != '-')
        return std::nullopt;
    // The clock's colons cannot be in a file name on every system: dashes stand for them.
    time[13] = ':';
    time[16] = ':';
    return ParseUtcTimeArgument(time);
}

RecordingStart ChooseRecordingStart(const std::optional<std::chrono::sys_seconds>& option,
                                    const std::string& path, Milliseconds modified,
                                    std::int64_t samples, int sample_rate) {
    if (option) return {*option, StartFrom::kOption};
    if (auto named = SatnogsObservationStart(std::filesystem::path(path).filename().string()))
        return {*named, StartFrom::kSatnogsName};
    // The duration is SampleTime measured from the epoch: 480000 samples at 48000 Hz give 10 s, so
    // the start is the modification time minus 10 s.
    const std::chrono::milliseconds duration =
        SampleTime(Milliseconds{}, samples, sample_rate) - Milliseconds{};
    return {modified - duration, StartFrom::kModificationTime};
}

std::optional<Milliseconds> ModificationTime(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return std::nullopt;
    const auto since_epoch = std::chrono::seconds(status.st_mtim.tv_sec) +
                             std::chrono::nanoseconds(status.st_mtim.tv_nsec);
    // The stat time's nanoseconds are floored, so the result is never later than the file's time.
    return Milliseconds{std::chrono::floor<std::chrono::milliseconds>(since_epoch)};
}

Milliseconds SampleTime(Milliseconds start, std::int64_t end_sample, int sample_rate) {
    // A non-positive rate adds nothing rather than dividing by it.
    if (sample_rate <= 0) return start;
    // Whole seconds and the rest apart: no overflow for any sample count a file can hold.
    const std::int64_t seconds = end_sample / sample_rate;
    const std::int64_t rest = end_sample % sample_rate;
    // rest is below sample_rate, so rest * 1000 stays small. At 48000 Hz, sample 100000 gives 2 s
    // plus 4000 * 1000 / 48000 = 83 ms, truncated.
    return start + std::chrono::seconds(seconds) +
           std::chrono::milliseconds(rest * 1000 / sample_rate);
}

std::string RecordingStartText(const RecordingStart& start) {
    // Shown to the whole second, although the start is kept in milliseconds.
    const std::string when = UtcIsoText(std::chrono::floor<std::chrono::seconds>(start.time));
    switch (start.from) {
        case StartFrom::kOption:
            return "starts at " + when + " (--audio-start)";
        case StartFrom::kSatnogsName:
            return "starts at " + when + " (its SatNOGS observation name)";
        case StartFrom::kModificationTime:
            return "starts at " + when +
                   " (its modification time less its duration; --audio-start sets it)";
    }
    return when;
}

}  // namespace okris::audio
