// okris-cli --audio: recordings decoded into captures, which are then read as capture files are.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "audio/demodulator.h"
#include "audio/live_audio_source.h"

namespace okris {

struct AudioOptions {
    std::vector<std::string> recordings;       // --audio FILE, in the order given
    std::vector<audio::LiveAudioSource> live;  // --audio - or --audio udp:ADDRESS:PORT
    bool record_audio = false;                 // --record-audio
    audio::Modem modem = audio::Modem::kAuto;  // --modem
    bool modem_given = false;
    std::optional<int> raw_rate;                    // --audio-rate R
    std::optional<std::chrono::sys_seconds> start;  // --audio-start TIME
    bool own_recording = false;                     // --own-recording

    bool Any() const { return !recordings.empty() || !live.empty(); }
    // Raw live audio is at --audio-rate, else at what gqrx and SDR++ send.
    int LiveRate() const { return raw_rate.value_or(audio::kLiveAudioDefaultRate); }
};

// When argv[k] is one of the options above, takes it (and its value: k moves past it) and gives
// "" or the usage error; nothing when it is another option.
std::optional<std::string> TakeAudioOption(int argc, char** argv, int& k, AudioOptions& options);
// The usage error of these options among the others, or nothing.
std::optional<std::string> AudioUsageError(const AudioOptions& options, bool forward,
                                           bool satnogs_files);

struct DecodedRecordings {
    std::vector<std::string> captures;  // one per recording decoded, in the order given
    bool ok = true;                     // false: a recording could not be decoded or recorded
};

// Decodes every recording into its capture in `folder` (empty: the current one), telling each
// on standard error; a bad one is named and the others are still decoded.
DecodedRecordings DecodeRecordings(const AudioOptions& options, const std::string& folder);

}  // namespace okris
