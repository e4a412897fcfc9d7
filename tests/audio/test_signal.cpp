#include "test_signal.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "audio/frame_check.h"

namespace okris::audio::test {
namespace {

constexpr std::uint8_t kFlag[8] = {0, 1, 1, 1, 1, 1, 1, 0};

void AppendFlags(std::vector<std::uint8_t>& bits, int count) {
    for (int k = 0; k < count; ++k) bits.insert(bits.end(), std::begin(kFlag), std::end(kFlag));
}

void AppendAddress(std::vector<std::uint8_t>& frame, const char* callsign, std::uint8_t ssid) {
    for (int k = 0; k < 6; ++k) frame.push_back(static_cast<std::uint8_t>(callsign[k] << 1));
    frame.push_back(ssid);
}

}  // namespace

std::vector<std::uint8_t> FrameBits(std::span<const std::uint8_t> frame, int flags_before,
                                    int flags_after) {
    std::vector<std::uint8_t> bits;
    AppendFlags(bits, flags_before);
    std::vector<std::uint8_t> body(frame.begin(), frame.end());
    const std::uint16_t check = FrameCheck(frame);
    body.push_back(static_cast<std::uint8_t>(check & 0xFF));
    body.push_back(static_cast<std::uint8_t>(check >> 8));
    int ones = 0;
    for (const std::uint8_t byte : body) {
        for (int k = 0; k < 8; ++k) {
            const auto bit = static_cast<std::uint8_t>((byte >> k) & 1);
            bits.push_back(bit);
            ones = bit ? ones + 1 : 0;
            if (ones == 5) {
                bits.push_back(0);
                ones = 0;
            }
        }
    }
    AppendFlags(bits, flags_after);
    return bits;
}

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

TestSignal::TestSignal(Modem modem, SignalOptions options) : modem_(modem), options_(options) {}

double TestSignal::SamplesPerBit() const {
    return static_cast<double>(options_.sample_rate) / (modem_ == Modem::kAfsk1200 ? 1200 : 9600);
}

void TestSignal::AppendFrame(std::span<const std::uint8_t> frame) {
    information_bits_ += 8 * static_cast<std::int64_t>(frame.size());
    for (const std::uint8_t bit : FrameBits(frame, options_.flags_before, options_.flags_after)) {
        if (bit == 0) nrzi_ ^= 1;  // a 0 changes the level
        std::uint8_t level = nrzi_;
        if (modem_ != Modem::kAfsk1200) {
            level =
                static_cast<std::uint8_t>((nrzi_ ^ (scrambler_ >> 16) ^ (scrambler_ >> 11)) & 1);
            scrambler_ = ((scrambler_ << 1) | level) & 0x1FFFF;
        }
        AppendLevel(level);
    }
}

void TestSignal::AppendChannelBits(std::span<const std::uint8_t> bits) {
    for (const std::uint8_t bit : bits) AppendLevel(bit);
}

// Raised-cosine pulse `x` bits from its centre.
double RaisedCosine(double x, double rolloff) {
    const double pi = std::numbers::pi;
    const double sinc = x == 0 ? 1.0 : std::sin(pi * x) / (pi * x);
    const double edge = 2 * rolloff * x;
    if (std::abs(std::abs(edge) - 1) < 1e-9) return pi / 4 * sinc;
    return sinc * std::cos(pi * rolloff * x) / (1 - edge * edge);
}

void TestSignal::AppendPulse(std::uint8_t level) {
    constexpr int kReachBits = 6;
    const double bit = SamplesPerBit() / (1.0 + options_.clock_ppm * 1e-6);
    // After quiet the pulses start anew, the first one's leading tail after the quiet.
    if (pulse_centre_ < 0) pulse_centre_ = static_cast<double>(samples_.size()) + kReachBits * bit;
    const double sign = (options_.inverted ? -1.0 : 1.0) * (level ? 1.0 : -1.0);
    const auto last = static_cast<std::size_t>(pulse_centre_ + kReachBits * bit) + 1;
    if (samples_.size() < last) samples_.resize(last, static_cast<float>(options_.dc_offset));
    for (auto n = static_cast<std::size_t>(std::max(0.0, pulse_centre_ - kReachBits * bit));
         n < last; ++n) {
        const double x = (static_cast<double>(n) - pulse_centre_) / bit;
        samples_[n] +=
            static_cast<float>(sign * options_.amplitude * RaisedCosine(x, options_.rolloff));
    }
    pulse_centre_ += bit;
}

void TestSignal::AppendLevel(std::uint8_t level) {
    if (modem_ != Modem::kAfsk1200 && options_.rolloff > 0) {
        AppendPulse(level);
        return;
    }
    owed_ += SamplesPerBit() / (1.0 + options_.clock_ppm * 1e-6);
    const auto count = static_cast<std::size_t>(owed_);
    owed_ -= static_cast<double>(count);
    const double sign = options_.inverted ? -1.0 : 1.0;
    for (std::size_t k = 0; k < count; ++k) {
        double value = 0;
        if (modem_ == Modem::kAfsk1200) {
            const bool mark = level == 1;
            tone_phase_ += 2 * std::numbers::pi * (mark ? 1200.0 : 2200.0) / options_.sample_rate;
            const double gain = mark ? 1.0 : std::pow(10.0, options_.space_gain_db / 20);
            value = options_.amplitude * gain * std::sin(tone_phase_);
        } else {
            value = level ? options_.amplitude : -options_.amplitude;
        }
        samples_.push_back(static_cast<float>(sign * value + options_.dc_offset));
    }
}

void TestSignal::AppendSilence(double seconds) {
    pulse_centre_ = -1;
    samples_.resize(
        samples_.size() + static_cast<std::size_t>(std::lround(seconds * options_.sample_rate)),
        static_cast<float>(options_.dc_offset));
}

void TestSignal::AddNoise(double eb_n0_db, std::uint32_t seed) {
    const double eb_n0 = std::pow(10.0, eb_n0_db / 10);
    const double a = options_.amplitude;
    // Eb = P * samples per bit / fs and N0 = 2 sigma^2 / fs, P = a^2 (levels) or a^2 / 2 (tones).
    const double power = modem_ == Modem::kAfsk1200 ? a * a / 2 : a * a;
    const double sigma = std::sqrt(power * SamplesPerBit() / (2 * eb_n0));
    AddGaussian(sigma, seed);
}

void TestSignal::AddNoisePerInformationBit(double eb_n0_db, std::uint32_t seed) {
    double energy = 0;
    for (const float sample : samples_) energy += static_cast<double>(sample) * sample;
    const double eb_n0 = std::pow(10.0, eb_n0_db / 10);
    AddGaussian(std::sqrt(energy / (2 * static_cast<double>(information_bits_) * eb_n0)), seed);
}

void TestSignal::AddGaussian(double sigma, std::uint32_t seed) {
    std::mt19937 random(seed);
    std::normal_distribution<double> noise(0.0, sigma);
    for (float& sample : samples_) sample = static_cast<float>(sample + noise(random));
}

}  // namespace okris::audio::test
