// Writing modulated audio: raw S16LE (what Dire Wolf reads on stdin) and, through libsndfile,
// 16-bit WAV, 16-bit FLAC and Ogg Vorbis. Samples are full scale [-1, 1]; beyond it they clip.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace okris::modulation {

enum class AudioFormat { kRawS16le, kWav, kFlac, kOggVorbis };

// "raw", "wav", "flac", "ogg".
std::optional<AudioFormat> ParseAudioFormat(std::string_view name);

// Little-endian 16-bit samples, rounded and clipped.
std::vector<std::uint8_t> S16leBytes(std::span<const float> samples);

// Writes mono audio at `sample_rate` to `path`; `vorbis_quality` (0 to 1, libsndfile's scale:
// 0.3 is oggenc's quality 3) counts for Ogg Vorbis only. Returns what failed, or nothing.
std::optional<std::string> WriteAudioFile(const std::string& path, std::span<const float> samples,
                                          int sample_rate, AudioFormat format,
                                          double vorbis_quality = 0.3);

}  // namespace okris::modulation
