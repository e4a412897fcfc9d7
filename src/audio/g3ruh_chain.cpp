#include "audio/g3ruh_chain.h"

namespace okris::audio {
namespace {

struct BranchPlan {
    double cutoff_bauds;              // low-pass corner in multiples of the bit rate
    std::vector<double> loop_gains;   // one decoder each
};

const std::vector<BranchPlan>& Plans() {
    static const std::vector<BranchPlan> plans = {
        {0.8, {0.02, 0.05, 0.12}},
    };
    return plans;
}

// Slow enough to leave the scrambled data's low frequencies alone, fast enough to settle
// within the flags before a frame.
constexpr double kDcCornerHz = 10;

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
