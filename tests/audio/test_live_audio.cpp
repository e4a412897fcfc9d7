// Live audio's sources and its decoder: the texts of --audio that name live audio, and raw S16LE
// in any pieces, as a stream or as datagrams (odd ones too), giving the transmitted frames
// KISS-framed, byte-exact, even after garbage.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "audio/live_audio_decoder.h"
#include "audio/live_audio_source.h"
#include "readers/kiss_reader.h"
#include "test_signal.h"

namespace okris::audio {
namespace {

using Bytes = std::vector<std::uint8_t>;

struct SourceCase {
    const char* name;
    const char* text;
    bool valid;
    // These defaults are unused for invalid texts, which are only checked for their error.
    LiveAudioSource::Kind kind = LiveAudioSource::Kind::kStdin;
    const char* address = "";
    std::uint16_t port = 0;
};

class LiveAudioSourceTest : public testing::TestWithParam<SourceCase> {};

// Every text, valid or not, must name live audio, so a malformed one becomes an error rather than
// a file name. Text() must give back the input, brackets included for the V6 address stored as
// "::1".
TEST_P(LiveAudioSourceTest, ParsedAsWritten) {
    const SourceCase& c = GetParam();
    EXPECT_TRUE(NamesLiveAudio(c.text));
    const ParsedLiveAudioSource parsed = ParseLiveAudioSource(c.text);
    ASSERT_EQ(parsed.source.has_value(), c.valid) << parsed.error;
    if (!c.valid) {
        EXPECT_NE(parsed.error.find(c.text), std::string::npos) << parsed.error;
        return;
    }
    EXPECT_EQ(parsed.source->kind, c.kind);
    EXPECT_EQ(parsed.source->address, c.address);
    EXPECT_EQ(parsed.source->port, c.port);
    EXPECT_EQ(parsed.source->Text(), c.text);
}

INSTANTIATE_TEST_SUITE_P(Texts, LiveAudioSourceTest,
                         testing::Values(SourceCase{"Stdin", "-", true},
                                         SourceCase{"Loopback", "udp:127.0.0.1:7355", true,
                                                    LiveAudioSource::Kind::kUdp, "127.0.0.1", 7355},
                                         SourceCase{"Any", "udp:0.0.0.0:1", true,
                                                    LiveAudioSource::Kind::kUdp, "0.0.0.0", 1},
                                         SourceCase{"V6", "udp:[::1]:65535", true,
                                                    LiveAudioSource::Kind::kUdp, "::1", 65535},
                                         SourceCase{"NoAddress", "udp:", false},
                                         SourceCase{"NoPort", "udp:127.0.0.1", false},
                                         SourceCase{"PortZero", "udp:127.0.0.1:0", false},
                                         SourceCase{"PortTooLarge", "udp:127.0.0.1:65536", false},
                                         SourceCase{"HostName", "udp:localhost:7355", false},
                                         SourceCase{"V6WithoutBrackets", "udp:::1:7355", false},
                                         SourceCase{"Device", "udp:/dev/ttyUSB0", false},
                                         SourceCase{"BadAddress", "udp:127.0.0.300:7355", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LiveAudioSourceTest, FilesAreNotLiveAudio) {
    // Only exact forms name live audio: "./-" is not stdin and upper-case "UDP:" is not a UDP
    // source.
    for (const char* text : {"pass.wav", "./-", "udp.wav", "-x", "UDP:127.0.0.1:1"})
        EXPECT_FALSE(NamesLiveAudio(text)) << text;
}

// Frames of several sizes at 48 kHz, as S16LE bytes, with the frames.
struct Transmission {
    std::vector<Bytes> frames;
    Bytes s16le;
};

Transmission Transmit(Modem modem) {
    Transmission t;
    t.frames = {test::BeaconFrame(270, 1), test::BeaconFrame(40, 2), test::BeaconFrame(270, 3)};
    // Default options; the samples are later fed at 48000.
    test::TestSignal signal(modem, {});
    signal.AppendSilence(0.05);
    for (const Bytes& frame : t.frames) {
        signal.AppendFrame(frame);
        signal.AppendSilence(0.05);
    }
    for (const float sample : signal.Samples()) {
        // Scales by 32767, rounds and clamps to the int16 range: 0.5 gives lround(16383.5) =
        // 16384.
        const auto value =
            static_cast<std::int16_t>(std::clamp(std::lround(sample * 32767.0f), -32768L, 32767L));
        const auto bits = static_cast<std::uint16_t>(value);
        // Little-endian, low byte first: -2 is 0xFFFE and is sent as FE then FF.
        t.s16le.push_back(static_cast<std::uint8_t>(bits & 0xFF));
        t.s16le.push_back(static_cast<std::uint8_t>(bits >> 8));
    }
    return t;
}

struct PushCase {
    const char* name;
    Modem modem;
    std::size_t piece;           // bytes per push
    bool datagrams;              // PushDatagram instead of PushStream
    bool odd_byte_each = false;  // a datagram's stray last byte
    bool garbage_first = false;  // random datagrams of every size before the audio
};

class LiveAudioDecoderTest : public testing::TestWithParam<PushCase> {};

TEST_P(LiveAudioDecoderTest, FramesComeOutKissFramedAsSent) {
    const PushCase& c = GetParam();
    const Transmission sent = Transmit(c.modem);
    Bytes kiss;
    std::int64_t tapped = 0;
    // Collects all KISS output bytes across calls, to be split into frames only at the end.
    LiveAudioDecoder decoder(c.modem, 48000, [&](std::span<const std::uint8_t> bytes) {
        kiss.insert(kiss.end(), bytes.begin(), bytes.end());
    });
    // Counts every sample the decoder reports, to compare with its own count.
    decoder.SetSampleTap([&](std::span<const std::int16_t> samples) {
        tapped += static_cast<std::int64_t>(samples.size());
    });
    std::int64_t garbage_samples = 0;
    std::int64_t datagrams = 0;
    if (c.garbage_first) {
        std::mt19937 random(7);
        // Sizes 1, 3 and 65507 are odd, and 65536 exceeds a 65507-byte UDP payload.
        for (std::size_t size : {std::size_t{1}, std::size_t{3}, std::size_t{65507},
                                 std::size_t{65536}, std::size_t{1000}}) {
            Bytes junk(size);
            for (auto& b : junk) b = static_cast<std::uint8_t>(random());
            decoder.PushDatagram(junk);
            // A datagram of n bytes gives n / 2 samples: 65507 gives 32753.
            garbage_samples += static_cast<std::int64_t>(size / 2);
            ++datagrams;
        }
        // Silence lets whatever the noise started end before the frames.
        decoder.PushDatagram(Bytes(48000, 0));
        // 48000 zero bytes are 24000 samples, half a second at 48 kHz.
        garbage_samples += 24000;
        ++datagrams;
    }
    // Starts at three for the three odd-sized junk datagrams.
    std::int64_t odd = c.garbage_first ? 3 : 0;
    // Audio cut into `piece`-byte pushes; a stream piece of 777 bytes ends mid-sample, so the
    // decoder must carry the stray byte to the next push.
    for (std::size_t at = 0; at < sent.s16le.size(); at += c.piece) {
        Bytes piece(sent.s16le.begin() + static_cast<std::ptrdiff_t>(at),
                    sent.s16le.begin() +
                        static_cast<std::ptrdiff_t>(std::min(at + c.piece, sent.s16le.size())));
        if (!c.datagrams) {
            decoder.PushStream(piece);
            continue;
        }
        if (c.odd_byte_each) {
            // Every datagram gets one extra byte, which is expected to be dropped and counted, not
            // joined to the next datagram.
            piece.push_back(0x7F);
            ++odd;
        }
        decoder.PushDatagram(piece);
        ++datagrams;
    }
    decoder.EndOfStream();

    std::vector<Bytes> got;
    for (Bytes& frame : SplitKissFrames(kiss)) {
        // Each KISS frame must start with a 0 byte, and the rest is compared with the sent frame.
        ASSERT_EQ(frame.front(), 0) << "a KISS data frame";
        got.emplace_back(frame.begin() + 1, frame.end());
    }
    EXPECT_EQ(got, sent.frames);
    const LiveAudioCounts counts = decoder.Counts();
    // Odd bytes add no sample; only whole pairs from audio and junk count.
    const auto samples = static_cast<std::int64_t>(sent.s16le.size() / 2) + garbage_samples;
    EXPECT_EQ(counts.demodulator.samples, samples);
    EXPECT_EQ(tapped, samples);
    EXPECT_EQ(counts.odd_bytes_dropped, odd);
    EXPECT_EQ(counts.datagrams, datagrams);
}

INSTANTIATE_TEST_SUITE_P(
    Pieces, LiveAudioDecoderTest,
    testing::Values(PushCase{"StreamOddPieces9600", Modem::kG3ruh9600, 777, false},
                    PushCase{"StreamBytes1200", Modem::kAfsk1200, 1, false},
                    PushCase{"Datagrams9600", Modem::kG3ruh9600, 2048, true},
                    PushCase{"DatagramsOddBytesAuto", Modem::kAuto, 2048, true, true},
                    PushCase{"AfterGarbage9600", Modem::kG3ruh9600, 2048, true, false, true},
                    PushCase{"AfterGarbage1200", Modem::kAfsk1200, 2048, true, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace okris::audio
