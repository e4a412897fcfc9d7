#include "audio/afsk_chain.h"

namespace okris::audio {
namespace {

struct BranchPlan {
    AfskSettings discriminator;
    std::vector<double> loop_gains;  // one decoder each; the first branch's first one repairs
};

const std::vector<BranchPlan>& Plans() {
    static const std::vector<BranchPlan> plans = {
        {{1.0, false}, {0.03, 0.1}},
        {{1.0, true}, {0.03, 0.1}},
    };
    return plans;
}

constexpr double kDcCornerHz = 50;  // far below the tones
// Measured at 11 and 12 dB: the tone levels' errors are less often near zero than G3RUH's.
constexpr double kDoubtShare = 0.15;

}  // namespace

AfskChain::AfskChain(int sample_rate, int first_decoder_id)
    : dc_(sample_rate, kDcCornerHz), centred_(kMaxBlock), levels_(kMaxBlock) {
    const double samples_per_bit = static_cast<double>(sample_rate) / AfskDiscriminator::kBaud;
    int id = first_decoder_id;
    for (const BranchPlan& plan : Plans()) {
        Branch branch{AfskDiscriminator(sample_rate, plan.discriminator), {}};
        for (const double gain : plan.loop_gains) {
            BitDecoderSettings settings;
            settings.samples_per_bit = samples_per_bit;
            settings.clock = {gain, BitReading::kMidpoint};
            settings.scrambled = false;
            settings.repairs = id == first_decoder_id;
            settings.doubt_share = kDoubtShare;
            branch.decoders.emplace_back(settings, id++);
        }
        branches_.push_back(std::move(branch));
    }
}

void AfskChain::Push(std::span<const float> samples, std::int64_t first_sample,
                     const RepairCheck& check, std::vector<FoundFrame>& found) {
    const std::size_t count = samples.size();
    for (std::size_t k = 0; k < count; ++k) centred_[k] = dc_.Push(samples[k]);
    for (Branch& branch : branches_) {
        for (std::size_t k = 0; k < count; ++k)
            levels_[k] = branch.discriminator.Push(centred_[k]);
        const auto levels = std::span<const float>(levels_).first(count);
        for (BitDecoder& decoder : branch.decoders) decoder.Push(levels, first_sample, check, found);
    }
}

}  // namespace okris::audio
