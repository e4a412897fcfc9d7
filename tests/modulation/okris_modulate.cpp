// okris-modulate: the AX.25 frames of a KISS capture as radio audio, with chosen faults, for the
// tests and the audio benchmarks. Not installed.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "audio_files.h"
#include "model/beacon_decoder.h"
#include "modulator.h"
#include "noise.h"
#include "readers/kiss_deframer.h"
#include "readers/kiss_reader.h"
#include "sample_levels.h"

namespace {

using namespace okris;
using namespace okris::modulation;
using Bytes = std::vector<std::uint8_t>;

// Printed on -h or --help, and after every usage error.
constexpr std::string_view kHelp =
    R"(Usage: okris-modulate [options] CAPTURE.kss OUTPUT

Modulates every AX.25 frame (KISS type byte 0) of the capture into mono audio;
reception-time frames (type 9) are skipped, other types skipped and counted.

  --modem 9600|1200   G3RUH 9600 baud (default) or Bell 202 AFSK 1200 baud
  --rate HZ           sample rate (default 48000)
  --ebn0 DB           white Gaussian noise at this Eb/N0 (default: none); Eb is
                      the clean audio's energy per frame byte bit, N0 the noise
                      density over the whole band (tests/modulation/noise.h)
  --seed N            noise seed (default 1)
  --ppm X             sample clock this many millionths fast (default 0)
  --dc X              DC offset in full scale, 0.05 for 5 % (default 0)
  --twist-db X        AFSK: 2200 Hz tone X dB below 1200 Hz (default 0)
  --invert            inverted polarity
  --amplitude X       tone peak / G3RUH bit level in full scale (default 0.5)
  --pulse rc|rect     G3RUH pulse: raised cosine (default) or rectangular
  --rolloff X         raised-cosine rolloff (default 0.5)
  --gap SECONDS       silence before each frame and after the last (default 0.5)
  --format F          wav (default), flac, ogg (Vorbis) or raw (S16LE)
  --quality Q         Vorbis quality 0 to 1 (default 0.3)
  --beacons-only      only data frames of a beacon's length or more
  --frames-hex FILE   also write each modulated frame in hex, one a line

Audio whose peak would pass full scale is scaled down as a whole (Eb/N0 stays).
)";

// Everything the command line sets. The modem fields keep ModulatorSettings' defaults unless an
// option overrides them.
struct Options {
    ModulatorSettings modulator;
    std::optional<double> ebn0_db;
    std::uint64_t seed = 1;
    double dc = 0;
    bool invert = false;
    double gap_seconds = 0.5;
    AudioFormat format = AudioFormat::kWav;
    double vorbis_quality = 0.3;
    bool beacons_only = false;
    std::string frames_hex;
    std::string input;
    std::string output;
};

// Accepts only text that strtod consumes completely into a finite number, so "12x", "inf" and
// "nan" all give nullopt.
std::optional<double> NumberOf(const char* text) {
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    if (end == text || *end != '\0' || !std::isfinite(value)) return std::nullopt;
    return value;
}

