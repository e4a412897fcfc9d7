/*
 * Turns AX.25 frames, raw HDLC bits and silence into mono float audio on one timeline counted in
 * fractional samples. AppendFrame gets the flagged bit sequence from HdlcBits. Each bit then
 * passes through NRZI and, for G3RUH, through the scrambler before it becomes a level pulse; for
 * AFSK it becomes a stretch of continuous-phase tone. position_, nrzi_level_, scrambler_ and
 * phase_ carry over between calls, so frames and gaps appended in turn form one unbroken signal.
 * Every writer adds into samples_, which grows on demand, so overlapping pulse tails sum.
 */
#include "modulator.h"

#include <cmath>
#include <numbers>

#include "hdlc_bits.h"

namespace okris::modulation {
namespace {

constexpr int kMarkHz = 1200;
constexpr int kSpaceHz = 2200;
// The pulse is cut off this many bits each side of its centre, where its tails are below 0.2 %.
constexpr int kPulseBits = 8;
constexpr int kPulseSteps = 256;  // table points per bit

// The raised-cosine pulse at `x` bits from its centre: 1 at 0, 0 at every other whole bit.
double RaisedCosine(double x, double rolloff) {
    constexpr double pi = std::numbers::pi;
    const double sinc = x == 0 ? 1.0 : std::sin(pi * x) / (pi * x);
    // The closed form divides by zero where 2·rolloff·x is ±1, so the limit is returned there
    // instead. With rolloff 0.5 that point is x = ±1, where the limit is about 0, in keeping with
    // the zero at whole bits. Rolloff 0 never reaches that branch.
    const double edge = 2 * rolloff * x;
    if (std::abs(std::abs(edge) - 1) < 1e-9)
        return pi / 4 * std::sin(pi / (2 * rolloff)) / (pi / (2 * rolloff));
    return sinc * std::cos(pi * rolloff * x) / (1 - edge * edge);
}

}  // namespace

Modulator::Modulator(const ModulatorSettings& settings)
    : settings_(settings),
      baud_(settings.modem == LineModem::kG3ruh9600 ? 9600 : 1200),
      clock_rate_(settings.sample_rate * (1 + settings.clock_ppm * 1e-6)),
      samples_per_bit_(clock_rate_ / baud_) {
    if (settings_.modem == LineModem::kG3ruh9600 && settings_.pulse == PulseShape::kRaisedCosine) {
        // The table has 4098 points. k = 0 is 8 bits before the centre and k = 4096 is 8 bits
        // after it; one more point lets interpolation read k + 1 at the far end.
        pulse_.resize(2 * kPulseBits * kPulseSteps + 2);
        for (std::size_t k = 0; k < pulse_.size(); ++k) {
            const double x = static_cast<double>(k) / kPulseSteps - kPulseBits;
            pulse_[k] = static_cast<float>(RaisedCosine(x, settings_.rolloff));
        }
    }
}

int Modulator::FlagsBefore() const {
    // For example, 0.1 s at 9600 baud is 120 flags, and 0.05 s at 1200 baud is 7.5, rounded up to
    // 8. The tiny subtraction stops an exact whole count from rounding up one extra through
    // floating-point error.
    return static_cast<int>(std::ceil(settings_.preamble_seconds * baud_ / 8 - 1e-9));
}

void Modulator::AppendFrame(std::span<const std::uint8_t> frame) {
    AppendBits(HdlcBits(frame, FlagsBefore(), settings_.flags_after));
    information_bits_ += 8 * static_cast<std::int64_t>(frame.size());
}

void Modulator::AppendBits(std::span<const std::uint8_t> bits) {
    for (const std::uint8_t bit : bits) AppendBit(bit);
}

void Modulator::AppendSilence(double seconds) {
    position_ += seconds * clock_rate_;
}

std::vector<float> Modulator::Samples() const {
    std::vector<float> samples = samples_;
    // Pads to the timeline's end so trailing silence shows. The buffer can already be longer,
    // because it holds up to 8 bits of raised-cosine tail past the last bit.
    const auto end = static_cast<std::size_t>(std::ceil(position_));
    if (samples.size() < end) samples.resize(end, 0.0f);
    return samples;
}

void Modulator::AppendBit(std::uint8_t bit) {
    if (bit == 0) nrzi_level_ ^= 1;  // NRZI: a 0 is a change, a 1 keeps the level
    if (settings_.modem == LineModem::kAfsk1200) return AppendTone(nrzi_level_ != 0);
    // The sent bit is the NRZI level XOR the sent bits 17 and 12 places back. The register starts
    // from all zeros and keeps the last 17 sent bits.
    const std::uint8_t sent = (nrzi_level_ ^ (scrambler_ >> 16) ^ (scrambler_ >> 11)) & 1;
    scrambler_ = ((scrambler_ << 1) | sent) & 0x1FFFF;
    AppendG3ruhLevel(sent ? 1.0f : -1.0f);
}

std::vector<float>& Modulator::SamplesUpTo(std::size_t end) {
    if (samples_.size() < end) samples_.resize(end, 0.0f);
    return samples_;
}

void Modulator::AppendG3ruhLevel(float level) {
    const auto amplitude = static_cast<float>(settings_.amplitude) * level;
    const double bit_end = position_ + samples_per_bit_;
    if (pulse_.empty()) {
        // A sample takes this bit's level when its index lies in [ceil(start), ceil(end)).
        // Neighbouring bits share that boundary, so no sample gets two levels; at 5.0005 samples
        // per bit, most bits get 5 samples and some get 6.
        const auto first = static_cast<std::size_t>(std::ceil(position_));
        const auto end = static_cast<std::size_t>(std::ceil(bit_end));
        std::vector<float>& samples = SamplesUpTo(end);
        for (std::size_t n = first; n < end; ++n) samples[n] += amplitude;
    } else {
        const double centre = position_ + samples_per_bit_ / 2;
        const double reach = kPulseBits * samples_per_bit_;
        const double first = std::max(0.0, std::ceil(centre - reach));
        const auto end = static_cast<std::size_t>(std::floor(centre + reach)) + 1;
        std::vector<float>& samples = SamplesUpTo(end);
        for (auto n = static_cast<std::size_t>(first); n < end; ++n) {
            // This is the table position. A sample at the bit's centre gives 8 × 256 = 2048, the
            // pulse peak, and one bit later gives 2304.
            const double at =
                ((static_cast<double>(n) - centre) / samples_per_bit_ + kPulseBits) * kPulseSteps;
            const double whole = std::floor(at);
            const auto k = static_cast<std::size_t>(whole);
            if (k + 1 >= pulse_.size()) continue;
            const auto fraction = static_cast<float>(at - whole);
            samples[n] += amplitude * (pulse_[k] + fraction * (pulse_[k + 1] - pulse_[k]));
        }
    }
    // Advancing by the exact fractional bit length means rounding never accumulates, so the bit
    // rate stays exact over the whole recording.
    position_ = bit_end;
}

void Modulator::AppendTone(bool space) {
    const double hz = space ? kSpaceHz : kMarkHz;
    const double amplitude =
        settings_.amplitude * (space ? std::pow(10.0, -settings_.twist_db / 20) : 1.0);
    // This is radians per sample at the clock-offset rate. A fast clock spends more samples on
    // each cycle, so the tone reads lower at the nominal rate.
    const double step = 2 * std::numbers::pi * hz / clock_rate_;
    const double bit_end = position_ + samples_per_bit_;
    const auto first = static_cast<std::size_t>(std::ceil(position_));
    const auto end = static_cast<std::size_t>(std::ceil(bit_end));
    std::vector<float>& samples = SamplesUpTo(end);
    for (std::size_t n = first; n < end; ++n) {
        samples[n] += static_cast<float>(amplitude * std::sin(phase_));
        // The phase carries across bits and frames, so switching tone causes no jump. Wrapping it
        // keeps sin accurate over long recordings.
        phase_ = std::fmod(phase_ + step, 2 * std::numbers::pi);
    }
    position_ = bit_end;
}

}  // namespace okris::modulation
