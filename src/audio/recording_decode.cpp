/*
 * Turns one recording into a fresh capture: the audio is opened, its rate checked against the
 * modem and its modification time read, and only then is the capture claimed, so the early
 * failures leave no file behind. Blocks go to the demodulator. Frames are appended at once when
 * the start comes from the option or a SatNOGS name; otherwise they wait in `frames` until the
 * sample count lets the modification time give the start. Problems found after the capture exists
 * are joined into `error`, while the capture is still finished.
 */
#include "audio/recording_decode.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "audio/audio_file.h"
#include "audio/recording_beacon_check.h"
#include "audio/recording_capture.h"
#include "audio/recording_time.h"

namespace okris::audio {

namespace {

// Fixed-point text with `digits` decimals: Decimal(12.345, 1) gives "12.3".
std::string Decimal(double value, int digits) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", digits, value);
    return text;
}

}  // namespace

RecordingResult DecodeRecording(const std::string& path, const RecordingOptions& options) {
    RecordingResult result;
    result.path = path;
    std::string error;
    const std::unique_ptr<AudioFile> audio = AudioFile::Open(path, options.raw_rate, error);
    if (!audio) {
        result.error = "cannot decode " + path + ": " + error;
        return result;
    }
    result.sample_rate = audio->SampleRate();
    if (auto problem = SampleRateProblem(options.modem, audio->SampleRate())) {
        result.error = "cannot decode " + path + ": " + *problem;
        return result;
    }
    if (audio->Channels() > 1)
        result.notes.push_back(path + ": " + std::to_string(audio->Channels()) +
                               " channels, the first is decoded");
    // Read before the capture is claimed: a recording whose time cannot be read fails without
    // leaving an empty capture.
    const std::optional<Milliseconds> modified = ModificationTime(path);
    if (!modified) {
        result.error = "cannot decode " + path + ": its modification time cannot be read";
        return result;
    }

    RecordingCapture capture;
    // Create's own error is kept as it is, without the "cannot decode" prefix.
    if (!capture.Create(options.capture_folder, path)) {
        result.error = capture.Error();
        return result;
    }
    result.capture_path = capture.Path();

    // The option or the name gives the start now; the modification time only with the duration,
    // at the end: until then the frames wait (frames, not samples: little memory).
    const bool start_known =
        options.start || SatnogsObservationStart(std::filesystem::path(path).filename().string());
    // The sample count only matters when the modification time decides. With a known start the
    // option or name wins whatever count is passed, so 0 will do.
    const auto start_after = [&](std::int64_t samples) {
        return ChooseRecordingStart(options.start, path, *modified, samples, audio->SampleRate());
    };
    std::vector<ReceivedFrame> frames;
    // Each waiting frame is dated by its end sample: at 48000 Hz, end sample 96000 gives start + 2
    // s. Clearing afterwards means no frame is appended twice.
    const auto record = [&](Milliseconds start) {
        for (const ReceivedFrame& frame : frames) {
            capture.Append(frame.bytes, SampleTime(start, frame.end_sample, audio->SampleRate()));
            if (HasBeaconLength(frame.bytes)) ++result.beacons;
        }
        frames.clear();
    };

    const auto began = std::chrono::steady_clock::now();
    Demodulator demodulator(options.modem, audio->SampleRate(), IsKnownBeacon);
    for (std::span<const float> block = audio->ReadBlock(); !block.empty();
         block = audio->ReadBlock()) {
        demodulator.Push(block, frames);
        // With a known start, the frames are written after every block, so `frames` holds at most
        // one block's worth.
        if (start_known && !frames.empty()) record(start_after(0).time);
        if (options.go_on &&
            !options.go_on(audio->SamplesRead(), audio->SamplesPromised(), audio->SampleRate())) {
            // Unlinked while still open: closed with `capture`, never fsynced for nothing.
            std::error_code ignored;
            // The capture is removed before `capture` closes it, so Finish never runs for a file
            // that is gone.
            std::filesystem::remove(result.capture_path, ignored);
            result.capture_path.clear();
            result.stopped = true;
            result.samples = audio->SamplesRead();
            return result;
        }
    }
    result.decode_seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    result.counts = demodulator.Counts();
    result.samples = audio->SamplesRead();

    // The full sample count gives the duration the modification-time start needs. With a known
    // start, `frames` is usually already empty here, and this call just finds the start for the
    // note.
    const RecordingStart start = start_after(result.samples);
    record(start.time);
    result.notes.push_back(path + ": " + RecordingStartText(start));
    if (audio->NonFiniteSamples() > 0)
        result.notes.push_back(path + ": " + std::to_string(audio->NonFiniteSamples()) +
                               " samples were NaN or infinite and were taken as 0");
    // The capture holds what was decoded even when the audio ended early: told, and exit 1.
    std::vector<std::string> problems;
    // Finish runs even when reading failed, so the frames decoded so far stay in the capture.
    if (!capture.Finish()) problems.push_back(capture.Error());
    if (!audio->Error().empty()) {
        problems.push_back("reading " + path + " stopped after " +
                           Decimal(result.AudioSeconds(), 1) + " s of audio: " + audio->Error());
    } else if (audio->SamplesPromised() && result.samples < *audio->SamplesPromised()) {
        problems.push_back(path + " is cut short: its header promises " +
                           std::to_string(*audio->SamplesPromised()) + " samples, it holds " +
                           std::to_string(result.samples) + " (decoded as far as they go)");
    }
    // Joined as "first; second".
    for (const std::string& problem : problems)
        result.error += (result.error.empty() ? "" : "; ") + problem;
    return result;
}

// Speed is audio time over wall time: 600 s decoded in 4 s gives "150.0x". It is "-" when no
// decode time was measured.
std::string RecordingSummaryText(const RecordingResult& result) {
    const DemodulatorCounts& n = result.counts;
    const double audio_seconds = result.AudioSeconds();
    const std::string speed =
        result.decode_seconds > 0 ? Decimal(audio_seconds / result.decode_seconds, 1) + "x" : "-";
    return result.path + ": " + std::to_string(n.frames_9600 + n.frames_1200) + " frames (" +
           std::to_string(n.frames_9600) + " at 9600 baud, " + std::to_string(n.frames_1200) +
           " at 1200), " + std::to_string(result.beacons) + " beacons, " +
           std::to_string(n.crc_failures) + " CRC failures, " + std::to_string(n.repaired) +
           " repaired; " + Decimal(audio_seconds, 1) + " s of audio decoded at " + speed +
           " real time; capture " + result.capture_path;
}

}  // namespace okris::audio
