// make-sample-capture: writes a synthetic KISS capture for demos, tests and benchmarks.
// The same seed always gives the same bytes (the generator and every mapping from its numbers
// are fixed here rather than left to the library's distributions; only std::sin is the
// platform's, and samples/sample.kss is checked against it in the tests).
//
// The capture holds beacons of both satellites and of unknown callsigns, text and binary
// reception-time frames, short frames that are not beacons, and field values that need escaping.
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "model/beacon_builder.h"
#include "model/beacon_decoder.h"
#include "model/byte_fields.h"
#include "model/channel_catalogue.h"
#include "readers/kiss_framing.h"

namespace {

using namespace okris;
using Clock = std::chrono::system_clock;

// Defaults are seed 1, 40 beacons and KISS output; out stays empty until --out is given, and main
// refuses to run without it.
struct Options {
    std::uint64_t seed = 1;
    long long beacons = 40;
    bool satnogs = false;
    std::string out;
};

// Wraps a fixed std::mt19937_64 and turns its raw 64-bit outputs into numbers by plain arithmetic,
// so a seed yields the same sequence whatever the standard library's distributions do.
class Random {
  public:
    explicit Random(std::uint64_t seed) : engine_(seed) {}
    std::uint64_t Next() { return engine_(); }
    // Integer in lo..hi.
    std::int64_t Between(std::int64_t lo, std::int64_t hi) {
        // Takes one raw output modulo the range size, so Between(0, 9) maps an output of 1234 to
        // 4. Each call uses exactly one output, so the order of calls in MakeCapture fixes the
        // whole file.
        return lo + static_cast<std::int64_t>(Next() % static_cast<std::uint64_t>(hi - lo + 1));
    }
    // The top 53 bits, scaled by 2^-53, give a double in [0, 1). Chance(p) compares that double
    // with p, so Chance(0.15) holds for about 15 of every 100 draws.
    double Unit() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }
    bool Chance(double p) { return Unit() < p; }

  private:
    std::mt19937_64 engine_;
};

// Splits the time point into its UTC day and the seconds since that midnight, and passes a
// two-digit year to ToBcd. For example, 2018-09-26 20:22:48 gives 18, 9, 26, 20, 22, 48.
BcdTime BcdOf(Clock::time_point t) {
    const auto day = std::chrono::floor<std::chrono::days>(t);
    const std::chrono::year_month_day date{day};
    const std::chrono::hh_mm_ss time{std::chrono::floor<std::chrono::seconds>(t - day)};
    return ToBcd(static_cast<int>(date.year()) % 100, static_cast<int>(unsigned(date.month())),
                 static_cast<int>(unsigned(date.day())), static_cast<int>(time.hours().count()),
                 static_cast<int>(time.minutes().count()),
                 static_cast<int>(time.seconds().count()));
}

// Uses the same split as BcdOf, formatted as the 19-character "YYYY-MM-DD hh:mm:ss"; the 32-byte
// buffer leaves room to spare.
std::string TextOf(Clock::time_point t) {
    const auto day = std::chrono::floor<std::chrono::days>(t);
    const std::chrono::year_month_day date{day};
    const std::chrono::hh_mm_ss time{std::chrono::floor<std::chrono::seconds>(t - day)};
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02u %02d:%02d:%02d", static_cast<int>(date.year()),
                  unsigned(date.month()), unsigned(date.day()),
                  static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count()));
    return buf;
}

// These give the raw range each field width can hold, and MakeCapture clamps every generated value
// to it.
std::int64_t FieldMin(FieldWidth w) {
    return w == FieldWidth::Int16 ? -32768 : 0;
}
std::int64_t FieldMax(FieldWidth w) {
    return w == FieldWidth::UInt8 ? 255 : w == FieldWidth::Int16 ? 32767 : 4294967295LL;
}

// A slowly varying physical value per channel, so charts show a plausible curve.
struct ChannelSignal {
    double base, amplitude, period;
};

