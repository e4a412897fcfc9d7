#include "audio/afsk_chain.h"

#include <algorithm>

namespace okris::audio {
namespace {

// Level tones, the space tone 6 dB or 3 dB weaker (1.5 and 1.25 measured best for those: the
// other tone's leakage through the window caps the useful weight), the space tone stronger.
constexpr float kSpaceWeights[] = {1.0F, 1.5F, 1.25F, 0.7F};
constexpr double kLoopGain = 0.05;
// The tone correlators' window lets some noise through far from the tones: a one-pole high-pass
// at 1000 Hz and a low-pass at 3000 Hz keep it out (12 dB: 77 of 100 frames without them, 98
// with them; 11 dB: 22 with the low-pass alone, 71 with both).
constexpr double kHighPassHz = 1000;
constexpr double kLowPassHz = 3000;
// The discriminator and decoders run at no less than this many samples per second (10 a bit).
constexpr int kMinWorkingRate = 12000;
// Measured at 12 dB: the tone levels' wrong bits lie below 0.3 of the mean certainty.
constexpr double kDoubtShare = 0.3;

}  // namespace

AfskChain::AfskChain(int sample_rate, int first_decoder_id)
    : decimation_(std::max(1, sample_rate / kMinWorkingRate)),
      high_pass_(sample_rate, kHighPassHz),
      low_pass_(sample_rate, kLowPassHz, 3.0),
      discriminator_(static_cast<double>(sample_rate) / decimation_),
      tones_(kMaxBlock),
      levels_(kMaxBlock) {
    BitDecoderSettings settings;
    settings.samples_per_bit =
        static_cast<double>(sample_rate) / decimation_ / AfskDiscriminator::kBaud;
    settings.clock = {kLoopGain, BitReading::kMidpoint};
    settings.scrambled = false;
    // Each weighting hears frames the others miss, so each may repair.
    settings.repairs = true;
    settings.doubt_share = kDoubtShare;
    int id = first_decoder_id;
    for (const float weight : kSpaceWeights)
        branches_.push_back({weight, BitDecoder(settings, id++)});
}

void AfskChain::Push(std::span<const float> samples, std::int64_t first_sample,
                     const RepairCheck& check, std::vector<FoundFrame>& found) {
    // Samples are kept at fixed places in the whole stream, whatever the blocks.
    std::size_t kept = 0;
    std::int64_t first_kept = -1;
    for (std::size_t k = 0; k < samples.size(); ++k) {
        low_pass_.Feed(high_pass_.Push(samples[k]));
        if (++since_kept_ < decimation_) continue;
        since_kept_ = 0;
        if (first_kept < 0) first_kept = first_sample + static_cast<std::int64_t>(k);
        tones_[kept++] = discriminator_.Push(low_pass_.Output());
    }
    if (kept == 0) return;
    for (Branch& branch : branches_) {
        for (std::size_t k = 0; k < kept; ++k)
            levels_[k] = tones_[k].mark - branch.space_weight * tones_[k].space;
        branch.decoder.Push(std::span<const float>(levels_).first(kept), first_kept, decimation_,
                            check, found);
    }
}

}  // namespace okris::audio