// Applies one option with a value; false when the value is bad.
bool TakeValue(Options& options, std::string_view name, const char* text) {
    if (name == "--modem") {
        if (std::string_view(text) == "9600")
            return options.modulator.modem = LineModem::kG3ruh9600, true;
        if (std::string_view(text) == "1200")
            return options.modulator.modem = LineModem::kAfsk1200, true;
        return false;
    }
    if (name == "--format") {
        const std::optional<AudioFormat> format = ParseAudioFormat(text);
        if (format) options.format = *format;
        return format.has_value();
    }
    if (name == "--pulse") {
        if (std::string_view(text) == "rc")
            return options.modulator.pulse = PulseShape::kRaisedCosine, true;
        if (std::string_view(text) == "rect")
            return options.modulator.pulse = PulseShape::kRectangular, true;
        return false;
    }
    // Any text is accepted as a path here; it is opened only in Run.
    if (name == "--frames-hex") return options.frames_hex = text, true;
    // Every remaining option takes a number. An unknown option name also ends in the final else
    // and is reported as a bad argument.
    const std::optional<double> value = NumberOf(text);
    if (!value) return false;
    // Each numeric option has its own range check, and a value out of range falls to the final
    // else. For example, --rate must be a whole number from 1000 to 1,000,000, --seed must be
    // whole and non-negative, and --rolloff and --quality must lie in [0, 1].
    if (name == "--rate" && *value >= 1000 && *value <= 1e6 && *value == std::floor(*value))
        options.modulator.sample_rate = static_cast<int>(*value);
    else if (name == "--ebn0")
        options.ebn0_db = *value;
    else if (name == "--seed" && *value >= 0 && *value == std::floor(*value))
        options.seed = static_cast<std::uint64_t>(*value);
    else if (name == "--ppm" && std::abs(*value) < 1e5)
        options.modulator.clock_ppm = *value;
    else if (name == "--dc")
        options.dc = *value;
    else if (name == "--twist-db")
        options.modulator.twist_db = *value;
    else if (name == "--amplitude" && *value > 0)
        options.modulator.amplitude = *value;
    else if (name == "--rolloff" && *value >= 0 && *value <= 1)
        options.modulator.rolloff = *value;
    else if (name == "--gap" && *value >= 0)
        options.gap_seconds = *value;
    else if (name == "--quality" && *value >= 0 && *value <= 1)
        options.vorbis_quality = *value;
    else
        return false;
    return true;
}

// Holds the frames kept for modulation, plus counts of those skipped, for the summary.
struct CaptureFrames {
    std::vector<Bytes> ax25;  // without the type byte
    long long time_frames = 0, other_types = 0, short_frames = 0;
};

// Feeds the file to one KissDeframer, kept across blocks, block by block. The final short block is
// included, since gcount reports its length.
std::optional<CaptureFrames> ReadCapture(const std::string& path, bool beacons_only) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    CaptureFrames frames;
    KissDeframer deframer;
    std::vector<char> block(kKissReadBlockBytes);
    while (in) {
        in.read(block.data(), static_cast<std::streamsize>(block.size()));
        const auto got = static_cast<std::size_t>(in.gcount());
        const std::span bytes(reinterpret_cast<const std::uint8_t*>(block.data()), got);
        deframer.Push(bytes, [&](std::span<const std::uint8_t> frame) {
            // frame[0] is the KISS type byte. A low nibble equal to kTimestampFrameType counts as
            // a reception-time frame whatever the high nibble is, and only a type byte of exactly
            // 0 is kept. With beacons_only, the length compared includes that byte.
            if ((frame[0] & 0x0F) == kTimestampFrameType)
                ++frames.time_frames;
            else if (frame[0] != 0)
                ++frames.other_types;
            else if (beacons_only &&
                     static_cast<std::int64_t>(frame.size()) < kMinBeaconFrameLength)
                ++frames.short_frames;
            else
                frames.ax25.emplace_back(frame.begin() + 1, frame.end());
        });
    }
    // The loop ends at end of file with eof and fail set, which is normal; only badbit marks a
    // read error.
    if (in.bad()) return std::nullopt;
    return frames;
}

// Writes two lowercase hex digits per byte and one frame per line. A failure to open or to write
// shows in the stream state checked after close.
bool WriteFramesHex(const std::string& path, const std::vector<Bytes>& frames) {
    std::ofstream out(path, std::ios::trunc);
    static constexpr char kDigits[] = "0123456789abcdef";
    for (const Bytes& frame : frames) {
        std::string line;
        for (const std::uint8_t b : frame) {
            line += kDigits[b >> 4];
            line += kDigits[b & 0x0F];
        }
        out << line << '\n';
    }
    out.close();
    return static_cast<bool>(out);
}

