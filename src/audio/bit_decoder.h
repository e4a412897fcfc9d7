// One decoder from a level per sample to frames: clock recovery, ISI cancelling (pulses only),
// slicer, descrambler (G3RUH only), NRZI, HDLC, and repair of the frames whose CRC fails. Several
// run side by side on the same levels with different clock loops; the demodulator keeps one copy of
// each frame.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "audio/clock_recovery.h"
#include "audio/demodulator.h"
#include "audio/frame_repair.h"
#include "audio/g3ruh_descrambler.h"
#include "audio/hdlc_deframer.h"
#include "audio/isi_canceller.h"
#include "audio/nrzi_decoder.h"

namespace okris::audio {

// A frame one decoder found, or (with empty bytes) a stretch between flags that stayed broken.
struct FoundFrame {
    std::vector<std::uint8_t> bytes;
    std::int64_t end_sample = 0;
    int repaired_bits = 0;
    int decoder = 0;  // orders frames ending on the same sample
};

struct BitDecoderSettings {
    double samples_per_bit = 5;
    ClockSettings clock;
    bool scrambled = true;
    // Only a few decoders repair: every try is a chance of a wrong frame passing the CRC.
    bool repairs = false;
    double doubt_share = 0.2;
    // Above 0: the share of the typical level each neighbouring bit spreads onto a bit.
    float isi_share = 0;
};

class BitDecoder {
  public:
    BitDecoder(BitDecoderSettings settings, int id);

    // `levels` begin at input sample `first_sample`, one every `sample_step` input samples.
    void Push(std::span<const float> levels, std::int64_t first_sample, std::int64_t sample_step,
              const RepairCheck& check, std::vector<FoundFrame>& found);

  private:
    void PushBit(float soft, std::int64_t sample, const RepairCheck& check,
                 std::vector<FoundFrame>& found);

    bool scrambled_;
    int id_;
    ClockRecovery clock_;
    std::optional<IsiCanceller> isi_;
    G3ruhDescrambler descrambler_;
    NrziDecoder nrzi_;
    HdlcDeframer deframer_;
    std::optional<FrameRepair> repair_;
    std::vector<std::uint8_t> repaired_;
};

}  // namespace okris::audio
