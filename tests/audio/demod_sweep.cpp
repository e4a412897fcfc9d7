// Decode counts against Eb/N0, for tuning the demodulator (not a test):
//   okris_demod_sweep <9600|1200|auto> <sample rate> <frames> <twist dB> <Eb/N0 dB>...
// Each frame (270 bytes, its own payload) comes from the shared test transmitter with its
// defaults (0.1 s of flags before it, 9600 with raised-cosine pulses, rolloff 0.5) and 50 ms of
// quiet either side, noise at the given Eb/N0 over all of it (Eb: the clean audio's energy per
// information bit, as bench/audio_sweep.sh has it; twist: the 2200 Hz tone this much below),
// into one demodulator that lives across the frames. Prints frames sent, decoded intact,
// repaired, frames that were never sent. SWEEP_RECT=1: a level per bit instead of pulses.
// `okris_demod_sweep noise <sample rate> <seconds>` feeds noise alone to the auto demodulator.
#include <cstdio>
#include <cstdlib>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "audio/demodulator.h"
#include "noise.h"
#include "test_signal.h"

namespace {

using okris::audio::Demodulator;
using okris::audio::Modem;
using okris::audio::ReceivedFrame;
namespace test = okris::audio::test;

// The caller's check as the program would make it: a beacon's length and its source callsign.
bool FromQt7kva(std::span<const std::uint8_t> frame) {
    static const std::string callsign = "QT7KVA";
    if (frame.size() != 270) return false;
    for (std::size_t k = 0; k < callsign.size(); ++k)
        if (frame[7 + k] != static_cast<std::uint8_t>(callsign[k] << 1)) return false;
    return true;
}

// Frames are told apart by a 64-bit hash of their bytes.
std::uint64_t Fingerprint(std::span<const std::uint8_t> bytes) {
    std::uint64_t hash = 1469598103934665603ULL;
    for (const std::uint8_t byte : bytes) hash = (hash ^ byte) * 1099511628211ULL;
    return hash;
}

int Noise(int rate, double seconds) {
    Demodulator demodulator(Modem::kAuto, rate, FromQt7kva);
    std::vector<ReceivedFrame> frames;
    for (int second = 0; second < static_cast<int>(seconds); ++second) {
        std::vector<float> noise(static_cast<std::size_t>(rate));
        okris::modulation::AddWhiteNoise(noise, 0.25, static_cast<std::uint64_t>(second + 1));
        demodulator.Push(noise, frames);
    }
    std::printf("noise %d Hz %.0f s: frames %zu, crc failures %lld\n", rate, seconds, frames.size(),
                static_cast<long long>(demodulator.Counts().crc_failures));
    return frames.empty() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 4 && std::string(argv[1]) == "noise")
        return Noise(std::atoi(argv[2]), std::atof(argv[3]));
    if (argc < 6) {
        std::fprintf(
            stderr,
            "usage: okris_demod_sweep <9600|1200|auto> <rate> <frames> <twist dB> <EbN0>...\n");
        return 2;
    }
    const auto modem = okris::audio::ParseModem(argv[1]);
    const int rate = std::atoi(argv[2]);
    const int count = std::atoi(argv[3]);
    const double twist_db = std::atof(argv[4]);
    if (!modem) return 2;
    const Modem sent_modem = *modem == Modem::kAfsk1200 ? Modem::kAfsk1200 : Modem::kG3ruh9600;
    for (int arg = 5; arg < argc; ++arg) {
        const double eb_n0 = std::atof(argv[arg]);
        Demodulator demodulator(*modem, rate, FromQt7kva);
        std::vector<ReceivedFrame> frames;
        std::set<std::uint64_t> sent;
        int decoded = 0;
        int wrong = 0;
        for (int k = 0; k < count; ++k) {
            test::SignalOptions options;
            options.sample_rate = rate;
            options.twist_db = twist_db;
            options.rectangular = std::getenv("SWEEP_RECT") != nullptr;
            test::TestSignal signal(sent_modem, options);
            const auto frame = test::BeaconFrame(270, static_cast<std::uint32_t>(k + 1));
            sent.insert(Fingerprint(frame));
            signal.AppendSilence(0.05);
            signal.AppendFrame(frame);
            signal.AppendSilence(0.05);
            frames.clear();
            demodulator.Push(signal.Samples(eb_n0, static_cast<std::uint64_t>(1000 * arg + k)),
                             frames);
            for (const ReceivedFrame& received : frames) {
                if (sent.contains(Fingerprint(received.bytes)))
                    ++decoded;
                else
                    ++wrong;
            }
        }
        std::printf(
            "%s %d Hz twist %.0f dB Eb/N0 %.1f dB: sent %d decoded %d repaired %lld wrong %d\n",
            argv[1], rate, twist_db, eb_n0, count, decoded,
            static_cast<long long>(demodulator.Counts().repaired), wrong);
        std::fflush(stdout);
    }
    return 0;
}
