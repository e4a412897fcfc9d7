#include "test_signal.h"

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
    for (const std::uint8_t bit : FrameBits(frame, options_.flags_before, options_.flags_after)) {
        if (bit == 0) nrzi_ ^= 1;  // a 0 changes the level
        std::uint8_t level = nrzi_;
        if (modem_ != Modem::kAfsk1200) {
            level = static_cast<std::uint8_t>((nrzi_ ^ (scrambler_ >> 16) ^ (scrambler_ >> 11)) & 1);
            scrambler_ = ((scrambler_ << 1) | level) & 0x1FFFF;
        }
        AppendLevel(level);
    }
}

void TestSignal::AppendChannelBits(std::span<const std::uint8_t> bits) {
    for (const std::uint8_t bit : bits) AppendLevel(bit);
}

void TestSignal::AppendLevel(std::uint8_t level) {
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
    samples_.resize(samples_.size() +
                        static_cast<std::size_t>(std::lround(seconds * options_.sample_rate)),
                    static_cast<float>(options_.dc_offset));
}

void TestSignal::AddNoise(double eb_n0_db, std::uint32_t seed) {
    const double eb_n0 = std::pow(10.0, eb_n0_db / 10);
    const double a = options_.amplitude;
    // Eb = P * samples per bit / fs and N0 = 2 sigma^2 / fs, P = a^2 (levels) or a^2 / 2 (tones).
    const double power = modem_ == Modem::kAfsk1200 ? a * a / 2 : a * a;
    const double sigma = std::sqrt(power * SamplesPerBit() / (2 * eb_n0));
    std::mt19937 random(seed);
    std::normal_distribution<double> noise(0.0, sigma);
    for (float& sample : samples_) sample = static_cast<float>(sample + noise(random));
}

}  // namespace okris::audio::test
