#include "audio/frame_repair.h"

#include <algorithm>
#include <array>
#include <utility>

#include "audio/frame_check.h"
#include "audio/hdlc_deframer.h"

namespace okris::audio {
namespace {

// Holds the longest frame with stuffing and the descrambler's memory before it.
constexpr std::size_t kRingBits = 1U << 16;
constexpr std::int64_t kMemoryBits = 18;
// Every try is a 1 in 65,536 chance of a wrong frame passing the CRC: the 12 most doubtful bits
// alone and pairs among the 6 most doubtful, 27 tries at most. Measured to give most of what 16
// alone and all their pairs (136 tries) give at 9 and 10 dB.
constexpr std::size_t kCandidates = 12;
constexpr std::size_t kPaired = 6;
// More doubtful bits than this: too many errors to hope for, no tries.
constexpr std::size_t kMaxDoubtful = 40;
// Longer stretches are not repaired; the longest frame, stuffed, is shorter.
constexpr std::int64_t kMaxStretchBits = (kMaxFrameBytes + 2) * 8 * 6 / 5 + 8;

std::size_t Slot(std::int64_t bit) {
    return static_cast<std::size_t>(bit) & (kRingBits - 1);
}

}  // namespace

FrameRepair::FrameRepair(bool scrambled, double doubt_share)
    : scrambled_(scrambled), doubt_share_(doubt_share), channel_(kRingBits), certainty_(kRingBits) {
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
    // The most doubtful kCandidates bits, most doubtful first.
    std::array<std::int64_t, kCandidates> doubtful{};
    std::size_t count = 0;
    std::size_t doubtful_bits = 0;
    for (std::int64_t bit = first_bit; bit < end_bit; ++bit) {
        const float certainty = certainty_[Slot(bit)];
        if (certainty >= doubt_below) continue;
        if (++doubtful_bits > kMaxDoubtful) return std::nullopt;
        if (count == kCandidates && certainty >= certainty_[Slot(doubtful[count - 1])]) continue;
        std::size_t at = count < kCandidates ? count++ : count - 1;
        while (at > 0 && certainty_[Slot(doubtful[at - 1])] > certainty) {
            doubtful[at] = doubtful[at - 1];
            --at;
        }
        doubtful[at] = bit;
    }
    for (std::size_t a = 0; a < count; ++a) {
        const std::array<std::int64_t, 1> flips{doubtful[a]};
        if (DecodeWith(first_bit, end_bit, flips, check, frame)) return 1;
    }
    const std::size_t paired = std::min(count, kPaired);
    for (std::size_t a = 0; a < paired; ++a) {
        for (std::size_t b = a + 1; b < paired; ++b) {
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
        for (const std::int64_t flipped : flips)
            value = static_cast<std::uint8_t>(value ^ (flipped == bit));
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
