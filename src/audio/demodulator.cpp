/*
 * Each block of up to kBlock samples runs through the built chains, whose found frames are sorted
 * by end sample, then decoder id. Good frames pass a deduplicator shared by both modems before
 * reaching the caller. Broken stretches wait as pending failures and are counted only when a
 * window of kSameFrameBits bits passes with no decoder of the same modem finding a good frame
 * there.
 */
#include "audio/demodulator.h"

#include <algorithm>
#include <stdexcept>

#include "audio/afsk_chain.h"
#include "audio/frame_deduplicator.h"
#include "audio/g3ruh_chain.h"

namespace okris::audio {
namespace {

// G3RUH decoders are numbered from 0 and AFSK decoders from here, so an id alone tells the modem.
constexpr int kFirstAfskDecoder = 1000;
// Decoders of one chain find a frame within a few bits of each other; two frames cannot end
// this close together.
constexpr int kSameFrameBits = 64;
constexpr std::size_t kBlock = 4096;

}  // namespace

struct Demodulator::Chains {
    RepairCheck repair_check;
    std::optional<G3ruhChain> g3ruh;
    std::optional<AfskChain> afsk;
    // Sizes in samples of kSameFrameBits bits per modem. For example, at 48000 Hz and a kBaud of
    // 1200 this is 64 * 48000 / 1200 = 2560 samples.
    std::int64_t window_9600 = 0;
    std::int64_t window_1200 = 0;
    std::int64_t next_sample = 0;
    std::vector<FoundFrame> found;
    FrameDeduplicator seen;
    struct Failure {
        std::int64_t end_sample;
        Modem modem;
    };
    std::vector<Failure> failures;  // not yet counted: another decoder may still find the frame
    struct Delivered {
        std::int64_t end_sample = -1;
    };
    // End sample of the last frame delivered for each modem; -1 means none yet.
    Delivered last_9600;
    Delivered last_1200;

    std::int64_t Window(Modem modem) const {
        return modem == Modem::kAfsk1200 ? window_1200 : window_9600;
    }
};

Demodulator::Demodulator(Modem modem, int sample_rate, RepairCheck repair_check)
    : chains_(std::make_unique<Chains>()) {
    if (const auto problem = SampleRateProblem(modem, sample_rate))
        throw std::invalid_argument(*problem);
    chains_->repair_check = std::move(repair_check);
    // In auto mode a rate below kMinSampleRate9600 runs only the AFSK chain.
    if (modem != Modem::kAfsk1200 && sample_rate >= kMinSampleRate9600)
        chains_->g3ruh.emplace(sample_rate, 0);
    if (modem != Modem::kG3ruh9600) chains_->afsk.emplace(sample_rate, kFirstAfskDecoder);
    chains_->window_9600 = std::int64_t{kSameFrameBits} * sample_rate / G3ruhChain::kBaud;
    chains_->window_1200 = std::int64_t{kSameFrameBits} * sample_rate / AfskDiscriminator::kBaud;
    chains_->found.reserve(64);
}

Demodulator::~Demodulator() = default;

const DemodulatorCounts& Demodulator::Counts() const {
    return counts_;
}

void Demodulator::Push(std::span<const float> samples, std::vector<ReceivedFrame>& frames) {
    Chains& chains = *chains_;
    while (!samples.empty()) {
        const auto block = samples.first(std::min(samples.size(), kBlock));
        samples = samples.subspan(block.size());
        // The list is reused per block, keeping the capacity reserved in the constructor.
        chains.found.clear();
        if (chains.g3ruh)
            chains.g3ruh->Push(block, chains.next_sample, chains.repair_check, chains.found);
        if (chains.afsk)
            chains.afsk->Push(block, chains.next_sample, chains.repair_check, chains.found);
        chains.next_sample += static_cast<std::int64_t>(block.size());
        counts_.samples = chains.next_sample;
        // Sorting by end sample guarantees every pending failure ends no later than the frame
        // being handled, so the window tests below look only backward.
        std::ranges::stable_sort(chains.found, [](const FoundFrame& a, const FoundFrame& b) {
            return a.end_sample != b.end_sample ? a.end_sample < b.end_sample
                                                : a.decoder < b.decoder;
        });
        for (FoundFrame& found : chains.found) {
            const Modem modem =
                found.decoder >= kFirstAfskDecoder ? Modem::kAfsk1200 : Modem::kG3ruh9600;
            const std::int64_t window = chains.Window(modem);
            auto& last = modem == Modem::kAfsk1200 ? chains.last_1200 : chains.last_9600;
            // A broken stretch is recorded only if no pending failure of its modem and no
            // delivered frame of its modem ended within the window before it.
            if (found.bytes.empty()) {
                const bool known = std::ranges::any_of(chains.failures, [&](const auto& failure) {
                    return failure.modem == modem &&
                           found.end_sample - failure.end_sample <= window;
                });
                if (!known && (last.end_sample < 0 || found.end_sample - last.end_sample > window))
                    chains.failures.push_back({found.end_sample, modem});
                continue;
            }
            // A good frame absorbs earlier failures of its modem within the window: those were the
            // same frame seen broken by other decoders.
            std::erase_if(chains.failures, [&](const auto& failure) {
                return failure.modem == modem && found.end_sample - failure.end_sample <= window;
            });
            // The window is the current modem's, while remembered frames may come from either
            // chain.
            if (!chains.seen.FirstSighting(found.bytes, found.end_sample, window)) continue;
            last.end_sample = found.end_sample;
            ReceivedFrame frame;
            frame.bytes = std::move(found.bytes);
            frame.end_sample = found.end_sample;
            frame.modem = modem;
            frame.repaired_bits = found.repaired_bits;
            // Repaired frames count here only when delivered, not when dropped as duplicates.
            if (frame.repaired_bits > 0) ++counts_.repaired;
            ++(modem == Modem::kAfsk1200 ? counts_.frames_1200 : counts_.frames_9600);
            frames.push_back(std::move(frame));
        }
        // Once the stream has moved more than a window past a pending failure, no later frame can
        // absorb it, so it is counted and dropped.
        std::erase_if(chains.failures, [&](const auto& failure) {
            if (chains.next_sample - failure.end_sample <= chains.Window(failure.modem))
                return false;
            ++counts_.crc_failures;
            return true;
        });
    }
}

}  // namespace okris::audio
