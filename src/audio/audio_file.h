// Recordings read for the demodulator: whatever libsndfile recognises by its content (WAV, FLAC,
// OGG Vorbis, AIFF...), or headerless signed 16-bit little-endian mono at a rate the user names.
// Read in blocks of the first channel, so memory stays flat however long the recording is. A
// broken or lying header gives an error or fewer samples, never a large allocation: nothing is
// sized by what the header claims.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace okris::audio {

// Samples of the first channel handed over per ReadBlock.
inline constexpr std::size_t kAudioBlockFrames = 8192;

class AudioFile {
  public:
    // `raw_rate`: the bytes are S16LE mono at that rate, whatever they look like. Nothing, with
    // `error`, when libsndfile does not take the file (unreadable, unknown format, bad header).
    static std::unique_ptr<AudioFile> Open(const std::string& path, std::optional<int> raw_rate,
                                           std::string& error);
    // The same over bytes in memory (they must outlive the AudioFile).
    static std::unique_ptr<AudioFile> OpenBytes(std::span<const std::uint8_t> bytes,
                                                std::optional<int> raw_rate, std::string& error);
    ~AudioFile();
    AudioFile(const AudioFile&) = delete;
    AudioFile& operator=(const AudioFile&) = delete;

    int SampleRate() const { return sample_rate_; }
    int Channels() const { return channels_; }
    // The format as libsndfile names it ("WAV (Microsoft)", "RAW (header-less)"...).
    const std::string& FormatName() const { return format_name_; }

    // The next samples of the first channel, scaled to [-1, 1] for integer formats; empty at the
    // end or when reading failed (Error()). Valid until the next call.
    std::span<const float> ReadBlock();
    // Samples per channel the header promises; nothing when the format does not say.
    std::optional<std::int64_t> SamplesPromised() const { return samples_promised_; }
    // Samples read so far (per channel).
    std::int64_t SamplesRead() const { return samples_read_; }
    // NaN or infinite samples of the first channel, taken as 0.
    std::int64_t NonFiniteSamples() const { return non_finite_; }
    // Why reading stopped before the end; empty when it did not.
    const std::string& Error() const { return error_; }

    struct Memory;  // the bytes of OpenBytes and the read position in them

  private:
    AudioFile() = default;
    // Takes an open SNDFILE* (null: the open failed) with what its SF_INFO said.
    static std::unique_ptr<AudioFile> Adopt(void* handle, int sample_rate, int channels, int format,
                                            std::int64_t frames, std::unique_ptr<Memory> memory,
                                            std::string& error);

    void* handle_ = nullptr;  // SNDFILE*
    std::unique_ptr<Memory> memory_;
    int sample_rate_ = 0;
    int channels_ = 0;
    std::string format_name_;
    std::vector<float> interleaved_;
    std::vector<float> first_channel_;
    std::optional<std::int64_t> samples_promised_;
    std::int64_t samples_read_ = 0;
    std::int64_t non_finite_ = 0;
    std::string error_;
};

}  // namespace okris::audio
