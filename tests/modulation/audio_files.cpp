/*
 * Turns float samples into audio files: raw 16-bit little-endian is written directly with an
 * ofstream, and the other formats go through libsndfile as mono. ParseAudioFormat maps the names
 * "raw", "wav", "flac" and "ogg" to AudioFormat. SndfileFormat maps each format to libsndfile
 * flags. Errors come back as text, and nothing is returned on success.
 */
#include "audio_files.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <fstream>

namespace okris::modulation {
namespace {

std::optional<std::string> WriteRaw(const std::string& path, std::span<const float> samples) {
    const std::vector<std::uint8_t> bytes = S16leBytes(samples);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    out.close();
    // Closing first flushes the file, so a failed flush also shows in the stream state checked
    // here.
    if (!out) return "cannot write " + path;
    return std::nullopt;
}

int SndfileFormat(AudioFormat format) {
    switch (format) {
        case AudioFormat::kWav:
            return SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        case AudioFormat::kFlac:
            return SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
        case AudioFormat::kOggVorbis:
            return SF_FORMAT_OGG | SF_FORMAT_VORBIS;
        case AudioFormat::kRawS16le:
            break;
    }
    // kRawS16le breaks out to this raw little-endian 16-bit default.
    return SF_FORMAT_RAW | SF_FORMAT_PCM_16 | SF_ENDIAN_LITTLE;
}

}  // namespace

std::optional<AudioFormat> ParseAudioFormat(std::string_view name) {
    if (name == "raw") return AudioFormat::kRawS16le;
    if (name == "wav") return AudioFormat::kWav;
    if (name == "flac") return AudioFormat::kFlac;
    if (name == "ogg") return AudioFormat::kOggVorbis;
    return std::nullopt;
}

std::vector<std::uint8_t> S16leBytes(std::span<const float> samples) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(samples.size() * 2);
    for (const float s : samples) {
        // Scales by 32767 and clamps, so 1.0 gives 32767, -1.0 gives -32767 and 2.0 is clipped to
        // 32767.
        const double scaled = std::clamp(static_cast<double>(s) * 32767, -32768.0, 32767.0);
        // Rounds, then reinterprets as unsigned. 0.5 gives 16383.5, rounded to 16384, which is
        // 0x4000 and written as bytes 00 40. -1.0 gives 0x8001, written as 01 80.
        const auto u = static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(scaled)));
        bytes.push_back(static_cast<std::uint8_t>(u & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(u >> 8));
    }
    return bytes;
}

std::optional<std::string> WriteAudioFile(const std::string& path, std::span<const float> samples,
                                          int sample_rate, AudioFormat format,
                                          double vorbis_quality) {
    if (format == AudioFormat::kRawS16le) return WriteRaw(path, samples);
    SF_INFO info{};
    info.samplerate = sample_rate;
    info.channels = 1;
    info.format = SndfileFormat(format);
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    // Passing a null handle to sf_strerror returns the error from the failed open.
    if (file == nullptr) return "cannot write " + path + ": " + sf_strerror(nullptr);
    // Without it libsndfile wraps samples beyond full scale around instead of clipping them.
    sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    if (format == AudioFormat::kOggVorbis &&
        sf_command(file, SFC_SET_VBR_ENCODING_QUALITY, &vorbis_quality, sizeof vorbis_quality) !=
            SF_TRUE) {
        sf_close(file);
        return "cannot set the Vorbis quality of " + path;
    }
    // In blocks: libvorbis analyses one write on the stack (alloca) and overflows it on minutes
    // of audio handed over at once.
    constexpr std::size_t kBlock = 4096;
    std::optional<std::string> problem;
    for (std::size_t at = 0; at < samples.size() && !problem; at += kBlock) {
        // The last block takes whatever is left. 10000 samples are written as 4096, 4096 and 1808.
        const auto count = static_cast<sf_count_t>(std::min(kBlock, samples.size() - at));
        if (sf_write_float(file, samples.data() + at, count) != count)
            problem = "cannot write sample " + std::to_string(at) + " of " + path + ": " +
                      sf_strerror(file);
    }
    // A close failure is reported only when no write had already failed, so the first problem is
    // the one returned.
    if (sf_close(file) != 0 && !problem) problem = "cannot finish " + path;
    return problem;
}

}  // namespace okris::modulation
