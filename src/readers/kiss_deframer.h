// KISS deframing as a state machine fed bytes in pieces of any size: from a capture file read in
// blocks, or from a socket.
//
// Wire format: a byte stream with no header or trailer. FEND (C0) separates frames. Inside a
// frame FESC (DB) starts an escape: DB DC stands for a data byte C0, DB DD for a data byte DB.
//
// Rules, the same whatever the pieces:
// - Every non-empty run of bytes that a FEND closes is a frame, including the bytes before the
//   first FEND; bytes not yet closed by a FEND are held until one comes (at the end of a file they
//   never form a frame); FEND FEND delimits nothing.
// - Unstuffing is one left-to-right pass: DB DC -> C0, DB DD -> DB, DB followed by any other byte
//   is copied and scanning resumes at that byte (which may start an escape), a DB before the
//   closing FEND is copied. An escape split between two pieces is joined.
// - Optionally a frame longer than a cap (after unstuffing) is dropped whole and counted; reading
//   resumes with the next frame after the next FEND.
#pragma once

#include <cstdint>
#include <cstring>
#include <limits>
#include <span>
#include <vector>

namespace okris {

inline constexpr std::uint8_t kFend = 0xC0;
inline constexpr std::uint8_t kFesc = 0xDB;
inline constexpr std::uint8_t kTfend = 0xDC;
inline constexpr std::uint8_t kTfesc = 0xDD;

namespace kiss_detail {
// True when one of the eight bytes of `w` is FEND or FESC (the usual "has zero byte" test).
constexpr bool HasFendOrFesc(std::uint64_t w) {
    constexpr std::uint64_t kOnes = 0x0101010101010101u, kHighs = 0x8080808080808080u;
    const std::uint64_t fend = w ^ (kOnes * kFend), fesc = w ^ (kOnes * kFesc);
    return (((fend - kOnes) & ~fend) | ((fesc - kOnes) & ~fesc)) & kHighs;
}
}  // namespace kiss_detail

class KissDeframer {
  public:
    static constexpr std::size_t kNoLimit = std::numeric_limits<std::size_t>::max();

    // Frames longer than `max_frame_length` unstuffed bytes are dropped (kNoLimit: none are).
    explicit KissDeframer(std::size_t max_frame_length = kNoLimit)
        : max_frame_length_(max_frame_length) {}

    // Feeds the next bytes of the stream; calls on_frame(std::span<const std::uint8_t>) for every
    // frame they complete, in order. The span is valid only during the call.
    template <typename OnFrame>
    void Push(std::span<const std::uint8_t> bytes, OnFrame&& on_frame);

    // Forgets the frame in progress (a stream that ends or restarts); one over the cap counts as
    // dropped.
    void Reset() {
        if (dropping_) ++dropped_;
        used_ = 0;
        after_fesc_ = false;
        dropping_ = false;
    }

    std::int64_t FrameCount() const { return frames_; }
    std::int64_t DroppedFrameCount() const { return dropped_; }
    // Unstuffed bytes of the frame in progress.
    std::size_t PendingLength() const { return used_; }
    // The frame in progress passed the cap and is being skipped up to the next FEND.
    bool Dropping() const { return dropping_; }

  private:
    // Room for at least `n` more bytes in the frame buffer.
    void Reserve(std::size_t n) {
        if (buffer_.size() - used_ >= n) return;
        std::size_t size = buffer_.empty() ? 1024 : buffer_.size();
        while (size - used_ < n) size *= 2;
        buffer_.resize(size);
    }

    std::vector<std::uint8_t> buffer_;
    std::size_t used_ = 0;
    std::size_t max_frame_length_;
    bool after_fesc_ = false;
    bool dropping_ = false;  // the frame in progress passed the cap
    std::int64_t frames_ = 0;
    std::int64_t dropped_ = 0;
};

template <typename OnFrame>
void KissDeframer::Push(std::span<const std::uint8_t> bytes, OnFrame&& on_frame) {
    const std::uint8_t* p = bytes.data();
    const std::uint8_t* const end = p + bytes.size();
    while (p != end) {
        // Room for eight plain bytes, or for the two a kept FESC and the byte after it give.
        Reserve(8);
        // Eight plain bytes at a time: most of a capture is neither FEND nor FESC.
        if (!after_fesc_ && end - p >= 8) {
            std::uint64_t word;
            std::memcpy(&word, p, 8);
            if (!kiss_detail::HasFendOrFesc(word)) {
                std::memcpy(buffer_.data() + used_, p, 8);
                used_ += 8;
                p += 8;
                if (used_ > max_frame_length_) {
                    dropping_ = true;
                    used_ = 0;
                }
                continue;
            }
        }
        const std::uint8_t b = *p++;
        if (after_fesc_) {
            after_fesc_ = false;
            if (b == kTfend || b == kTfesc) {
                buffer_[used_++] = b == kTfend ? kFend : kFesc;
            } else {
                buffer_[used_++] = kFesc;  // not an escape: the FESC stands for itself
                --p;                       // and `b` is read afresh
            }
        } else if (b == kFend) {
            if (dropping_) {
                ++dropped_;
                dropping_ = false;
            } else if (used_ != 0) {
                ++frames_;
                on_frame(std::span<const std::uint8_t>(buffer_.data(), used_));
            }
            used_ = 0;
            continue;
        } else if (b == kFesc) {
            after_fesc_ = true;
            continue;
        } else {
            buffer_[used_++] = b;
        }
        if (used_ > max_frame_length_) {
            dropping_ = true;
            used_ = 0;
        }
    }
}

}  // namespace okris
