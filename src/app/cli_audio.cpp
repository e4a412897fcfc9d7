/*
 * Turns the --audio family of command-line options into AudioOptions, checks them against each
 * other and against the other options, and decodes the named recordings into capture files.
 * TakeAudioOption handles one argument at a time as argv is scanned. AudioUsageError judges the
 * finished set, so it belongs after the whole argv has been taken. DecodeRecordings runs each
 * recording through audio::DecodeRecording into the given folder. It prints notes, summaries and
 * errors to standard error itself, while the other two return their errors as text.
 */
#include "app/cli_audio.h"

#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "app/cli_messages.h"
#include "audio/recording_decode.h"
#include "audio/recording_time.h"
#include "model/utc_time_argument.h"

namespace okris {

std::optional<std::string> TakeAudioOption(int argc, char** argv, int& k, AudioOptions& options) {
    const std::string_view arg = argv[k];
    // These two flags take no value, so k stays where it is.
    if (arg == "--own-recording" || arg == "--record-audio") {
        (arg == "--own-recording" ? options.own_recording : options.record_audio) = true;
        return "";
    }
    if (arg != "--audio" && arg != "--modem" && arg != "--audio-rate" && arg != "--audio-start")
        return std::nullopt;
    // Checked before ++k, so an option given last never reads past argv. For example, with argc 3
    // and k 2, "--modem" gives "--modem needs a value".
    if (k + 1 >= argc) return std::string(arg) + " needs a value";
    const std::string value = argv[++k];
    if (arg == "--audio") {
        if (value.empty()) return "--audio needs a FILE, - or udp:ADDRESS:PORT";
        // A name that looks like live audio and fails to parse reports the parser's error. It is
        // never tried as a file instead.
        if (audio::NamesLiveAudio(value)) {
            audio::ParsedLiveAudioSource parsed = audio::ParseLiveAudioSource(value);
            if (!parsed.source) return parsed.error;
            options.live.push_back(std::move(*parsed.source));
        } else {
            options.recordings.push_back(value);
        }
    } else if (arg == "--modem") {
        const std::optional<audio::Modem> modem = audio::ParseModem(value);
        if (!modem) return "--modem takes 9600, 1200 or auto";
        options.modem = *modem;
        options.modem_given = true;
    } else if (arg == "--audio-rate") {
        char* end = nullptr;
        // "48000x" is refused because end stops at 'x'. "" leaves *end at '\0', hence the separate
        // empty test. The bounds keep rate within the sample rates the decoder accepts.
        const long rate = std::strtol(value.c_str(), &end, 10);
        if (value.empty() || *end != '\0' || rate < audio::kMinSampleRate ||
            rate > audio::kMaxSampleRate)
            return "--audio-rate needs a sample rate from " +
                   std::to_string(audio::kMinSampleRate) + " to " +
                   std::to_string(audio::kMaxSampleRate) + " Hz";
        options.raw_rate = static_cast<int>(rate);
    } else {
        // Assigned even when parsing fails, so a bad --audio-start leaves start empty while its
        // error is returned.
        options.start = ParseUtcTimeArgument(value);
        if (!options.start)
            return "--audio-start needs a UTC date or date and time (2019-06-01 or "
                   "2019-06-01T12:00:00Z), not " +
                   value;
    }
    return "";
}

std::optional<std::string> AudioUsageError(const AudioOptions& options, bool forward,
                                           bool satnogs_files) {
    // With no --audio source, using any companion option is the error. It is checked first, so it
    // is reported before any other mix-up.
    if (!options.Any() && (options.modem_given || options.raw_rate || options.start ||
                           options.own_recording || options.record_audio))
        return "--modem, --audio-rate, --audio-start, --own-recording and --record-audio go with "
               "--audio";
    if (!options.Any()) return std::nullopt;
    if (options.live.size() > 1) return "only one live audio source (- or udp:) at a time";
    if (options.record_audio && options.live.empty())
        return "--record-audio goes with --audio - or --audio udp:ADDRESS:PORT";
    // Live audio is dated by the clock and is this station's reception.
    if (options.recordings.empty() && options.start)
        return "--audio-start goes with recordings; live audio is dated as it is decoded";
    if (options.recordings.empty() && options.own_recording)
        return "--own-recording goes with recordings; live audio is forwarded as live KISS is";
    // The live rate is checked even without --audio-rate, since LiveRate falls back to the default
    // rate.
    if (!options.live.empty()) {
        if (auto problem = audio::SampleRateProblem(options.modem, options.LiveRate()))
            return "--audio " + options.live.front().Text() + ": " + *problem;
    }
    if (satnogs_files)
        return "--audio makes KISS captures, which are not read with SatNOGS exports (--satnogs)";
    // With live audio, a bad --audio-rate was already reported above under the source's name. This
    // check catches it for recordings only.
    if (options.raw_rate) {
        if (auto problem = audio::SampleRateProblem(options.modem, *options.raw_rate))
            return "--audio-rate: " + *problem;
    }
    if (options.own_recording && !forward) return "--own-recording goes with --forward";
    if (options.own_recording) {
        // Only the file name is tested: "/data/x.wav" is judged as "x.wav". A name
        // SatnogsObservationStart finds a start in marks another station's recording.
        for (const std::string& path : options.recordings) {
            const std::string name = std::filesystem::path(path).filename().string();
            if (audio::SatnogsObservationStart(name))
                return path +
                       " is a SatNOGS observation's recording, another station's: "
                       "--own-recording forwards this station's own";
        }
    }
    return std::nullopt;
}

// Every recording is decoded with the same setup. Notes come first, then the summary when a
// capture was written, then the error, so one recording can both give a capture and fail.
DecodedRecordings DecodeRecordings(const AudioOptions& options, const std::string& folder) {
    DecodedRecordings decoded;
    audio::RecordingOptions setup;
    setup.modem = options.modem;
    setup.raw_rate = options.raw_rate;
    setup.start = options.start;
    setup.capture_folder = folder;
    for (const std::string& path : options.recordings) {
        const audio::RecordingResult result = audio::DecodeRecording(path, setup);
        for (const std::string& note : result.notes) cli::PrintError(note);
        if (!result.capture_path.empty()) {
            cli::PrintError(audio::RecordingSummaryText(result));
            decoded.captures.push_back(result.capture_path);
        }
        if (!result.error.empty()) {
            cli::PrintError(result.error);
            // Never set back to true, so one failed recording marks the whole run.
            decoded.ok = false;
        }
    }
    return decoded;
}

}  // namespace okris
