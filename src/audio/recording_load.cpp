#include "audio/recording_load.h"

#include "audio/recording_decode.h"
#include "live/capture_folder.h"

namespace okris::audio {

RecordingCaptureResult DecodeRecordingToCapture(const std::string& path,
                                                const std::string& capture_folder,
                                                const RecordingGoOn& go_on) {
    // As for a live capture: the folder is made when missing, and a folder that cannot take
    // the capture is told before any decoding.
    if (!capture_folder.empty()) {
        if (std::string problem = PrepareCaptureFolder(capture_folder); !problem.empty())
            return {.capture_path = {}, .error = std::move(problem), .stopped = false};
    }
    RecordingOptions options;
    options.modem = Modem::kAuto;
    options.capture_folder = capture_folder;
    if (go_on)
        options.go_on = [&go_on](std::int64_t samples, std::optional<std::int64_t> promised,
                                 int sample_rate) {
            const auto seconds = [sample_rate](std::int64_t n) {
                return sample_rate > 0 && n > 0 ? static_cast<std::uint64_t>(n / sample_rate)
                                                : std::uint64_t{0};
            };
            return go_on(seconds(samples), promised ? seconds(*promised) : 0);
        };
    const RecordingResult result = DecodeRecording(path, options);
    RecordingCaptureResult decoded;
    decoded.capture_path = result.capture_path;
    decoded.stopped = result.stopped;
    // The load names the file itself: of "cannot decode <path>: why" it keeps the why.
    const std::string prefix = "cannot decode " + path + ": ";
    decoded.error =
        result.error.starts_with(prefix) ? result.error.substr(prefix.size()) : result.error;
    return decoded;
}

}  // namespace okris::audio
