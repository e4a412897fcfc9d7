/*
 * Reads audio through libsndfile, either from a path or from bytes in memory, and hands it out one
 * block at a time, first channel only. For memory input, a virtual I/O table reads a span at a
 * position kept in Memory. The AudioFile owns that Memory, and its destructor body closes the
 * handle before the Memory is destroyed. Open and OpenBytes both end in Adopt, which checks the
 * header and sizes the buffers. ReadBlock then clamps samples to [-1, 1], zeroes non-finite ones,
 * and records any decoder error.
 */
#include "audio/audio_file.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace okris::audio {

struct AudioFile::Memory {
    std::span<const std::uint8_t> bytes;
    sf_count_t position = 0;
};

namespace {

SNDFILE* Handle(void* handle) {
    return static_cast<SNDFILE*>(handle);
}

AudioFile::Memory& MemoryOf(void* user) {
    return *static_cast<AudioFile::Memory*>(user);
}

sf_count_t MemoryLength(void* user) {
    return static_cast<sf_count_t>(MemoryOf(user).bytes.size());
}

// Any other whence counts as from the start. A non-negative target is accepted even past the end,
// where MemoryRead then gives 0 bytes; a negative one returns -1 and leaves the position as it
// was.
sf_count_t MemorySeek(sf_count_t offset, int whence, void* user) {
    AudioFile::Memory& memory = MemoryOf(user);
    sf_count_t target = offset;
    if (whence == SEEK_CUR) target = memory.position + offset;
    if (whence == SEEK_END) target = static_cast<sf_count_t>(memory.bytes.size()) + offset;
    if (target < 0) return -1;
    memory.position = target;
    return target;
}

sf_count_t MemoryRead(void* destination, sf_count_t count, void* user) {
    AudioFile::Memory& memory = MemoryOf(user);
    const auto size = static_cast<sf_count_t>(memory.bytes.size());
    // Copies only what is left. With 100 bytes at position 90, a request for 64 gives 10; past the
    // end, size minus position is negative and is clamped to 0.
    const sf_count_t n = std::clamp<sf_count_t>(std::min(count, size - memory.position), 0, size);
    if (n > 0)
        std::memcpy(destination, memory.bytes.data() + memory.position,
                    static_cast<std::size_t>(n));
    memory.position += n;
    return n;
}

// Writes store nothing, since both openings use SFM_READ.
sf_count_t MemoryWrite(const void*, sf_count_t, void*) {
    return 0;
}

sf_count_t MemoryTell(void* user) {
    return MemoryOf(user).position;
}

// With a rate, the input is taken as headerless mono 16-bit little-endian PCM at that rate;
// without one, the zeroed SF_INFO lets libsndfile read the format from the header.
SF_INFO RawInfo(std::optional<int> raw_rate) {
    SF_INFO info{};
    if (raw_rate) {
        info.samplerate = *raw_rate;
        info.channels = 1;
        info.format = SF_FORMAT_RAW | SF_FORMAT_PCM_16 | SF_ENDIAN_LITTLE;
    }
    return info;
}

std::string SndfileFormatName(int format) {
    SF_FORMAT_INFO info{};
    info.format = format & SF_FORMAT_TYPEMASK;
    // Only the major type bits are looked up; an unknown type gives an empty name.
    if (sf_command(nullptr, SFC_GET_FORMAT_INFO, &info, sizeof info) != 0 || !info.name) return "";
    return info.name;
}

}  // namespace

std::unique_ptr<AudioFile> AudioFile::Adopt(void* handle, int sample_rate, int channels, int format,
                                            std::int64_t frames, std::unique_ptr<Memory> memory,
                                            std::string& error) {
    // A null handle means sf_open failed; sf_strerror with no handle reports that failure.
    if (!handle) {
        error = sf_strerror(nullptr);
        return nullptr;
    }
    // The handle and memory are handed over before the header checks, so returning nullptr
    // destroys the object and its destructor closes the handle.
    std::unique_ptr<AudioFile> file(new AudioFile);
    file->handle_ = handle;
    file->memory_ = std::move(memory);
    if (channels < 1) {
        error = "the header gives " + std::to_string(channels) + " channels";
        return nullptr;
    }
    if (sample_rate < 1) {
        error = "the header gives a sample rate of " + std::to_string(sample_rate) + " Hz";
        return nullptr;
    }
    file->sample_rate_ = sample_rate;
    file->channels_ = channels;
    file->format_name_ = SndfileFormatName(format);
    // libsndfile gives the largest count for "unknown".
    if (frames >= 0 && frames != SF_COUNT_MAX) file->samples_promised_ = frames;
    // Sized once for a full block of interleaved frames and of one channel; every ReadBlock reuses
    // them.
    file->interleaved_.resize(kAudioBlockFrames * static_cast<std::size_t>(channels));
    file->first_channel_.resize(kAudioBlockFrames);
    return file;
}

std::unique_ptr<AudioFile> AudioFile::Open(const std::string& path, std::optional<int> raw_rate,
                                           std::string& error) {
    SF_INFO info = RawInfo(raw_rate);
    SNDFILE* handle = sf_open(path.c_str(), SFM_READ, &info);
    return Adopt(handle, info.samplerate, info.channels, info.format, info.frames, nullptr, error);
}

std::unique_ptr<AudioFile> AudioFile::OpenBytes(std::span<const std::uint8_t> bytes,
                                                std::optional<int> raw_rate, std::string& error) {
    // One static table serves every memory file. Per-file state travels as memory.get(), which
    // stays valid after the move because only the unique_ptr moves.
    static SF_VIRTUAL_IO io{MemoryLength, MemorySeek, MemoryRead, MemoryWrite, MemoryTell};
    auto memory = std::make_unique<Memory>();
    memory->bytes = bytes;
    SF_INFO info = RawInfo(raw_rate);
    SNDFILE* handle = sf_open_virtual(&io, SFM_READ, &info, memory.get());
    return Adopt(handle, info.samplerate, info.channels, info.format, info.frames,
                 std::move(memory), error);
}

AudioFile::~AudioFile() {
    if (handle_) sf_close(Handle(handle_));
}

std::span<const float> AudioFile::ReadBlock() {
    // After a decoder error, every call returns an empty span.
    if (!error_.empty()) return {};
    const sf_count_t got = sf_readf_float(Handle(handle_), interleaved_.data(),
                                          static_cast<sf_count_t>(kAudioBlockFrames));
    // An ordinary end of data leaves error_ empty.
    if (got <= 0) {
        // A decoder error (a corrupt FLAC or Vorbis packet) ends the audio early: say so.
        if (sf_error(Handle(handle_)) != SF_ERR_NO_ERROR) error_ = sf_strerror(Handle(handle_));
        return {};
    }
    const auto frames = static_cast<std::size_t>(got);
    const auto stride = static_cast<std::size_t>(channels_);
    for (std::size_t k = 0; k < frames; ++k) {
        // Takes only the first channel; in stereo, frame k starts at index 2k.
        const float sample = interleaved_[k * stride];
        if (std::isfinite(sample)) {
            // Float files may go past full scale; the demodulator takes [-1, 1].
            first_channel_[k] = std::clamp(sample, -1.0F, 1.0F);
        } else {
            first_channel_[k] = 0.0F;
            ++non_finite_;
        }
    }
    samples_read_ += got;
    // The span points into first_channel_, which the next ReadBlock overwrites.
    return std::span<const float>(first_channel_.data(), frames);
}

}  // namespace okris::audio
