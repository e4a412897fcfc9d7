// Audio samples in, AX.25 frames out: the receiving half of a radio modem. One Demodulator runs
// the chains its modem names (G3RUH 9600, Bell 202 AFSK 1200, or both on the same samples) and
// hands over each frame whose CRC-16/X.25 holds, once, however many of its inner decoders found
// it. Samples arrive in blocks of any size; memory does not grow with the length of the audio.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace okris::audio {

enum class Modem { kG3ruh9600, kAfsk1200, kAuto };

std::optional<Modem> ParseModem(std::string_view text);  // "9600", "1200", "auto"
std::string_view ModemName(Modem modem);

// Why `modem` cannot run at `sample_rate` Hz, or nothing when it can.
std::optional<std::string> SampleRateProblem(Modem modem, int sample_rate);

inline constexpr int kMinSampleRate = 8000;
inline constexpr int kMaxSampleRate = 192000;
inline constexpr int kMinSampleRate9600 = 22050;

struct ReceivedFrame {
    std::vector<std::uint8_t> bytes;  // the AX.25 frame, without its frame check sequence
    std::int64_t end_sample = 0;      // input samples up to the end of the frame's closing flag
    Modem modem = Modem::kG3ruh9600;  // the chain that decoded it (never kAuto)
    int repaired_bits = 0;            // 0: the CRC held as received
};

struct DemodulatorCounts {
    std::int64_t frames_9600 = 0;
    std::int64_t frames_1200 = 0;
    std::int64_t crc_failures = 0;  // frames between flags whose CRC failed and stayed failed
    std::int64_t repaired = 0;      // frames accepted after changing bits
    std::int64_t samples = 0;
};

// Whether a frame whose CRC holds only after a repair is still worth believing (the CRC alone
// cannot promise it): a beacon's length and a known source callsign.
using RepairCheck = std::function<bool(std::span<const std::uint8_t> frame)>;

class Demodulator {
  public:
    // `sample_rate` must pass SampleRateProblem. An empty `repair_check` turns repair off.
    Demodulator(Modem modem, int sample_rate, RepairCheck repair_check);
    ~Demodulator();
    Demodulator(const Demodulator&) = delete;
    Demodulator& operator=(const Demodulator&) = delete;

    // Samples scaled to [-1, 1]; frames completed by them are appended to `frames` in the order
    // of their end.
    void Push(std::span<const float> samples, std::vector<ReceivedFrame>& frames);
    const DemodulatorCounts& Counts() const;

  private:
    struct Chains;
    std::unique_ptr<Chains> chains_;
    DemodulatorCounts counts_;
};

}  // namespace okris::audio
