/*
 * Turns the receiver's bits, one at a time, into the stretches between flags. PushBit counts runs
 * of 1s, drops stuffed 0s, aborts on seven 1s and closes a stretch on six 1s followed by a 0.
 * Append packs the unstuffed bits into bytes_, least significant bit first. A flag's leading 0 and
 * six 1s are appended before the flag is recognised, so each candidate's length leaves out
 * kFlagBitsSeen. Open starts collecting again at once, so a closing flag also opens the next
 * frame. UnstuffBytes applies the same rules to one given stretch when a repair needs it.
 */
#include "audio/hdlc_deframer.h"

#include "audio/frame_check.h"

namespace okris::audio {
namespace {

constexpr std::size_t kFlagBitsSeen = 7;  // the closing flag's 0 and six 1s, collected as data
// Append stops collecting past this many bits, so bytes_ never needs more than the kMaxDataBits /
// 8 + 1 bytes the constructor reserves.
constexpr std::size_t kMaxDataBits = (kMaxFrameBytes + 2) * 8 + kFlagBitsSeen;
// Shorter stretches are not worth a look even for repair (one stuffed bit either way).
constexpr std::size_t kMinCandidateBits = (kMinFrameBytes + 2) * 8 - 8;

}  // namespace

HdlcDeframer::HdlcDeframer() {
    bytes_.reserve(kMaxDataBits / 8 + 1);
}

void HdlcDeframer::Open() {
    open_ = true;
    data_bits_ = 0;
    bytes_.clear();
    // index_ already counts the flag's last bit, so this is the index of the next bit, the first
    // one after the flag.
    first_bit_ = index_;
}

void HdlcDeframer::Append(std::uint8_t bit) {
    // From here on bits are ignored until the next flag reopens a frame.
    if (data_bits_ >= kMaxDataBits) {
        open_ = false;  // longer than any frame
        return;
    }
    // A new byte starts every 8 bits; bit k of the frame sets bit k % 8 of its byte.
    if (data_bits_ % 8 == 0) bytes_.push_back(0);
    if (bit) bytes_.back() = static_cast<std::uint8_t>(bytes_.back() | (1U << (data_bits_ % 8)));
    ++data_bits_;
}

std::optional<HdlcCandidate> HdlcDeframer::PushBit(std::uint8_t bit) {
    ++index_;
    std::optional<HdlcCandidate> candidate;
    if (bit) {
        ++ones_;
        // Seven or more 1s close the frame without a candidate; only a later flag opens the next
        // one.
        if (ones_ >= 7)
            open_ = false;
        else if (open_)
            Append(1);
        return candidate;
    }
    const int ones = ones_;
    ones_ = 0;
    // ones_ is already reset, so the stuffed 0 leaves no trace.
    if (ones == 5) return candidate;  // a stuffed 0
    if (ones == 6) {
        if (open_ && data_bits_ >= kMinCandidateBits + kFlagBitsSeen) {
            const std::size_t bits = data_bits_ - kFlagBitsSeen;
            const std::size_t size = bits / 8;
            HdlcCandidate found;
            found.with_check = std::span<const std::uint8_t>(bytes_).first(size);
            // A stretch that fails any of these tests still comes out, with first_bit and end_bit,
            // so the caller can try a repair.
            found.check_holds = bits % 8 == 0 && size >= kMinFrameBytes + 2 &&
                                size <= kMaxFrameBytes + 2 && FrameCheckHolds(found.with_check);
            found.first_bit = first_bit_;
            // The flag's eight bits end with the current bit, so the first of them is index_ - 8.
            found.end_bit = index_ - 8;
            candidate = found;
        }
        // This runs even when no frame was open, so a flag after an abort or an overlong stretch
        // starts a fresh frame.
        Open();
        return candidate;
    }
    if (open_) Append(0);
    return candidate;
}

bool UnstuffBytes(std::span<const std::uint8_t> bits, std::vector<std::uint8_t>& bytes) {
    bytes.clear();
    std::size_t count = 0;
    int ones = 0;
    for (const std::uint8_t bit : bits) {
        if (bit) {
            // A sixth 1 fails at once, because it can only belong to a flag or an abort.
            if (++ones >= 6) return false;
        } else {
            const int run = ones;
            ones = 0;
            if (run == 5) continue;
        }
        if (count % 8 == 0) bytes.push_back(0);
        if (bit) bytes.back() = static_cast<std::uint8_t>(bytes.back() | (1U << (count % 8)));
        ++count;
    }
    return count % 8 == 0 && count > 0;
}

}  // namespace okris::audio
