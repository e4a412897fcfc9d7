// Bytes as a recording, as okris-cli --audio reads one: through libsndfile's format detection (any
// header, any codec it knows) or as raw S16LE at a chosen rate, then through the demodulator.
// The first byte chooses the way and the modem, the second the raw rate; the rest is the file.
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "audio/audio_file.h"
#include "audio/demodulator.h"
#include "audio/recording_beacon_check.h"
#include "fuzz_check.h"

namespace {

constexpr int kRawRates[] = {8000, 11025, 22050, 44100, 48000, 96000, 192000, 16000};
constexpr okris::audio::Modem kModems[] = {
    okris::audio::Modem::kAuto, okris::audio::Modem::kG3ruh9600, okris::audio::Modem::kAfsk1200};

}  // namespace

// libsndfile 1.2.0 does not free libvorbis's codec setup when a Vorbis header turns out broken
// (5.8 KB per file, inside the libraries): told apart from leaks of ours.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:vorbis_info_init\n";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const bool raw = (data[0] & 1) != 0;
    const okris::audio::Modem modem = kModems[(data[0] >> 1) % 3];
    const std::optional<int> raw_rate =
        raw ? std::optional<int>(kRawRates[data[1] % 8]) : std::nullopt;
    const std::span<const std::uint8_t> file(data + 2, size - 2);

    std::string error;
    const auto audio = okris::audio::AudioFile::OpenBytes(file, raw_rate, error);
    if (!audio) {
        OKRIS_FUZZ_CHECK(!error.empty());
        return 0;
    }
    if (raw) {
        OKRIS_FUZZ_CHECK(audio->SampleRate() == *raw_rate);
        OKRIS_FUZZ_CHECK(audio->Channels() == 1);
    }
    // As okris-cli: a rate the modem cannot take is refused, nothing demodulated.
    const bool demodulate = !okris::audio::SampleRateProblem(modem, audio->SampleRate());
    std::optional<okris::audio::Demodulator> demodulator;
    if (demodulate) demodulator.emplace(modem, audio->SampleRate(), okris::audio::IsKnownBeacon);
    std::vector<okris::audio::ReceivedFrame> frames;
    std::int64_t samples = 0;
    for (auto block = audio->ReadBlock(); !block.empty(); block = audio->ReadBlock()) {
        OKRIS_FUZZ_CHECK(block.size() <= okris::audio::kAudioBlockFrames);
        for (float sample : block)
            OKRIS_FUZZ_CHECK(std::isfinite(sample) && std::fabs(sample) <= 1);
        samples += static_cast<std::int64_t>(block.size());
        if (demodulator) demodulator->Push(block, frames);
    }
    OKRIS_FUZZ_CHECK(samples == audio->SamplesRead());
    // Raw S16LE: every whole pair of bytes is a sample, nothing more.
    if (raw) OKRIS_FUZZ_CHECK(samples == static_cast<std::int64_t>(file.size() / 2));
    if (!demodulator) return 0;
    OKRIS_FUZZ_CHECK(demodulator->Counts().samples == samples);
    for (const okris::audio::ReceivedFrame& frame : frames) {
        OKRIS_FUZZ_CHECK(!frame.bytes.empty());
        OKRIS_FUZZ_CHECK(frame.end_sample >= 0 && frame.end_sample <= samples);
        OKRIS_FUZZ_CHECK(frame.modem != okris::audio::Modem::kAuto);
        // A repaired frame is only kept when the check believed it.
        if (frame.repaired_bits > 0) OKRIS_FUZZ_CHECK(okris::audio::IsKnownBeacon(frame.bytes));
    }
    return 0;
}