// Reads the capture, modulates it, applies the faults in a fixed order and writes the output.
// Returns 1 on any read or write failure.
int Run(const Options& options) {
    const std::optional<CaptureFrames> capture = ReadCapture(options.input, options.beacons_only);
    if (!capture) {
        std::fprintf(stderr, "okris-modulate: cannot read %s\n", options.input.c_str());
        return 1;
    }
    Modulator modulator(options.modulator);
    for (const Bytes& frame : capture->ax25) {
        // Silence comes before every frame and once more after the last, so N frames have N + 1
        // gaps; 3 frames at the default 0.5 s give 2 s of silence.
        modulator.AppendSilence(options.gap_seconds);
        modulator.AppendFrame(frame);
    }
    modulator.AppendSilence(options.gap_seconds);
    std::vector<float> samples = modulator.Samples();

    double sigma = 0;
    // Noise is sized on the clean audio, before the DC offset and inversion, so neither counts as
    // signal energy. FitToPeak then scales signal and noise alike. With no frames there are no
    // information bits, and no noise is added.
    if (options.ebn0_db && modulator.InformationBits() > 0) {
        sigma = NoiseSigma(samples, modulator.InformationBits(), *options.ebn0_db);
        AddWhiteNoise(samples, sigma, options.seed);
    }
    AddDcOffset(samples, options.dc);
    if (options.invert) InvertPolarity(samples);
    // The returned gain, which is 1 when the peak already fits, goes into the summary.
    const double gain = FitToPeak(samples, 0.999);

    if (const auto problem = WriteAudioFile(options.output, samples, options.modulator.sample_rate,
                                            options.format, options.vorbis_quality)) {
        std::fprintf(stderr, "okris-modulate: %s\n", problem->c_str());
        return 1;
    }
    // The hex file is written only once the audio has been written, and it lists exactly the
    // frames that were modulated.
    if (!options.frames_hex.empty() && !WriteFramesHex(options.frames_hex, capture->ax25)) {
        std::fprintf(stderr, "okris-modulate: cannot write %s\n", options.frames_hex.c_str());
        return 1;
    }
    // Duration is the sample count over the nominal rate, so a positive clock offset lengthens it
    // slightly.
    std::fprintf(stderr,
                 "okris-modulate: %zu frames, %.3f s at %d Hz, %lld information bits; noise "
                 "sigma %.5f, scaled by %.4f; skipped %lld reception-time frames, %lld frames of "
                 "other KISS types, %lld short frames\n",
                 capture->ax25.size(),
                 static_cast<double>(samples.size()) / options.modulator.sample_rate,
                 options.modulator.sample_rate, static_cast<long long>(modulator.InformationBits()),
                 sigma, gain, capture->time_frames, capture->other_types, capture->short_frames);
    return 0;
}

}  // namespace

// Exit codes are 2 for usage errors, 1 for read or write failures from Run, and 0 on success.
int main(int argc, char** argv) {
    Options options;
    std::vector<std::string> paths;
    for (int k = 1; k < argc; ++k) {
        const std::string_view arg = argv[k];
        // Help takes effect as soon as it is reached, but an earlier bad option has already exited
        // with 2.
        if (arg == "-h" || arg == "--help") {
            std::fputs(kHelp.data(), stdout);
            return 0;
        }
        if (arg == "--invert") {
            options.invert = true;
        } else if (arg == "--beacons-only") {
            options.beacons_only = true;
        } else if (arg.starts_with("--")) {
            if (k + 1 >= argc) {
                std::fprintf(stderr, "okris-modulate: %s needs a value\n%s", argv[k], kHelp.data());
                return 2;
            }
            if (!TakeValue(options, arg, argv[k + 1])) {
                std::fprintf(stderr, "okris-modulate: bad argument %s %s\n%s", argv[k], argv[k + 1],
                             kHelp.data());
                return 2;
            }
            ++k;
        } else {
            paths.emplace_back(arg);
        }
    }
    // Exactly two paths are required: the capture first, then the output.
    if (paths.size() != 2) {
        std::fprintf(stderr, "okris-modulate: give one capture and one output path\n%s",
                     kHelp.data());
        return 2;
    }
    options.input = paths[0];
    options.output = paths[1];
    return Run(options);
}