// Chooses by the channel's unit first, then by field width for the rest; the period is 20 to 80
// beacons. The branches draw different numbers of values, so changing one shifts every later
// number.
ChannelSignal SignalFor(ChannelIndex i, Random& random) {
    const std::string_view unit = Unit(i);
    const double period = 20.0 + static_cast<double>(random.Between(0, 60));
    if (unit == "V") return {3.6 + random.Unit() * 4.0, 0.3 + random.Unit() * 0.5, period};
    if (unit == "mA") return {random.Unit() * 200.0, 20.0 + random.Unit() * 100.0, period};
    if (unit == kDegreesCelsius)
        return {5.0 + random.Unit() * 20.0, 3.0 + random.Unit() * 10, period};
    if (ChannelAt(i).field.width == FieldWidth::UInt32)
        return {1.0e6 + random.Unit() * 1.0e6, 1.0e5, period};
    if (ChannelAt(i).field.width == FieldWidth::UInt8)
        return {20.0 + random.Unit() * 100, 10, period};
    return {random.Unit() * 400.0 - 200.0, 100.0 + random.Unit() * 300.0, period};  // magnetometers
}

// A time frame is the type byte 9 followed by the characters of the text.
void AppendTextTime(std::vector<std::uint8_t>& out, const std::string& text) {
    std::vector<std::uint8_t> frame{9};
    frame.insert(frame.end(), text.begin(), text.end());
    AppendKissFrame(out, frame);
}

// The binary form is the type byte 9 followed by the milliseconds since the epoch as 8 bytes, most
// significant first.
void AppendBinaryTime(std::vector<std::uint8_t>& out, Clock::time_point t) {
    const auto ms = static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count());
    std::vector<std::uint8_t> frame{9};
    for (int shift = 56; shift >= 0; shift -= 8)
        frame.push_back(static_cast<std::uint8_t>(ms >> shift));
    AppendKissFrame(out, frame);
}

// The capture being written: KISS frames, or SatNOGS export lines ("time|HEX", CR LF) that carry
// the data frames without their type byte and take the reception time in every line.
class CaptureWriter {
  public:
    explicit CaptureWriter(bool satnogs) : satnogs_(satnogs) {}

    void TextTime(const std::string& text) {
        if (!satnogs_) AppendTextTime(bytes_, text);
    }
    void BinaryTime(Clock::time_point t) {
        if (!satnogs_) AppendBinaryTime(bytes_, t);
    }
    // In SatNOGS mode the loop starts at index 1, dropping the type byte, and writes each
    // remaining byte as two hex digits. A 2-byte noise frame therefore becomes a line carrying one
    // byte.
    void DataFrame(const std::vector<std::uint8_t>& frame, Clock::time_point received) {
        if (!satnogs_) return AppendKissFrame(bytes_, frame);
        std::string line = TextOf(received) + "|";
        for (std::size_t k = 1; k < frame.size(); ++k) AppendHexByte2(line, frame[k]);
        line += "\r\n";
        bytes_.insert(bytes_.end(), line.begin(), line.end());
    }
    std::vector<std::uint8_t>& bytes() { return bytes_; }

  private:
    bool satnogs_;
    std::vector<std::uint8_t> bytes_;
};

