/*
 * Builds modulated test audio. BeaconFrame makes a deterministic AX.25 UI frame. TestSignal sends
 * frames and silence to a modulator configured from SignalOptions. Samples renders what has been
 * appended so far, then optionally adds noise, a DC offset and inversion, in that order.
 */
#include "test_signal.h"

#include <random>

#include "noise.h"
#include "sample_levels.h"

namespace okris::audio::test {
namespace {

// AX.25 address field: exactly six callsign characters, padded with spaces, each shifted left one
// bit, then the SSID byte. The low bit of 0x61 marks the last address.
void AppendAddress(std::vector<std::uint8_t>& frame, const char* callsign, std::uint8_t ssid) {
    for (int k = 0; k < 6; ++k) frame.push_back(static_cast<std::uint8_t>(callsign[k] << 1));
    frame.push_back(ssid);
}

modulation::ModulatorSettings Settings(Modem modem, const SignalOptions& options) {
    modulation::ModulatorSettings settings;
    settings.modem = modem == Modem::kAfsk1200 ? modulation::LineModem::kAfsk1200
                                               : modulation::LineModem::kG3ruh9600;
    settings.sample_rate = options.sample_rate;
    settings.clock_ppm = options.clock_ppm;
    settings.preamble_seconds = options.preamble_seconds;
    settings.pulse = options.rectangular ? modulation::PulseShape::kRectangular
                                         : modulation::PulseShape::kRaisedCosine;
    settings.twist_db = options.twist_db;
    return settings;
}

}  // namespace

// The 16-byte header is destination, source, control 0x03 (UI) and PID 0xF0. The low bytes of
// mt19937 fill the rest, so the same seed gives the same payload. A size below 16 truncates the
// header.
std::vector<std::uint8_t> BeaconFrame(std::size_t size, std::uint32_t seed) {
    std::vector<std::uint8_t> frame;
    AppendAddress(frame, "CQ    ", 0x60);
    AppendAddress(frame, "QT7KVA", 0x61);
    frame.push_back(0x03);
    frame.push_back(0xF0);
    std::mt19937 random(seed);
    while (frame.size() < size) frame.push_back(static_cast<std::uint8_t>(random() & 0xFF));
    frame.resize(size);
    return frame;
}

TestSignal::TestSignal(Modem modem, const SignalOptions& options)
    : options_(options), modulator_(Settings(modem, options)) {}

std::vector<float> TestSignal::Samples(std::optional<double> eb_n0_db, std::uint64_t seed) const {
    std::vector<float> samples = modulator_.Samples();
    // Sigma comes from the clean samples, before the offset and inversion below, so neither one
    // changes Eb. Inversion runs last and so also negates the offset.
    if (eb_n0_db) {
        modulation::AddWhiteNoise(
            samples, modulation::NoiseSigma(samples, modulator_.InformationBits(), *eb_n0_db),
            seed);
    }
    if (options_.dc_offset != 0) modulation::AddDcOffset(samples, options_.dc_offset);
    if (options_.inverted) modulation::InvertPolarity(samples);
    return samples;
}

}  // namespace okris::audio::test
