// The 1200 baud Bell 202 AFSK receiver: DC removal, tone discriminators and decoders per
// discriminator.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "audio/afsk_discriminator.h"
#include "audio/bit_decoder.h"
#include "audio/dc_remover.h"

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
        AfskDiscriminator discriminator;
        std::vector<BitDecoder> decoders;
    };

    DcRemover dc_;
    std::vector<Branch> branches_;
    std::vector<float> centred_;
    std::vector<float> levels_;
};

}  // namespace okris::audio
