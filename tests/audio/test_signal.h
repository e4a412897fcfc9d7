// Radio audio for the demodulator's tests, the decode-count sweep and the benchmark, from the
// shared test transmitter (tests/modulation): beacon frames, then noise at an Eb/N0 per
// information bit, then a receiver's DC offset and polarity.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "audio/demodulator.h"
#include "modulator.h"

namespace okris::audio::test {

struct SignalOptions {
    int sample_rate = 48000;
    double clock_ppm = 0;  // the recording's clock, fast by this much
    double dc_offset = 0;  // in full scale
    bool inverted = false;
    double twist_db = 0;  // AFSK: the 2200 Hz tone this much below the 1200 Hz one
    double preamble_seconds = 0.1;
    bool rectangular = false;  // G3RUH: a level per bit instead of raised-cosine pulses
};

// An AX.25 UI frame from QT7KVA with `size` bytes in all; its payload depends on `seed`.
std::vector<std::uint8_t> BeaconFrame(std::size_t size, std::uint32_t seed);

class TestSignal {
  public:
    TestSignal(Modem modem, const SignalOptions& options);

    void AppendFrame(std::span<const std::uint8_t> frame) { modulator_.AppendFrame(frame); }
    void AppendSilence(double seconds) { modulator_.AppendSilence(seconds); }

    // The audio so far; with `eb_n0_db`, white Gaussian noise at that Eb/N0 (Eb: the clean
    // audio's energy per information bit).
    std::vector<float> Samples(std::optional<double> eb_n0_db = std::nullopt,
                               std::uint64_t seed = 1) const;

    const modulation::Modulator& Modulator() const { return modulator_; }

  private:
    SignalOptions options_;
    modulation::Modulator modulator_;
};

}  // namespace okris::audio::test
