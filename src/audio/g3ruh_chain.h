// The 9600 baud G3RUH receiver: DC removal, filters and a set of decoders per filter.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "audio/bit_decoder.h"
#include "audio/dc_remover.h"
#include "audio/low_pass_filter.h"
#include "audio/pulse_filter.h"

namespace okris::audio {

class G3ruhChain {
  public:
    static constexpr int kBaud = 9600;

    G3ruhChain(int sample_rate, int first_decoder_id);

    // At most kMaxBlock samples at a time.
    void Push(std::span<const float> samples, std::int64_t first_sample, const RepairCheck& check,
              std::vector<FoundFrame>& found);

    static constexpr std::size_t kMaxBlock = 4096;

  private:
    struct Branch {
        std::optional<PulseFilter> pulse;
        std::optional<LowPassFilter> low_pass;
        std::vector<BitDecoder> decoders;
    };

    DcRemover dc_;
    std::vector<Branch> branches_;
    std::vector<float> centred_;
    std::vector<float> filtered_;
};

}  // namespace okris::audio
