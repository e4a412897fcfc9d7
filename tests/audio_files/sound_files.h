// Recordings written with libsndfile for the tests: any format it writes, samples per channel.
#pragma once

#include <sndfile.h>

#include <cstdint>
#include <string>
#include <vector>

namespace okris::test_support {

// `frames` holds the interleaved samples of `channels` channels. False when libsndfile refused.
inline bool WriteSoundFile(const std::string& path, int format, int sample_rate, int channels,
                           const std::vector<float>& frames) {
    SF_INFO info{};
    info.samplerate = sample_rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) return false;
    const sf_count_t count = static_cast<sf_count_t>(frames.size()) / channels;
    const bool written = sf_writef_float(file, frames.data(), count) == count;
    return sf_close(file) == 0 && written;
}

// A tone on the first channel, other channels a constant that the reader must not take.
inline std::vector<float> ToneFrames(std::size_t samples, int channels) {
    std::vector<float> frames;
    frames.reserve(samples * static_cast<std::size_t>(channels));
    for (std::size_t k = 0; k < samples; ++k) {
        frames.push_back(static_cast<float>((k % 40) / 40.0 - 0.5));
        for (int c = 1; c < channels; ++c) frames.push_back(0.75F);
    }
    return frames;
}

inline  // A RIFF WAVE header of PCM16 at `rate`, its data chunk claiming `data_bytes`.
    std::string
    WavHeader(std::uint32_t rate, std::uint32_t data_bytes, std::uint16_t channels = 1) {
    std::string h;
    const auto u32 = [&](std::uint32_t v) {
        for (int k = 0; k < 4; ++k) h.push_back(static_cast<char>((v >> (8 * k)) & 0xFF));
    };
    const auto u16 = [&](std::uint16_t v) {
        h.push_back(static_cast<char>(v & 0xFF));
        h.push_back(static_cast<char>(v >> 8));
    };
    h += "RIFF";
    u32(36 + data_bytes);
    h += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(channels);
    u32(rate);
    u32(rate * 2 * channels);
    u16(static_cast<std::uint16_t>(2 * channels));
    u16(16);
    h += "data";
    u32(data_bytes);
    return h;
}

}  // namespace okris::test_support
