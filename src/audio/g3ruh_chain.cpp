#include "audio/g3ruh_chain.h"

namespace okris::audio {
namespace {

struct BranchPlan {
    // Raised-cosine pulses are read at their centres after a filter matched to them; a level
    // per bit is integrated over the bit after a wide low-pass.
    bool matched_to_pulses;
    double shape;                    // rolloff of the pulses, or low-pass corner in bit rates
    std::vector<double> loop_gains;  // one decoder each; the first of each branch repairs
};

// Measured on raised-cosine pulses (rolloff 0.5) and on a level per bit, Eb/N0 9 and 10 dB.
const std::vector<BranchPlan>& Plans() {
    static const std::vector<BranchPlan> plans = {
        {true, 1.0, {0.01, 0.04}},
        {false, 2.0, {0.02}},
    };
    return plans;
}

// Slow enough to leave the scrambled data's low frequencies alone (10 Hz costs about 0.5 dB),
// fast enough to settle within the flags before a frame.
constexpr double kDcCornerHz = 2;
// Measured at 9 and 10 dB: wrong bits mostly have a certainty below 0.3 of the mean.
constexpr double kDoubtShare = 0.3;
// What a neighbouring bit spreads onto a bit after the pulse filter, in shares of the typical
// level: measured best of 0.12 to 0.2 at 9 and 10 dB (rolloff 0.5 pulses, filter rolloff 1).
constexpr float kIsiShare = 0.16F;

}  // namespace

G3ruhChain::G3ruhChain(int sample_rate, int first_decoder_id)
    : dc_(sample_rate, kDcCornerHz), centred_(kMaxBlock), filtered_(kMaxBlock) {
    const double samples_per_bit = static_cast<double>(sample_rate) / kBaud;
    int id = first_decoder_id;
    for (const BranchPlan& plan : Plans()) {
        Branch branch;
        if (plan.matched_to_pulses)
            branch.pulse.emplace(samples_per_bit, plan.shape, 3.0);
        else
            branch.low_pass.emplace(sample_rate, plan.shape * kBaud, 3.0);
        for (const double gain : plan.loop_gains) {
            BitDecoderSettings settings;
            settings.samples_per_bit = samples_per_bit;
            settings.clock = {
                gain, plan.matched_to_pulses ? BitReading::kMidpoint : BitReading::kIntegrate};
            settings.scrambled = true;
            settings.repairs = gain == plan.loop_gains.front();
            settings.doubt_share = kDoubtShare;
            if (plan.matched_to_pulses) settings.isi_share = kIsiShare;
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
        for (std::size_t k = 0; k < count; ++k)
            filtered_[k] =
                branch.pulse ? branch.pulse->Push(centred_[k]) : branch.low_pass->Push(centred_[k]);
        const auto levels = std::span<const float>(filtered_).first(count);
        for (BitDecoder& decoder : branch.decoders)
            decoder.Push(levels, first_sample, 1, check, found);
    }
}

}  // namespace okris::audio
