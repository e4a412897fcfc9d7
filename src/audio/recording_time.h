// When a recording began, which dates every frame decoded from it: a frame was received at the
// start plus the position of its end in the audio.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace okris::audio {

using Milliseconds = std::chrono::sys_time<std::chrono::milliseconds>;

// The start a SatNOGS observation's audio carries in its name,
// satnogs_<observation id>_<YYYY-MM-DDTHH-MM-SS>.<extension> (UTC); nothing for another name.
std::optional<std::chrono::sys_seconds> SatnogsObservationStart(std::string_view file_name);

enum class StartFrom { kOption, kSatnogsName, kModificationTime };

struct RecordingStart {
    Milliseconds time{};
    StartFrom from = StartFrom::kOption;
};

// --audio-start wins, then the SatNOGS name of `path`, else the file's modification time less the
// audio's duration (the recorder wrote the file up to its end).
RecordingStart ChooseRecordingStart(const std::optional<std::chrono::sys_seconds>& option,
                                    const std::string& path, Milliseconds modified,
                                    std::int64_t samples, int sample_rate);

// The file's modification time, or nothing when it cannot be looked at.
std::optional<Milliseconds> ModificationTime(const std::string& path);

// When the sample `end_sample` (counted from 0 at `start`) was received.
Milliseconds SampleTime(Milliseconds start, std::int64_t end_sample, int sample_rate);

// How the start was found, for the line on standard error.
std::string RecordingStartText(const RecordingStart& start);

}  // namespace okris::audio
