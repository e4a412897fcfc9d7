#include "audio/frame_repair.h"

#include <utility>
#include <array>

#include "audio/frame_check.h"
#include "audio/hdlc_deframer.h"

namespace okris::audio {
namespace {

// Holds the longest frame with stuffing and the descrambler's memory before it.
constexpr std::size_t kRingBits = 1U << 16;
constexpr std::int64_t kMemoryBits = 18;
constexpr std::size_t kCandidates = 6;  // doubtful bits tried: 6 alone, 15 pairs
// Longer stretches are not repaired; the longest frame, stuffed, is shorter.
constexpr std::int64_t kMaxStretchBits = (kMaxFrameBytes + 2) * 8 * 6 / 5 + 8;

std::size_t Slot(std::int64_t bit) { return static_cast<std::size_t>(bit) & (kRingBits - 1); }

}  // namespace

FrameRepair::FrameRepair(bool scrambled, double doubt_share)
    : scrambled_(scrambled),
      doubt_share_(doubt_share), channel_(kRingBits), certainty_(kRingBits) {
    data_bits_.reserve(static_cast<std::size_t>(kMaxStretchBits));
}

void FrameRepair::Push(std::uint8_t channel_bit, float certainty) {
    channel_[Slot(pushed_)] = channel_bit;
    certainty_[Slot(pushed_)] = certainty;
    ++pushed_;
}

std::optional<int> FrameRepair::Repair(std::int64_t first_bit, std::int64_t end_bit,
                                       const RepairCheck& check, std::vector<std::uint8_t>& frame) {
    const std::int64_t length = end_bit - first_bit;
    if (!check || first_bit < kMemoryBits || end_bit > pushed_ || length <= 0 ||
        length > kMaxStretchBits || pushed_ - first_bit + kMemoryBits > std::int64_t{kRingBits})
        return std::nullopt;
    // Only bits far less certain than the frame's average are doubtful; a frame with more of
    // them than can be tried is too noisy to repair without risking a wrong frame.
    double total = 0;
    for (std::int64_t bit = first_bit; bit < end_bit; ++bit) total += certainty_[Slot(bit)];
    const auto doubt_below = static_cast<float>(doubt_share_ * total / static_cast<double>(length));
    std::array<std::int64_t, kCandidates> doubtful{};
    std::size_t count = 0;
    for (std::int64_t bit = first_bit; bit < end_bit; ++bit) {
        if (certainty_[Slot(bit)] >= doubt_below) continue;
        if (count == kCandidates) return std::nullopt;
        doubtful[count++] = bit;
    }
    // Most doubtful first.
    for (std::size_t k = 1; k < count; ++k) {
        for (std::size_t at = k; at > 0 && certainty_[Slot(doubtful[at])] < certainty_[Slot(doubtful[at - 1])]; --at)
            std::swap(doubtful[at], doubtful[at - 1]);
    }
    for (std::size_t a = 0; a < count; ++a) {
        const std::array<std::int64_t, 1> flips{doubtful[a]};
        if (DecodeWith(first_bit, end_bit, flips, check, frame)) return 1;
    }
    for (std::size_t a = 0; a < count; ++a) {
        for (std::size_t b = a + 1; b < count; ++b) {
            const std::array<std::int64_t, 2> flips{doubtful[a], doubtful[b]};
            if (DecodeWith(first_bit, end_bit, flips, check, frame)) return 2;
        }
    }
    return std::nullopt;
}

bool FrameRepair::DecodeWith(std::int64_t first_bit, std::int64_t end_bit,
                             std::span<const std::int64_t> flips, const RepairCheck& check,
                             std::vector<std::uint8_t>& frame) {
    const auto channel = [&](std::int64_t bit) {
        auto value = channel_[Slot(bit)];
        for (const std::int64_t flipped : flips) value = static_cast<std::uint8_t>(value ^ (flipped == bit));
        return value;
    };
    const auto level = [&](std::int64_t bit) {
        if (!scrambled_) return channel(bit);
        return static_cast<std::uint8_t>(channel(bit) ^ channel(bit - 12) ^ channel(bit - 17));
    };
    data_bits_.clear();
    std::uint8_t last = level(first_bit - 1);
    for (std::int64_t bit = first_bit; bit < end_bit; ++bit) {
        const std::uint8_t now = level(bit);
        data_bits_.push_back(now == last ? 1 : 0);
        last = now;
    }
    if (!UnstuffBytes(data_bits_, frame)) return false;
    if (frame.size() < kMinFrameBytes + 2 || frame.size() > kMaxFrameBytes + 2) return false;
    if (!FrameCheckHolds(frame)) return false;
    frame.resize(frame.size() - 2);
    return AddressesPlausible(frame) && check(frame);
}

}  // namespace okris::audio
