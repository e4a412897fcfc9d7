#include "audio/g3ruh_chain.h"

namespace okris::audio {
namespace {

struct BranchPlan {
    double cutoff_bauds;             // low-pass corner in multiples of the bit rate
    std::vector<double> loop_gains;  // one decoder each; the first branch's first one repairs
};

const std::vector<BranchPlan>& Plans() {
    static const std::vector<BranchPlan> plans = {
        {2.0, {0.01, 0.04}},
        {0.9, {0.02}},
    };
    return plans;
}

// Slow enough to leave the scrambled data's low frequencies alone (10 Hz costs about 0.5 dB),
// fast enough to settle within the flags before a frame.
constexpr double kDcCornerHz = 2;
// Measured: the wrong sign of a bit at 9 dB has a certainty below a fifth of the mean.
constexpr double kDoubtShare = 0.2;

}  // namespace

G3ruhChain::G3ruhChain(int sample_rate, int first_decoder_id)
    : dc_(sample_rate, kDcCornerHz), centred_(kMaxBlock), filtered_(kMaxBlock) {
    const double samples_per_bit = static_cast<double>(sample_rate) / kBaud;
    int id = first_decoder_id;
    for (const BranchPlan& plan : Plans()) {
        Branch branch{LowPassFilter(sample_rate, plan.cutoff_bauds * kBaud, 3.0), {}};
        for (const double gain : plan.loop_gains) {
            BitDecoderSettings settings;
            settings.samples_per_bit = samples_per_bit;
            settings.clock = {gain, BitReading::kIntegrate};
            settings.scrambled = true;
            settings.repairs = id == first_decoder_id;
            settings.doubt_share = kDoubtShare;
            branch.decoders.emplace_back(settings, id++);
        }
        branches_.push_back(std::move(branch));
    }
}

void G3ruhChain::Push(std::span<const float> samples, std::int64_t first_sample,
                      const RepairCheck& check, std::vector<FoundFrame>& found) {
    const std::size_t count = samples.size();
    for (std::size_t k = 0; k < count; ++k) centred_[k] = dc_.Push(samples[k]);
    for (Branch& branch : branches_) {
        for (std::size_t k = 0; k < count; ++k) filtered_[k] = branch.filter.Push(centred_[k]);
        const auto levels = std::span<const float>(filtered_).first(count);
        for (BitDecoder& decoder : branch.decoders) decoder.Push(levels, first_sample, check, found);
    }
}

}  // namespace okris::audio
