// The 1200 baud Bell 202 AFSK receiver: a band around the tones, the tone discriminator, and a
// decoder for each weighting of the space tone against the mark tone (level tones, and either one
// weaker).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "audio/afsk_discriminator.h"
#include "audio/bit_decoder.h"
#include "audio/dc_remover.h"
#include "audio/low_pass_filter.h"

namespace okris::audio {

class AfskChain {
  public:
    static constexpr std::size_t kMaxBlock = 4096;

    AfskChain(int sample_rate, int first_decoder_id);

    // At most kMaxBlock samples at a time.
    void Push(std::span<const float> samples, std::int64_t first_sample, const RepairCheck& check,
              std::vector<FoundFrame>& found);

  private:
    struct Branch {
        float space_weight;
        BitDecoder decoder;
    };

    int decimation_;  // input samples per discriminated sample
    int since_kept_ = 0;
    DcRemover high_pass_;     // one pole, its corner well above DC here
    LowPassFilter low_pass_;  // also keeps aliases out of the decimated samples
    AfskDiscriminator discriminator_;
    std::vector<Branch> branches_;
    std::vector<ToneMagnitudes> tones_;
    std::vector<float> levels_;
};

}  // namespace okris::audio
