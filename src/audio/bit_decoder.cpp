/*
 * Each level goes through the clock loop and, when built, the ISI canceller to give soft bits.
 * Each bit is then sliced, descrambled when scrambled, NRZI-decoded and deframed. Every candidate
 * between flags becomes a FoundFrame appended to the caller's list, either with its bytes or empty
 * when the CRC failed and no repair succeeded.
 */
#include "audio/bit_decoder.h"

#include <cmath>

#include "audio/frame_check.h"

namespace okris::audio {

BitDecoder::BitDecoder(BitDecoderSettings settings, int id)
    : scrambled_(settings.scrambled), id_(id), clock_(settings.samples_per_bit, settings.clock) {
    // Repair is built only when asked for, and the ISI canceller only for a positive share.
    if (settings.repairs) repair_.emplace(settings.scrambled, settings.doubt_share);
    if (settings.isi_share > 0) isi_.emplace(settings.isi_share);
}

void BitDecoder::Push(std::span<const float> levels, std::int64_t first_sample,
                      std::int64_t sample_step, const RepairCheck& check,
                      std::vector<FoundFrame>& found) {
    std::int64_t sample = first_sample;
    for (const float level : levels) {
        auto soft = clock_.Push(level);
        // The canceller sees only bits the clock finished, and may itself return nothing, so the
        // result is tested again.
        if (soft && isi_) soft = isi_->Push(*soft);
        if (soft) PushBit(*soft, sample, check, found);
        sample += sample_step;
    }
}

void BitDecoder::PushBit(float soft, std::int64_t sample, const RepairCheck& check,
                         std::vector<FoundFrame>& found) {
    // The sign slices the bit. Its magnitude is kept per channel bit, before descrambling, so
    // repair can replay and flip channel bits.
    const auto channel = static_cast<std::uint8_t>(soft > 0 ? 1 : 0);
    if (repair_) repair_->Push(channel, std::fabs(soft));
    const std::uint8_t level = scrambled_ ? descrambler_.Push(channel) : channel;
    const auto candidate = deframer_.PushBit(nrzi_.Push(level));
    if (!candidate) return;
    FoundFrame frame;
    // The frame counts as ending after this sample, so one is added.
    frame.end_sample = sample + 1;
    frame.decoder = id_;
    if (candidate->check_holds) {
        const auto bytes = candidate->with_check.first(candidate->with_check.size() - 2);
        // A frame whose CRC holds but whose addresses do not read as callsigns is dropped without
        // a trace.
        if (!AddressesPlausible(bytes)) return;
        frame.bytes.assign(bytes.begin(), bytes.end());
    } else if (repair_) {
        if (const auto flipped =
                repair_->Repair(candidate->first_bit, candidate->end_bit, check, repaired_)) {
            frame.bytes = repaired_;
            frame.repaired_bits = *flipped;
        }
    }
    // Reached with empty bytes when the CRC failed and repair was off or found nothing; the
    // demodulator counts these as failures.
    found.push_back(std::move(frame));
}

}  // namespace okris::audio