// Draws every channel signal first, then for each beacon: time step, time frame kind, optional
// noise frame, callsign, length, channel values, error log. Reordering any of these changes every
// later byte for a given seed.
std::vector<std::uint8_t> MakeCapture(const Options& options) {
    Random random(options.seed);
    std::vector<ChannelSignal> signals;
    for (ChannelIndex i = 0; i < kChannelCount; ++i) signals.push_back(SignalFor(i, random));

    // 2018-09-26 20:22:48 UTC, one beacon a minute.
    Clock::time_point now = Clock::time_point{std::chrono::seconds{1537993368}};
    CaptureWriter out(options.satnogs);
    // A rough per-beacon reserve, larger for SatNOGS since hex doubles each byte; it only avoids
    // regrowth and does not bound the size.
    out.bytes().reserve(static_cast<std::size_t>(options.beacons) * (options.satnogs ? 600 : 300) +
                        64);
    const std::string_view unknown_callsigns[] = {"DL0XYZ", "OM9SAT", "N6CP  "};

    for (long long n = 0; n < options.beacons; ++n) {
        // Consecutive beacons are 60 to 65 seconds apart.
        now += std::chrono::seconds{60 + random.Between(0, 5)};
        // Reception times: mostly text (sometimes longer than the 19 characters used), a few in
        // the binary form, and now and then none, so a beacon keeps the previous time.
        const std::int64_t time_kind = random.Between(0, 9);
        // Values 0..5 give plain text, 6 gives text with a suffix, 7 gives binary with a random
        // millisecond, and 8 and 9 give no time frame. In SatNOGS mode TextTime and BinaryTime
        // write nothing.
        if (time_kind < 6)
            out.TextTime(TextOf(now));
        else if (time_kind == 6)
            out.TextTime(TextOf(now) + ".250 UTC");
        else if (time_kind == 7)
            out.BinaryTime(now + std::chrono::milliseconds{random.Between(0, 999)});

        // Noise and other traffic: short data frames that are never decoded.
        if (random.Chance(0.15)) {
            // The frame holds 2 to 80 random bytes with the first set to 0, the type byte the
            // beacon frames also carry.
            std::vector<std::uint8_t> frame(static_cast<std::size_t>(random.Between(2, 80)));
            for (auto& b : frame) b = static_cast<std::uint8_t>(random.Next());
            frame[0] = 0;
            out.DataFrame(frame, now);
        }

        BeaconContent beacon;
        // Draws 0..8 give OKRIS-A and 9..17 give OKRIS-B, each 9 in 20. Draws 18..19 pick one of
        // the three unknown callsigns, which costs one more draw.
        const std::int64_t who = random.Between(0, 19);
        beacon.source_callsign = who < 9    ? kOkrisACallsign
                                 : who < 18 ? kOkrisBCallsign
                                            : unknown_callsigns[random.Between(0, 2)];
        // 80% of beacons get length 270, the rest 271 to 300.
        beacon.frame_length =
            random.Chance(0.8) ? 270 : static_cast<std::size_t>(random.Between(271, 300));
        // The four on-board times lie 40, 30, 20 and 10 seconds before the reception time.
        beacon.pwr_time1 = BcdOf(now - std::chrono::seconds{40});
        beacon.pwr_time2 = BcdOf(now - std::chrono::seconds{30});
        beacon.acb_time1 = BcdOf(now - std::chrono::seconds{20});
        beacon.acb_time2 = BcdOf(now - std::chrono::seconds{10});
        const double t = static_cast<double>(n);
        for (ChannelIndex i = 0; i < kChannelCount; ++i) {
            const ChannelSignal& s = signals[static_cast<std::size_t>(i)];
            // The value is a sine over n with the channel's period, plus noise of up to ±2.5% of
            // the amplitude. With base 5, amplitude 4 and period 40, n = 10 gives 9 before noise.
            const double value = s.base + s.amplitude * std::sin(t * 6.283185307179586 / s.period) +
                                 s.amplitude * 0.05 * (random.Unit() - 0.5);
            const FieldWidth width = ChannelAt(i).field.width;
            std::int64_t raw = RawFieldFor(i, value);
            // RawFieldFor can return a value outside the field's width, so it is clamped; for
            // example, -3 in a UInt8 field becomes 0.
            raw = raw < FieldMin(width)   ? FieldMin(width)
                  : raw > FieldMax(width) ? FieldMax(width)
                                          : raw;
            beacon.raw[static_cast<std::size_t>(i)] = raw;
        }
        // Bytes that need escaping in every few beacons: C0 and DB in a magnetometer field.
        if (random.Chance(0.3)) beacon.raw[30] = static_cast<std::int16_t>(0xC0DB);
        // The log is filled in groups of five bytes drawn from 0..255, 0..23, 0..59, 0..59 and
        // 0..40.
        for (std::size_t e = 0; e < beacon.error_log.size(); e += 5) {
            beacon.error_log[e] = static_cast<std::uint8_t>(random.Between(0, 255));
            beacon.error_log[e + 1] = static_cast<std::uint8_t>(random.Between(0, 23));
            beacon.error_log[e + 2] = static_cast<std::uint8_t>(random.Between(0, 59));
            beacon.error_log[e + 3] = static_cast<std::uint8_t>(random.Between(0, 59));
            beacon.error_log[e + 4] = static_cast<std::uint8_t>(random.Between(0, 40));
        }
        out.DataFrame(BuildBeaconFrame(beacon), now);
    }
    // The writer's buffer is moved out rather than copied.
    return std::move(out.bytes());
}

