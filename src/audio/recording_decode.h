// One recording from its file to its capture: read in blocks, demodulated, every frame written
// with its reception time. What could not be done is told, never thrown: a bad recording stops
// itself, not the others.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "audio/demodulator.h"

namespace okris::audio {

struct RecordingOptions {
    Modem modem = Modem::kAuto;
    std::optional<int> raw_rate;                    // --audio-rate: S16LE mono at this rate
    std::optional<std::chrono::sys_seconds> start;  // --audio-start
    std::string capture_folder;                     // empty: the current folder
    // Told the samples read after each block, what the header promises (when it does) and the
    // rate; false stops the decoding, and the capture made so far is removed.
    std::function<bool(std::int64_t samples_read, std::optional<std::int64_t> samples_promised,
                       int sample_rate)>
        go_on;
};

struct RecordingResult {
    std::string path;
    // Why the recording could not be decoded (no capture then), or what went wrong after it was
    // (a read error midway, the capture not written): empty when all went well.
    std::string error;
    std::string capture_path;        // empty when no capture was made (or it was removed)
    bool stopped = false;            // go_on said no: no capture is left
    std::vector<std::string> notes;  // several channels, the start, non-finite samples
    DemodulatorCounts counts;
    std::int64_t beacons = 0;  // frames of a beacon's length
    std::int64_t samples = 0;  // of the first channel, read
    int sample_rate = 0;
    double decode_seconds = 0;  // wall time of the reading and demodulating

    double AudioSeconds() const {
        return sample_rate > 0 ? static_cast<double>(samples) / sample_rate : 0.0;
    }
};

// Checks the recording, claims its capture in `options.capture_folder` and decodes into it.
RecordingResult DecodeRecording(const std::string& path, const RecordingOptions& options);

// The line okris-cli prints for the recording: frames per modem, beacons, CRC failures, repairs,
// seconds of audio and the speed against real time.
std::string RecordingSummaryText(const RecordingResult& result);

}  // namespace okris::audio
