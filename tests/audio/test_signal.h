// A small test-only transmitter for the demodulator's tests and the decode-count sweep: HDLC
// frames as 9600 baud G3RUH (a level per bit, no shaping) or Bell 202 AFSK, with the faults a
// receiver meets (clock offset, DC, inversion, a weak space tone) and white Gaussian noise at a
// given Eb/N0.
#pragma once

#include <cstdint>
#include <random>
#include <span>
#include <vector>

#include "audio/demodulator.h"

namespace okris::audio::test {

struct SignalOptions {
    int sample_rate = 48000;
    double amplitude = 0.5;
    double clock_ppm = 0;  // the transmitter's bit clock, fast by this much
    double dc_offset = 0;  // in full scale
    bool inverted = false;
    double space_gain_db = 0;  // AFSK: the 2200 Hz tone's level against the 1200 Hz one
    int flags_before = 64;
    int flags_after = 4;
    double rolloff = 0;  // G3RUH: raised-cosine pulses with this rolloff; 0: a level per bit
};

// The bits of one frame in sending order: flags, the frame and its CRC with stuffing, flags.
std::vector<std::uint8_t> FrameBits(std::span<const std::uint8_t> frame, int flags_before,
                                    int flags_after);

// An AX.25 UI frame from QT7KVA with `size` bytes in all; its payload depends on `seed`.
std::vector<std::uint8_t> BeaconFrame(std::size_t size, std::uint32_t seed);

class TestSignal {
  public:
    TestSignal(Modem modem, SignalOptions options);

    void AppendFrame(std::span<const std::uint8_t> frame);
    // Channel bits as they are, for clock and slicer tests (9600 only).
    void AppendChannelBits(std::span<const std::uint8_t> bits);
    void AppendSilence(double seconds);
    // White Gaussian noise over everything so far; Eb is the energy of one channel bit (the
    // mark tone's for AFSK), N0 the noise's one-sided density at the sample rate.
    void AddNoise(double eb_n0_db, std::uint32_t seed);
    // The same with Eb the energy of all the audio so far shared among its information bits (8 a
    // frame byte: flags, checks and stuffing are overhead Eb pays for), as the sweep against
    // Dire Wolf defines it.
    void AddNoisePerInformationBit(double eb_n0_db, std::uint32_t seed);

    double SamplesPerBit() const;
    const std::vector<float>& Samples() const { return samples_; }

  private:
    void AppendLevel(std::uint8_t level);
    void AppendPulse(std::uint8_t level);
    void AddGaussian(double sigma, std::uint32_t seed);

    Modem modem_;
    SignalOptions options_;
    std::vector<float> samples_;
    double owed_ = 0;  // fraction of a sample carried into the next bit
    std::uint8_t nrzi_ = 0;
    std::uint32_t scrambler_ = 0;
    double tone_phase_ = 0;
    double pulse_centre_ = -1;  // raised cosine: where the next bit's pulse peaks, in samples
    std::int64_t information_bits_ = 0;
};

}  // namespace okris::audio::test