constexpr std::string_view kHelp =
    R"(Usage: make-sample-capture [--seed N] [--beacons N] [--satnogs] --out PATH

Writes a synthetic KISS capture of N beacons (default 40) of OKRIS-A, OKRIS-B and
unknown callsigns, with text and binary reception-time frames, short frames that
are not beacons and escaped bytes. The same seed (default 1) gives the same file.

  --satnogs   write the same data frames as a SatNOGS export instead: one
              "time|HEXFRAME" line each (CR LF), the frame without its KISS type
              byte; the noise frames become lines too short to be beacons.
)";

// Accepts only a whole base-10 string with nothing after it and a value of at least 0, so "12x",
// "" and "-1" are refused.
bool ParseNumber(const char* text, long long& value) {
    char* end = nullptr;
    value = std::strtoll(text, &end, 10);
    return end != text && *end == '\0' && value >= 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    // Arguments are read left to right, and a repeated option keeps its last value. --help exits 0
    // wherever it appears, unless an earlier argument already failed.
    for (int k = 1; k < argc; ++k) {
        const std::string_view arg = argv[k];
        long long number = 0;
        if (arg == "-h" || arg == "--help") {
            std::fputs(kHelp.data(), stdout);
            return 0;
        }
        if (arg == "--satnogs") {
            options.satnogs = true;
            continue;
        }
        // Every option other than --satnogs and --help takes the next argument as its value, so an
        // option at the very end is an error.
        if (k + 1 >= argc) {
            std::fprintf(stderr, "make-sample-capture: %s needs a value\n%s", argv[k],
                         kHelp.data());
            return 2;
        }
        const char* value = argv[++k];
        if (arg == "--out") {
            options.out = value;
        } else if (arg == "--seed" && ParseNumber(value, number)) {
            options.seed = static_cast<std::uint64_t>(number);
        } else if (arg == "--beacons" && ParseNumber(value, number)) {
            options.beacons = number;
        } else {
            // argv[k - 1] is the option, because k was already moved past its value; unknown
            // options and bad numbers both end here.
            std::fprintf(stderr, "make-sample-capture: bad argument %s %s\n%s", argv[k - 1], value,
                         kHelp.data());
            return 2;
        }
    }
    if (options.out.empty()) {
        std::fprintf(stderr, "make-sample-capture: --out PATH is required\n%s", kHelp.data());
        return 2;
    }
    const std::vector<std::uint8_t> bytes = MakeCapture(options);
    std::FILE* file = std::fopen(options.out.c_str(), "wb");
    if (file == nullptr) {
        std::perror(options.out.c_str());
        return 1;
    }
    // fclose runs even after a short write, and either failure gives exit code 1.
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    if (std::fclose(file) != 0 || !written) {
        std::perror(options.out.c_str());
        return 1;
    }
    return 0;
}
